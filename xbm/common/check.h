// XBM_CHECK: an invariant of the filter's own code, stated where it holds.
//
// A condition that only a programming error in the filter could make false
// (never a file's bytes, a host's records or a kernel's answer, which are
// checked as the errors they are) is written as XBM_CHECK(condition) in place
// of a branch that cannot be taken. Test builds (XBM_CHECKS defined, as the
// build does with XBM_BUILD_TESTS) stop the process at a false one, naming
// the file and the line; other builds compile the condition away.
#ifndef XBM_COMMON_CHECK_H
#define XBM_COMMON_CHECK_H

#if defined(XBM_CHECKS)
#include <stdio.h>
#include <stdlib.h>

#define XBM_CHECK(condition)                                                   \
  ((condition) ? static_cast<void>(0)                                          \
               : xbmCheckFailed(__FILE__, __LINE__, #condition))

[[noreturn]] inline void xbmCheckFailed(const char *file, int line,
                                        const char *condition) {
  fprintf(stderr, "%s:%d: XBM_CHECK(%s) failed\n", file, line, condition);
  abort();
}
#else
#define XBM_CHECK(condition) static_cast<void>(sizeof(!(condition)))
#endif

#endif

// XBM_CHECK: an invariant of the filter's own code, stated where it holds.
//
// A condition that only a programming error in the filter could make false
// (never a file's bytes, a host's records or a kernel's answer, which are
// checked as the errors they are) is written as XBM_CHECK(condition) in place
// of a branch that cannot be taken. Test builds (XBM_CHECKS defined, as the
// build does with XBM_BUILD_TESTS) stop the process at a false one with a
// trap (SIGILL, or Windows' illegal-instruction exception); other builds
// compile the condition away. The filter talks to the world only through
// the kernel, so a failed check prints nothing: the text "file:line:
// XBM_CHECK(condition) failed" is left in a local variable, where a
// debugger or a core file shows it (gdb: the frame of xbmCheckFailed).
#ifndef XBM_COMMON_CHECK_H
#define XBM_COMMON_CHECK_H

#if defined(XBM_CHECKS)
#define XBM_CHECK_TEXT(x) #x
#define XBM_CHECK_LINE(x) XBM_CHECK_TEXT(x)
#define XBM_CHECK(condition)                                                   \
  ((condition) ? static_cast<void>(0)                                          \
               : xbmCheckFailed(__FILE__ ":" XBM_CHECK_LINE(                   \
                     __LINE__) ": XBM_CHECK(" #condition ") failed"))

[[noreturn]] inline void xbmCheckFailed(const char *what) {
  const char *volatile failed = what;
  (void)failed;
  __builtin_trap();
}
#else
#define XBM_CHECK(condition) static_cast<void>(sizeof(!(condition)))
#endif

#endif

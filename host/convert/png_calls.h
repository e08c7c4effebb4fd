// libpng as the PNG reader and writer call it. libpng reports errors by
// longjmp: every call into it runs inside guarded(), whose setjmp catches
// that jump; the code between holds no object with a destructor. Stream
// errors raised in the library's own callbacks are kept as exceptions and
// rethrown once libpng has returned.
#ifndef XBM_HOST_CONVERT_PNG_CALLS_H
#define XBM_HOST_CONVERT_PNG_CALLS_H

#include <png.h>
#include <setjmp.h>
#include <stdint.h>

#include <exception>
#include <string>

#include "filter/result_codes.h"

namespace png_calls {

constexpr png_uint_32 kMaxDimension = 0x7fffffff;

struct Messages {
  std::string error;
  std::exception_ptr streamError;
};

inline void onError(png_structp png, png_const_charp message) {
  Messages *m = static_cast<Messages *>(png_get_error_ptr(png));
  m->error = message != nullptr ? message : "libpng error";
  png_longjmp(png, 1);
}

inline void onWarning(png_structp, png_const_charp) {}

// libpng's words when an allocation failed ("Out of memory", "Insufficient
// memory ..."): the failure is then ERR_NO_MEMORY, whatever was asked.
inline int32_t codeFor(const std::string &error, int32_t code) {
  return error.find("memory") != std::string::npos ? ERR_NO_MEMORY : code;
}

template <typename F> bool guarded(png_structp png, F &&body) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  body();
  return true;
}

} // namespace png_calls

#endif

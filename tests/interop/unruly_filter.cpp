// A filter that hands the host's tool rows it should not: it forwards
// every call to the real filter (named by XBM_REAL_FILTER) and, in a load,
// changes the rows the tool's callback sees as XBM_UNRULY says:
//   extra    one row more than the bitmap's height, after the last
//   skip:N   row N left out
//   twice:N  row N handed over twice
//   flags:N  row N with the row count 2
// The tool must refuse such a load with a message and leave no output.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "filter/exports.h"
#include "filter/record_access.h"
#include "filter/result_codes.h"

using namespace host_records;

namespace {

// The real filter's export `name`.
void *realExport(const char *name) {
  static void *library = nullptr;
  if (library == nullptr) {
    const char *path = getenv("XBM_REAL_FILTER");
    library = path != nullptr ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (library == nullptr) {
      fprintf(stderr, "unruly_filter: cannot load XBM_REAL_FILTER\n");
      abort();
    }
  }
  return dlsym(library, name);
}

template <typename Function> Function real(const char *name) {
  return reinterpret_cast<Function>(realExport(name));
}

// The tool's callback and what to do to its rows (a test program: one load
// at a time).
RowCallback gToolCallback = nullptr;
char gMode[16] = "";
long gRow = -1;

extern "C" int32_t XBM_CALL unrulyRow(int32_t user, BitmapDesc *bitmap,
                                      const uint8_t *row, int32_t flags,
                                      int32_t index, int32_t count,
                                      int32_t pass) {
  if (index == gRow && strcmp(gMode, "skip") == 0)
    return RESULT_OK;
  if (index == gRow && strcmp(gMode, "flags") == 0)
    count = 2;
  const int32_t result =
      gToolCallback(user, bitmap, row, flags, index, count, pass);
  if (result == RESULT_OK && index == gRow && strcmp(gMode, "twice") == 0)
    return gToolCallback(user, bitmap, row, flags, index, count, pass);
  return result;
}

} // namespace

extern "C" {

XBM_EXPORT int32_t XBM_CALL fltInfo(InfoRequest *request) {
  return real<int32_t(XBM_CALL *)(InfoRequest *)>("fltInfo")(request);
}

XBM_EXPORT int32_t XBM_CALL fltSave(SaveRequest *request) {
  return real<int32_t(XBM_CALL *)(SaveRequest *)>("fltSave")(request);
}

XBM_EXPORT int32_t XBM_CALL fltLoad(LoadRequest *request) {
  const char *mode = getenv("XBM_UNRULY");
  snprintf(gMode, sizeof gMode, "%s", mode != nullptr ? mode : "");
  char *colon = strchr(gMode, ':');
  gRow = colon != nullptr ? strtol(colon + 1, nullptr, 10) : -1;
  if (colon != nullptr)
    *colon = '\0';
  gToolCallback = loadRowCallback(request);
  setLoadRowCallback(request, &unrulyRow);
  int32_t result = real<int32_t(XBM_CALL *)(LoadRequest *)>("fltLoad")(request);
  setLoadRowCallback(request, gToolCallback);
  if (result == RESULT_OK && strcmp(gMode, "extra") == 0) {
    BitmapDesc *bitmap = loadBitmap(request);
    const int32_t height = bitmapHeight(bitmap);
    static const uint8_t row[4096] = {};
    result =
        gToolCallback(loadUserValue(request), bitmap, row, XBM_ROW_FLAGS_ALWAYS,
                      height, 1, loadPassThrough(request));
  }
  return result;
}

} // extern "C"

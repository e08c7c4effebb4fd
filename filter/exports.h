// The filter's exported operations (C linkage, one request pointer each,
// a result code from filter/result_codes.h).
//
//   ordinal  name      request
//   1        DllMain   (Windows module entry; does nothing, returns TRUE)
//   100      fltInfo   InfoRequest: is the host's open file XBM, how large
//   101      fltLoad   LoadRequest: decode rows into the host's bitmap
//   102      fltSave   SaveRequest: write the host's bitmap as XBM text
//
// A null request returns ERR_NULL_REQUEST. C99 and C++.
#ifndef XBM_FILTER_EXPORTS_H
#define XBM_FILTER_EXPORTS_H

#include <stdint.h>

#include "calling_convention.h"
#include "host_records.h"
#include "version.h"

#if defined(_WIN32) && defined(XBM_FILTER_BUILD)
#define XBM_EXPORT __declspec(dllexport)
#elif defined(XBM_FILTER_BUILD)
#define XBM_EXPORT __attribute__((visibility("default")))
#else
#define XBM_EXPORT
#endif

// Ordinals of the exports, for hosts that bind by number.
enum {
  XBM_ORDINAL_DLL_MAIN = 1,
  XBM_ORDINAL_FLT_INFO = 100,
  XBM_ORDINAL_FLT_LOAD = 101,
  XBM_ORDINAL_FLT_SAVE = 102
};

#ifdef __cplusplus
extern "C" {
#endif

XBM_EXPORT int32_t XBM_CALL fltInfo(InfoRequest *request);
XBM_EXPORT int32_t XBM_CALL fltLoad(LoadRequest *request);
XBM_EXPORT int32_t XBM_CALL fltSave(SaveRequest *request);

#ifdef __cplusplus
}
#endif

#endif

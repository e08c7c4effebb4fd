// The filter's exported entry points: reject a null request, hand every
// other one to its driver and return the driver's result unchanged.
#include "filter/exports.h"

#include "filter/info.h"
#include "filter/result_codes.h"
#include "xbm/read/load_driver.h"
#include "xbm/write/save_driver.h"

extern "C" {

int32_t XBM_CALL fltInfo(InfoRequest *request) {
  return request == nullptr ? ERR_NULL_REQUEST : xbmInfo(request);
}

int32_t XBM_CALL fltLoad(LoadRequest *request) {
  return request == nullptr ? ERR_NULL_REQUEST : xbmLoad(request);
}

int32_t XBM_CALL fltSave(SaveRequest *request) {
  return request == nullptr ? ERR_NULL_REQUEST : xbmSave(request);
}

} // extern "C"

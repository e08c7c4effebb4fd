// PLACEHOLDER: replaced by the save driver.
#include "xbm/write/save_driver.h"
#include "filter/result_codes.h"
int32_t xbmSave(SaveRequest *) { return ERR_FAILURE; }

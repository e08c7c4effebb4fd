// PLACEHOLDER: replaced by the load driver.
#include "xbm/read/load_driver.h"
#include "filter/result_codes.h"
int32_t xbmLoad(LoadRequest *) { return ERR_FAILURE; }

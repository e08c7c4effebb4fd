// PLACEHOLDER: replaced by the information query.
#include "filter/info.h"
#include "filter/result_codes.h"
int32_t xbmIsDxf(const InfoRequest *) { return ERR_INVALID_FORMAT; }
int32_t xbmInfo(InfoRequest *) { return ERR_FAILURE; }

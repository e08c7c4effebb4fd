// The load driver: carries out fltLoad.
#ifndef XBM_READ_LOAD_DRIVER_H
#define XBM_READ_LOAD_DRIVER_H

#include <stdint.h>

#include "filter/host_records.h"

int32_t xbmLoad(LoadRequest *request);

#endif

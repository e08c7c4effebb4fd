// The save driver: carries out fltSave.
#ifndef XBM_WRITE_SAVE_DRIVER_H
#define XBM_WRITE_SAVE_DRIVER_H

#include <stdint.h>

#include "filter/host_records.h"

int32_t xbmSave(SaveRequest *request);

#endif

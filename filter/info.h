// The information query: is the host's open file XBM, and how large.
#ifndef XBM_FILTER_INFO_H
#define XBM_FILTER_INFO_H

#include <stdint.h>

#include "filter/host_records.h"

// Fills the request's FileInfo for an XBM file; writes nothing on failure.
int32_t xbmInfo(InfoRequest *request);

#endif

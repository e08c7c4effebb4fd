// The information query: is the host's open file XBM, and how large.
#ifndef XBM_FILTER_INFO_H
#define XBM_FILTER_INFO_H

#include <stdint.h>

#include "filter/host_records.h"

struct XbmReader;

// 1 when the reader's file starts like a DXF drawing (a "999" token, or "0"
// then "SECTION", ignoring case), with the file back at offset 0;
// ERR_FILE_SEEK when its start cannot be reached, or it is DXF but cannot be
// put back; any other value when it does not, with the reader's position
// after the bytes examined (the first kSniffSize).
int32_t xbmIsDxf(XbmReader *reader);

// Fills the request's FileInfo for an XBM file; writes nothing on failure.
int32_t xbmInfo(InfoRequest *request);

#endif

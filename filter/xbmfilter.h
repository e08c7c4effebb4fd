// Everything a host includes: the three operations and their ordinals, the
// host records, the calling convention, the version, the result codes (with
// xbmResultText) and the kernel services. C99 and C++.
//
// Installed, it is reached either way:
//   #include <xbmfilter.h>                  (the include folder on the path)
//   #include <xbmfilter/filter/exports.h>   (one header of the set)
// or, with the include folder's xbmfilter/ on the path, as
// "filter/xbmfilter.h".
#ifndef XBM_FILTER_XBMFILTER_H
#define XBM_FILTER_XBMFILTER_H

#include "../kernel/services.h"
#include "exports.h"
#include "result_codes.h"

#endif

// The filter's version: major.minor.patch, as the installed packages (CMake,
// pkg-config) give it. C99 and C++; filter/exports.h includes it.
#ifndef XBM_FILTER_VERSION_H
#define XBM_FILTER_VERSION_H

#define XBM_FILTER_VERSION_MAJOR 1
#define XBM_FILTER_VERSION_MINOR 0
#define XBM_FILTER_VERSION_PATCH 0
#define XBM_FILTER_VERSION_STRING "1.0.0"

#endif

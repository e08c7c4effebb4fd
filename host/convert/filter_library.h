// The XBM filter found and loaded at run time (the tool), or linked (the
// page builds its XbmFilter of the linked exports), and its information
// query. The filter is the library's only XBM code: xbm_source.h loads
// through it, xbm_save.h saves through it.
#ifndef XBM_HOST_CONVERT_FILTER_LIBRARY_H
#define XBM_HOST_CONVERT_FILTER_LIBRARY_H

#include <stdint.h>

#include <string>

#include "filter/record_access.h"

extern "C" {
typedef int32_t(XBM_CALL *InfoFunction)(InfoRequest *);
typedef int32_t(XBM_CALL *LoadFunction)(LoadRequest *);
typedef int32_t(XBM_CALL *SaveFunction)(SaveRequest *);
}

class XbmFilter {
public:
  // Finds and loads the filter: the file named by XBM_FILTER when set, else
  // the library in the lib folder beside the program's own folder. Throws
  // ToolError naming the library when it cannot be loaded.
  static const XbmFilter &get();

  InfoFunction info = nullptr;
  LoadFunction load = nullptr;
  SaveFunction save = nullptr;
  std::string path;
};

// What fltInfo reports of a file.
struct XbmInfo {
  int32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t imageSize = 0;
  int64_t fileBytes = -1; // the file's size
};

// Asks the filter about `path` (opened through the kernel); returns the
// filter's result code and fills `info` on success. Throws when the file
// cannot be opened.
int32_t queryXbm(const XbmFilter &filter, const std::string &path,
                 XbmInfo &info);

#endif

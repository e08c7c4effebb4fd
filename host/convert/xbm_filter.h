// The XBM filter as the tool uses it: loaded at run time, driven through its
// three exports with records built by the host_records accessors. The filter
// is the tool's only XBM code.
#ifndef XBM_HOST_CONVERT_XBM_FILTER_H
#define XBM_HOST_CONVERT_XBM_FILTER_H

#include <stdint.h>

#include <string>

#include "filter/record_access.h"
#include "host/convert/image.h"
#include "host/tool/platform.h"

extern "C" {
typedef int32_t(XBM_CALL *InfoFunction)(InfoRequest *);
typedef int32_t(XBM_CALL *LoadFunction)(LoadRequest *);
typedef int32_t(XBM_CALL *SaveFunction)(SaveRequest *);
}

class XbmFilter {
public:
  // Finds and loads the filter: the file named by XBM_FILTER when set, else
  // the library in the lib folder beside the tool's own folder. Throws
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

// An XBM file, decoded by fltLoad, which pushes every row (every pixel
// flipped with `invert`). Messages name the file `shown` (a copy of
// standard input is named "-"), or `path`. With `inside`, `path` is a name
// in that folder, which the filter reads in it. A header whose rows could
// not be in the file is refused before any row is made.
class XbmSource : public RowSource {
public:
  XbmSource(const XbmFilter &filter, const std::string &path,
            const std::string &shown = std::string(), bool invert = false,
            const platform::Folder *inside = nullptr);
  ImageSize size() const override { return size_; }
  bool pulls() const override { return false; }
  void readRow(uint8_t *row) override;
  void pushAll(RowSink &sink, const RowProgress &progress) override;

private:
  const XbmFilter &filter_;
  std::string path_;
  std::string shown_;
  const platform::Folder *inside_;
  ImageSize size_;
  bool invert_ = false;
};

// Saves the rows of a pull source with fltSave as the file `name` in the
// current folder (the filter derives the identifier from that name); the
// file is called `shownName` in messages.
void saveXbm(const XbmFilter &filter, RowSource &source,
             const std::string &name, const std::string &shownName,
             const RowProgress &progress);

#endif

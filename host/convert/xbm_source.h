// XBM in, through the filter's load: fltLoad pushes every row, in the
// palette it sets (rows whose 1 is the lighter colour are flipped, so that
// 1 is black as in every row of the library).
#ifndef XBM_HOST_CONVERT_XBM_SOURCE_H
#define XBM_HOST_CONVERT_XBM_SOURCE_H

#include <string>

#include "host/convert/filter_library.h"
#include "host/convert/image.h"
#include "host/tool/platform.h"

// An XBM file, decoded by fltLoad. Messages name the file `shown` (a copy
// of standard input is named "-"), or `path`. With `inside`, `path` is a
// name in that folder, which the filter reads in it. A header whose rows
// could not be in the file is refused before any row is made.
class XbmSource : public RowSource {
public:
  XbmSource(const XbmFilter &filter, const std::string &path,
            const std::string &shown = std::string(),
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
};

#endif

// An X11 cursor's or icon's hot spot added to the filter's XBM text: the
// lines "#define NAME_x_hot X" and "#define NAME_y_hot Y" after its width
// and height, where libX11's XReadBitmapFileData and bitmap(1) look for
// them. The filter writes no hot spot and reads none back: this stream adds
// the lines as it copies the text, in the filter's own spacing, and changes
// nothing else.
#ifndef XBM_HOST_CONVERT_HOT_SPOT_LINES_H
#define XBM_HOST_CONVERT_HOT_SPOT_LINES_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "host/convert/kernel_stream.h"

class HotSpotLines final : public ByteOutput {
public:
  // `name` is the identifier the text is saved under.
  HotSpotLines(ByteOutput &out, const std::string &name, int32_t x, int32_t y);
  void write(const void *bytes, size_t count) override;
  void finish() override;
  const std::string &name() const override { return out_.name(); }

private:
  ByteOutput &out_;
  std::string lines_;
  int linesSeen_ = 0; // the width's and the height's define come first
};

#endif

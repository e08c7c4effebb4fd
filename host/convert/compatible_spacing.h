// XBM text spaced as ImageMagick 6 and Pillow read it (--compatible).
//
// The filter writes "#define icon_width 16 " before each define's line end
// and " 0x80 , 0x01 ," in the array; ImageMagick 6 refuses the space before
// a comma, Pillow the one after a define's value. Copied through this
// stream, the filter's text loses every space directly before a comma or a
// line end, and nothing else changes: the same names, values and lines.
#ifndef XBM_HOST_CONVERT_COMPATIBLE_SPACING_H
#define XBM_HOST_CONVERT_COMPATIBLE_SPACING_H

#include <stddef.h>

#include <string>
#include <vector>

#include "host/convert/kernel_stream.h"

class CompatibleSpacing final : public ByteOutput {
public:
  explicit CompatibleSpacing(ByteOutput &out) : out_(out) {}
  void write(const void *bytes, size_t count) override;
  void finish() override;
  const std::string &name() const override { return out_.name(); }

private:
  ByteOutput &out_;
  bool spaceHeld_ = false; // a space not yet written: it may be dropped
  std::vector<char> block_;
};

#endif

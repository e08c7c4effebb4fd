// A hot spot added to XBM text: see hot_spot_lines.h.
#include "host/convert/hot_spot_lines.h"

namespace {

constexpr int kHeaderDefines = 2; // NAME_width, then NAME_height

} // namespace

HotSpotLines::HotSpotLines(ByteOutput &out, const std::string &name, int32_t x,
                           int32_t y)
    : out_(out),
      lines_("#define " + name + "_x_hot " + std::to_string(x) + " \n#define " +
             name + "_y_hot " + std::to_string(y) + " \n") {}

void HotSpotLines::write(const void *bytes, size_t count) {
  const char *text = static_cast<const char *>(bytes);
  size_t from = 0;
  // The newline count lasts across calls, so the two defines may arrive in pieces of any size.
  // Once it reaches two, later text is copied straight through.
  for (size_t i = 0; i < count && linesSeen_ < kHeaderDefines; ++i)
    if (text[i] == '\n' && ++linesSeen_ == kHeaderDefines) {
      // The second newline goes out first, so the added lines begin on a line of their own.
      out_.write(text, i + 1);
      out_.write(lines_.data(), lines_.size());
      from = i + 1;
    }
  out_.write(text + from, count - from);
}

void HotSpotLines::finish() {
  out_.finish();
}

#include "host/convert/bmp_source.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "host/tool/errors.h"

// stb_image's decoder, BMP alone, its functions private to this file and
// its allocations the C library's. Its code is the library's: the warnings
// of this project's flags are not held against it.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS (1 << 24)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

struct BmpSource::Pixels {
  ~Pixels() { stbi_image_free(data); }
  stbi_uc *data = nullptr;
};

BmpSource::BmpSource(KernelInput &&in) : pixels_(new Pixels) {
  const std::string &path = in.path();
  std::vector<uint8_t> file = reader_support::readWhole(in, "BMP");
  const int length = static_cast<int>(file.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(file.data(), length, &width, &height,
                             &channels))
    throw ToolError(path, ERR_INVALID_FORMAT,
                    std::string("not a BMP image this tool can read (BMP: ") +
                        stbi_failure_reason() + ")");
  // stb_image tells a top-down bitmap's height as stored: negative.
  if (height < 0 && height > INT_MIN)
    height = -height;
  reader_support::checkSize(path, "BMP", width, height);
  channels_ = channels == 4 ? 4 : 3;
  reader_support::checkHeld(path, "BMP", width, height,
                            uint64_t(width) * uint64_t(height) * channels_,
                            "decoded pixels");
  pixels_->data = stbi_load_from_memory(file.data(), length, &width, &height,
                                        &channels, channels_);
  if (pixels_->data == nullptr) {
    const std::string why = stbi_failure_reason();
    throw ToolError(path, why == "outofmem" ? ERR_NO_MEMORY : ERR_BAD_DATA,
                    "BMP data is damaged (BMP: " + why + ")");
  }
  size_.width = width;
  size_.height = height;
}

BmpSource::~BmpSource() = default;

PixelLayout BmpSource::layout() const {
  PixelLayout l;
  l.maxval = 255;
  l.colours = 3;
  l.alpha = channels_ == 4;
  l.samplesPerPixel = static_cast<uint32_t>(channels_);
  return l;
}

void BmpSource::readRow8(uint8_t *samples) {
  const size_t bytes =
      static_cast<size_t>(size_.width) * static_cast<size_t>(channels_);
  memcpy(samples, pixels_->data + bytes * static_cast<size_t>(nextRow_++),
         bytes);
}

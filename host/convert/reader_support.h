// What the readers of photos and other pictures (JPEG, GIF, WebP, BMP,
// TIFF) share: the limits of what they hold, a file read whole for a
// library that must seek in it, and their failures in the tool's words.
#ifndef XBM_HOST_CONVERT_READER_SUPPORT_H
#define XBM_HOST_CONVERT_READER_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"
#include "host/convert/pixel_source.h"

namespace reader_support {

// The widest image read: a row of 16-bit RGBA samples stays within 128 MiB,
// as the PNG reader's rows do.
constexpr int64_t kMaxWidth = int64_t(1) << 24;
// The most a reader holds at once, when its library gives no rows before it
// has the whole image (an interlaced GIF, a BMP, a WebP's decoded pixels,
// a TIFF file): 512 MiB, as the PNG reader holds an interlaced image to
// dither it. A header claiming more is refused before anything is taken.
constexpr uint64_t kMaxHeldBytes = uint64_t(1) << 29;

// Throws ERR_INVALID_FORMAT for a width or height below 1 or a width above
// kMaxWidth, in words naming `kind` ("JPEG").
void checkSize(const std::string &path, const char *kind, int64_t width,
               int64_t height);
// Throws ERR_INVALID_FORMAT when `bytes`, what holding the image whole
// takes (for `what`: "decoded pixels"), exceed kMaxHeldBytes.
void checkHeld(const std::string &path, const char *kind, int64_t width,
               int64_t height, uint64_t bytes, const char *what);
// The rest of `in`, up to kMaxHeldBytes; a longer file is refused.
std::vector<uint8_t> readWhole(KernelInput &in, const char *kind);

} // namespace reader_support

// A source of 8-bit samples (a maxval of at most 255): readRow16 hands out
// the same samples widened, for a stage that works in 16 bits.
class EightBitSource : public PixelSource {
public:
  void readRow16(uint16_t *samples) override;

private:
  std::vector<uint8_t> narrow_;
};

#endif

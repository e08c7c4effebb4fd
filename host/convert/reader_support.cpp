#include "host/convert/reader_support.h"

#include <string.h>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

namespace reader_support {

namespace {
std::string sizeWords(const char *kind, int64_t width, int64_t height) {
  return std::string(kind) + " of " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels";
}
} // namespace

void checkSize(const std::string &path, const char *kind, int64_t width,
               int64_t height) {
  if (width < 1 || height < 1)
    throw ToolError(path, ERR_INVALID_FORMAT,
                    sizeWords(kind, width, height) + ": an image without "
                                                     "pixels");
  if (width > kMaxWidth)
    throw ToolError(path, ERR_INVALID_FORMAT,
                    sizeWords(kind, width, height) +
                        ": this tool reads "
                        "images up to " +
                        std::to_string(kMaxWidth) + " pixels wide");
}

void checkHeld(const std::string &path, const char *kind, int64_t width,
               int64_t height, uint64_t bytes, const char *what) {
  if (bytes > kMaxHeldBytes)
    throw ToolError(path, ERR_INVALID_FORMAT,
                    sizeWords(kind, width, height) +
                        ": this tool holds such an image whole, up to " +
                        std::to_string(kMaxHeldBytes) + " bytes of " + what);
}

std::vector<uint8_t> readWhole(KernelInput &in, const char *kind) {
  std::vector<uint8_t> bytes;
  // The length a regular file tells: read in one allocation. A stream
  // grows the buffer as its bytes come.
  const int64_t left = in.bytesLeft();
  if (left > int64_t(kMaxHeldBytes))
    throw ToolError(in.path(), ERR_INVALID_FORMAT,
                    std::string(kind) + " file of " + std::to_string(left) +
                        " bytes: this tool reads such a file whole, up to " +
                        std::to_string(kMaxHeldBytes) + " bytes");
  if (left > 0)
    bytes.reserve(static_cast<size_t>(left));
  unsigned char block[64 * 1024];
  for (;;) {
    const size_t got = in.read(block, sizeof block);
    if (bytes.size() + got > kMaxHeldBytes)
      throw ToolError(in.path(), ERR_INVALID_FORMAT,
                      std::string(kind) + " file of more than " +
                          std::to_string(kMaxHeldBytes) +
                          " bytes: this tool reads such a file whole, up to "
                          "that length");
    bytes.insert(bytes.end(), block, block + got);
    if (got < sizeof block)
      return bytes;
  }
}

} // namespace reader_support

namespace {
uint32_t readWord(const uint8_t *p, bool little, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= uint32_t(p[little ? i : bytes - 1 - i]) << (8 * i);
  return v;
}

} // namespace

int exifOrientation(const uint8_t *data, size_t size) {
  static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (size < 6 + 8 || memcmp(data, kExif, 6) != 0)
    return 1;
  const uint8_t *tiff = data + 6;
  const size_t length = size - 6;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I')
    little = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M')
    little = false;
  else
    return 1;
  if (readWord(tiff + 2, little, 2) != 42)
    return 1;
  const uint32_t ifd = readWord(tiff + 4, little, 4);
  if (ifd > length || length - ifd < 2)
    return 1;
  const uint32_t entries = readWord(tiff + ifd, little, 2);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = size_t(ifd) + 2 + 12 * size_t(i);
    if (at + 12 > length)
      return 1;
    const uint8_t *entry = tiff + at;
    // Tag 0x0112, of type SHORT (3), one value: in the entry itself.
    if (readWord(entry, little, 2) != 0x0112)
      continue;
    if (readWord(entry + 2, little, 2) != 3 ||
        readWord(entry + 4, little, 4) != 1)
      return 1;
    const uint32_t value = readWord(entry + 8, little, 2);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

int jpegFileOrientation(const uint8_t *file, size_t size) {
  if (size < 2 || file[0] != 0xFF || file[1] != 0xD8)
    return 1;
  size_t at = 2;
  // Segments: FF, the marker, a 16-bit length that counts itself; the
  // first scan (SOS) ends them.
  while (at + 4 <= size && file[at] == 0xFF) {
    const uint8_t marker = file[at + 1];
    if (marker == 0xFF) { // fill bytes
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9)
      break;
    const size_t length = readWord(file + at + 2, false, 2);
    if (length < 2 || length > size - at - 2)
      break;
    if (marker == 0xE1) {
      const int o = exifOrientation(file + at + 4, length - 2);
      if (o != 1)
        return o;
    }
    at += 2 + length;
  }
  return 1;
}

void EightBitSource::readRow16(uint16_t *samples) {
  const size_t count =
      static_cast<size_t>(size().width) * layout().samplesPerPixel;
  narrow_.resize(count);
  readRow8(narrow_.data());
  for (size_t i = 0; i < count; ++i)
    samples[i] = narrow_[i];
}

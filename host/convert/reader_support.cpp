/*
 * Refuses images and files too large to hold, and reads a file into memory for callers that need
 * all of it. The checks return nothing and throw a ToolError naming the path, so code after them
 * can rely on the limits. EightBitSource stands apart: it answers 16-bit row requests through the
 * subclass's readRow8.
 */
#include "host/convert/reader_support.h"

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
  // A width of 16777216 passes and 16777217 is refused; height has no upper limit here.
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
  // Only an early refusal, before memory is reserved; the loop below counts the bytes that really
  // arrive.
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
    // Tested before the insert, so the vector never grows past the limit; a file of exactly
    // 536870912 bytes still passes.
    if (bytes.size() + got > kMaxHeldBytes)
      throw ToolError(in.path(), ERR_INVALID_FORMAT,
                      std::string(kind) + " file of more than " +
                          std::to_string(kMaxHeldBytes) +
                          " bytes: this tool reads such a file whole, up to "
                          "that length");
    bytes.insert(bytes.end(), block, block + got);
    // A short block means the end. A file of exactly 65536 bytes takes a second read, which gets
    // 0.
    if (got < sizeof block)
      return bytes;
  }
}

} // namespace reader_support

void EightBitSource::readRow16(uint16_t *samples) {
  const size_t count =
      static_cast<size_t>(size().width) * layout().samplesPerPixel;
  narrow_.resize(count);
  readRow8(narrow_.data());
  // Values are widened, not rescaled: 255 stays 255, matching the layout's unchanged maxval.
  for (size_t i = 0; i < count; ++i)
    samples[i] = narrow_[i];
}

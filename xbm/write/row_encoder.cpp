// The row encoder: see row_encoder.h.
#include "xbm/write/row_encoder.h"

#include <string.h>

#include "filter/result_codes.h"
#include "kernel/guards.h"
#include "xbm/read/bit_reversal.h"
#include "xbm/write/header_writer.h"

namespace {

// " 0x%02x ," of one byte.
constexpr uint32_t kTokenLength = 7;
// "}; " and LF; it takes the place of the row's last character.
constexpr char kClosing[] = "}; \n";
constexpr uint32_t kClosingLength = sizeof kClosing - 1;

// Text staged for the file, written when full and at the end of the row.
class Staging {
public:
  Staging(int32_t handle, unsigned char *buffer)
      : handle_(handle), buffer_(buffer) {}

  uint32_t length() const { return length_; }
  uint32_t room() const { return kXbmStagingSize - length_; }
  unsigned char *end() { return buffer_ + length_; }
  void append(unsigned char c) { buffer_[length_++] = c; }
  void grow(uint32_t n) { length_ += n; }
  void drop(uint32_t n) { length_ -= n; }

  // Writes the staged bytes and starts afresh; false on a failed or short
  // write.
  bool flush() {
    const uint32_t count = length_;
    length_ = 0;
    return count == 0 ||
           FileWrite(handle_, buffer_, count) == static_cast<int32_t>(count);
  }

private:
  int32_t handle_;
  unsigned char *buffer_;
  uint32_t length_ = 0;
};

constexpr char kHex[] = "0123456789abcdef";

void putToken(unsigned char *out, uint8_t value) {
  out[0] = ' ';
  out[1] = '0';
  out[2] = 'x';
  out[3] = static_cast<unsigned char>(kHex[value >> 4]);
  out[4] = static_cast<unsigned char>(kHex[value & 0x0F]);
  out[5] = ' ';
  out[6] = ',';
}

} // namespace

int32_t xbmWriteRow(int32_t handle, const XbmHeader *header, const uint8_t *row,
                    int32_t rowBytes, int32_t last) {
  if (header == nullptr)
    return ERR_BAD_BUFFER;
  const uint8_t mask = header->invert != 0 ? 0xFF : 0x00;
  KernelBuffer buffer(kXbmStagingSize);
  if (!buffer.ok())
    return ERR_NO_MEMORY;
  const int32_t needed = xbmSavedRowBytes(header->width);
  if (rowBytes < needed || (needed > 0 && row == nullptr))
    return ERR_BAD_BUFFER;

  Staging staging(handle, buffer.bytes());
  staging.append('\n');
  for (int32_t i = 0; i < needed; ++i) {
    if (staging.room() < kTokenLength && !staging.flush())
      return ERR_FILE_WRITE;
    putToken(staging.end(),
             static_cast<uint8_t>(kXbmReversed.of[row[i]] ^ mask));
    staging.grow(kTokenLength);
  }

  if (last != 0) {
    // The closing text replaces the last staged character: the final comma,
    // or the LF of a row without bytes. Without room for it, the text
    // before that character goes out first; the character itself never.
    staging.drop(1);
    if (staging.room() < kClosingLength && !staging.flush())
      return ERR_FILE_WRITE;
    memcpy(staging.end(), kClosing, kClosingLength);
    staging.grow(kClosingLength);
  }
  return staging.flush() ? RESULT_OK : ERR_FILE_WRITE;
}

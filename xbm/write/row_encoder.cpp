// The row encoder: see row_encoder.h.
#include "xbm/write/row_encoder.h"

#include <string.h>

#include "filter/result_codes.h"
#include "xbm/write/block_writer.h"

namespace {

// " 0x%02x ," of one byte.
constexpr uint32_t kTokenLength = 7;
// "}; " and LF; it takes the place of the row's last character.
constexpr char kClosing[] = "}; \n";
constexpr uint32_t kClosingLength = sizeof kClosing - 1;

uint8_t reverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
  return b;
}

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

int32_t xbmWriteRow(XbmWriter *writer, const XbmHeader *header,
                    const uint8_t *row, int32_t rowBytes, int32_t last) {
  if (header == nullptr)
    return ERR_BAD_BUFFER;
  const uint8_t mask = header->invert != 0 ? 0xFF : 0x00;
  const int32_t needed = xbmRowBytes(header->width);
  if (rowBytes < needed || (needed > 0 && row == nullptr))
    return ERR_BAD_BUFFER;

  if (writer->room() < 1 && !writer->flush())
    return ERR_FILE_WRITE;
  writer->block[writer->length++] = '\n';
  // As many tokens at a time as the block has room for.
  for (int32_t i = 0; i < needed;) {
    uint32_t fit = writer->room() / kTokenLength;
    if (fit == 0) {
      if (!writer->flush())
        return ERR_FILE_WRITE;
      fit = writer->room() / kTokenLength;
    }
    const int32_t stop = needed - i < static_cast<int64_t>(fit)
                             ? needed
                             : i + static_cast<int32_t>(fit);
    unsigned char *out = writer->tail();
    for (; i < stop; ++i, out += kTokenLength)
      putToken(out, static_cast<uint8_t>(reverseBits(row[i]) ^ mask));
    writer->length = static_cast<uint32_t>(out - writer->block);
  }

  if (last != 0) {
    // The closing text replaces the last staged character: the final comma,
    // or the LF of a row without bytes, both staged by this call. Without
    // room for it, the text before that character goes out first; the
    // character itself never.
    --writer->length;
    if (writer->room() < kClosingLength && !writer->flush())
      return ERR_FILE_WRITE;
    memcpy(writer->tail(), kClosing, kClosingLength);
    writer->length += kClosingLength;
  }
  return RESULT_OK;
}

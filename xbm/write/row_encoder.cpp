// The row encoder: see row_encoder.h.
#include "xbm/write/row_encoder.h"

#include <string.h>

#include "filter/result_codes.h"
#include "xbm/common/bit_reversal.h"
#include "xbm/write/block_writer.h"

namespace {

// " 0x%02x ," of one byte (host_records.h tells hosts).
constexpr uint32_t kTokenLength = XBM_SAVED_ROW_BYTE_TEXT;
// "}; " and LF; it takes the place of the row's last character.
constexpr char kClosing[] = "}; \n";
constexpr uint32_t kClosingLength = sizeof kClosing - 1;

constexpr char kHex[] = "0123456789abcdef";

// The token of every row byte, " 0x%02x ," of its bits reversed, as the
// first seven bytes of a word (and a space): one load and one store a byte.
// Inverting a byte before or after the reversal is the same, so an
// inverted row takes the token of the inverted byte.
struct TokenTable {
  uint64_t of[256];
  constexpr TokenTable() : of() {
    for (int b = 0; b < 256; ++b) {
      const uint8_t v = kXbmReversed.of[b];
      const unsigned char text[8] = {' ',
                                     '0',
                                     'x',
                                     static_cast<unsigned char>(kHex[v >> 4]),
                                     static_cast<unsigned char>(kHex[v & 0x0F]),
                                     ' ',
                                     ',',
                                     ' '};
      uint64_t word = 0;
      for (int i = 7; i >= 0; --i)
        word = word << 8 | text[i];
      of[b] = word;
    }
  }
};

constexpr TokenTable kTokens;

static_assert(kTokens.of[0x01] == 0x202c203038783020ull,
              "the token of 01 is \" 0x80 ,\"");

// Stages the tokens of row[from, to) from `out`, the writer's tail, for
// which the block has room (and a
// byte more: each token is stored as a word, its eighth byte overwritten by
// the next token or left unstaged).
inline void stageTokens(XbmWriter *writer, unsigned char *out,
                        const uint8_t *row, int32_t from, int32_t to,
                        uint8_t mask) {
  for (int32_t i = from; i < to; ++i, out += kTokenLength) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(out, &kTokens.of[row[i] ^ mask], sizeof(uint64_t));
#else
    const uint64_t word = kTokens.of[row[i] ^ mask];
    for (uint32_t k = 0; k < kTokenLength; ++k)
      out[k] = static_cast<unsigned char>(word >> (8 * k));
#endif
  }
  writer->length = static_cast<uint32_t>(out - writer->block);
}

} // namespace

int32_t xbmWriteRow(XbmWriter *writer, const XbmSaveHeader *header,
                    const uint8_t *row, int32_t rowBytes, int32_t last) {
  if (header == nullptr)
    return ERR_BAD_BUFFER;
  const uint8_t mask = header->invert != 0 ? 0xFF : 0x00;
  const int32_t needed = xbmSavedRowBytes(header->width);
  if (rowBytes < needed || (needed > 0 && row == nullptr))
    return ERR_BAD_BUFFER;

  if (writer->room() < 1 && !writer->flush())
    return ERR_FILE_WRITE;
  // (The pointer is taken before the store: a byte stored may alias the
  // writer, which would be read again after it.)
  static_assert(XBM_SAVED_ROW_TEXT == 1, "a row's text starts with one LF");
  unsigned char *const lineEnd = writer->tail();
  *lineEnd = '\n';
  writer->length += 1;
  // As many tokens at a time as the block has room for: most rows fit
  // whole.
  int32_t i = 0;
  if (static_cast<uint64_t>(needed) * kTokenLength <= writer->room()) {
    stageTokens(writer, lineEnd + 1, row, 0, needed, mask);
    i = needed;
  }
  while (i < needed) {
    uint32_t fit = writer->room() / kTokenLength;
    if (fit == 0) {
      if (!writer->flush())
        return ERR_FILE_WRITE;
      fit = writer->room() / kTokenLength;
    }
    const int32_t stop = needed - i < static_cast<int64_t>(fit)
                             ? needed
                             : i + static_cast<int32_t>(fit);
    stageTokens(writer, writer->tail(), row, i, stop, mask);
    i = stop;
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

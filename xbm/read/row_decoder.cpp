// The row decoder: rows assembled from the pixel array's elements.
//
// The array holds comma-separated integer literals. A byte element carries
// 8 pixels, a word element 16 (its first 8 in the low byte); in the file
// the leftmost pixel is an element's least significant bit, in the host's
// row it is a byte's most significant bit, so every byte is bit-reversed.
//
// The decoder works on one text line at a time (row_lines.h), in place in
// the reader's block (block_reader.h), with the elements read by
// element_match.h: a line's end is marked with a NUL while the general path
// reads it and put back after. Anything that is not a literal (a comment, a
// brace, a stray word) is passed over up to the next comma.
//
// Most rows hold nothing but elements such as "0xHH," with line ends right
// after a comma: those are decoded on a common path (readCommonRows) that
// follows the same rules without marking lines, across line ends found in
// the block and, for a caller that wants several rows, from row to row,
// with no kernel call; anything else goes to the general path (readRow)
// from the row's start. A build without the fast paths (fast_paths.h)
// decodes every row on the general path, every literal with xbmParseLong.
#include "xbm/read/row_decoder.h"

#include <string.h>

#include "filter/host_records.h"
#include "filter/result_codes.h"
#include "kernel/probe.h"
#include "xbm/common/bit_reversal.h"
#include "xbm/common/branch_hints.h"
#include "xbm/common/check.h"
#include "xbm/read/block_reader.h"
#include "xbm/read/element_match.h"
#include "xbm/read/fast_paths.h"
#include "xbm/read/row_lines.h"

namespace {

using elements::byteElement;
using elements::commonElement;
using elements::Element;
using elements::Literal;
using elements::nextComma;
using elements::parseLiteral;
using elements::parseShortHex;
using row_lines::FoundLine;
using row_lines::KnownLine;

// A row that fails part way keeps the bytes decoded so far and is zero from
// byte `from` on, as if it had been cleared before decoding (a row that
// succeeds has every byte written, so it is never cleared first). Returns
// `result`.
__attribute__((noinline, cold)) int32_t
clearRest(uint8_t *row, int32_t from, int32_t rowBytes, int32_t result) {
  // A row fails only before its last byte is decoded.
  XBM_CHECK(from < rowBytes);
  memset(row + from, 0, static_cast<size_t>(rowBytes - from));
  return result;
}

// Decodes a row of `rowBytes` (at least 1) from elements of `step` bytes.
template <int32_t step>
inline int32_t readRow(XbmRowDecoder *decoder, uint8_t *row, int32_t rowBytes) {
  XbmReader *reader = decoder->reader;
  int32_t e = 0; // the next byte of the row
  // One line per round; a row may take many lines, or end inside one. Only
  // the row's first line may be one the decoder knows: every later one
  // starts after the end of the line before.
  FoundLine line;
  for (int32_t result = row_lines::nextLine(decoder, &line);;
       result = row_lines::findLine(decoder, &line)) {
    if (XBM_UNLIKELY(result != RESULT_OK))
      return clearRest(row, e, rowBytes, result);
    char *block = reader->block;
    const char *const stop = block + line.end;
    // The general path reads NUL-terminated text: the line's end is marked
    // when it is first needed (a store just before a word is read from the
    // same place would stall the common path) and put back after.
    char saved = '\0';
    bool marked = false;

    // The line used up, as nothing that is no literal and has no comma,
    // sends the decoder on to the next line.
    for (const char *cursor = block + reader->at; cursor < stop;) {
      // A byte element's value may come with its bits reversed already.
      Element common = {nullptr, 0};
      if (kXbmFastPaths && step == 1)
        common = byteElement(cursor, stop);
      const bool reversed = common.comma != nullptr;
      if (kXbmFastPaths && !reversed)
        common = commonElement(cursor, stop);
      const char *comma = common.comma;
      uint32_t value = common.value;
      if (XBM_UNLIKELY(comma == nullptr)) {
        if (!marked) {
          saved = block[line.end];
          block[line.end] = '\0';
          marked = true;
        }
        const char *start = cursor;
        Literal literal = {nullptr, 0};
        if (kXbmFastPaths)
          literal = parseShortHex(start);
        if (XBM_UNLIKELY(literal.end == nullptr))
          literal = parseLiteral(start);
        // A literal holds no comma, so the next comma from the cursor is the
        // one after the value, or the one that ends the text that is no
        // value.
        comma = nextComma(literal.end);
        if (literal.end == start) {
          // No literal here: pass over up to the next comma, or the line.
          if (comma == nullptr)
            break;
          cursor = comma + 1;
          continue;
        }
        value = static_cast<uint32_t>(literal.value);
      }

      const uint16_t bits = static_cast<uint16_t>(value);
      row[e] =
          reversed ? static_cast<uint8_t>(bits) : kXbmReversed.of[bits & 0xFFu];
      // Words: an odd row length drops the second byte of the last word.
      if (step == 2 && e + 1 < rowBytes)
        row[e + 1] = kXbmReversed.of[bits >> 8];
      e += step;
      if (e >= rowBytes) {
        // A last value with no comma after it in the line leaves the
        // position after the line. Otherwise the row ended in the middle of
        // the line: the next row starts right after that comma.
        if (marked)
          block[line.end] = saved;
        reader->moveTo(comma == nullptr
                           ? line.next
                           : static_cast<int32_t>(comma + 1 - block));
        return RESULT_OK;
      }
      if (comma == nullptr)
        break;
      cursor = comma + 1;
    }
    if (marked)
      block[line.end] = saved;
    reader->moveTo(line.next);
  }
}

// Where readCommonRows stands: the next element from `cursor`, in the line
// that ends at `stop`.
struct CommonText {
  const char *cursor;
  const char *stop;
};

// The next common row from `text`: every one of its elements a common one
// (byteElement or commonElement) whose comma stands before its line's
// end, and every line end it meets right after such a comma or where it
// starts. At a line end it finds the next line where readRow looks for it:
// a row that starts there, from the line end itself, a leading blank then
// (nextLine's second case); a row that goes on, from after it (where
// crossLineEnd, when it finds a line at all, finds the one findLine
// finds). It reads on from that line's first visible character, as only
// blanks stand before it, which an element's leading blanks would pass
// over. Returns false for anything else (the row may then hold some bytes,
// and `text` is of no further use). `Bytes`, when not 0, is `rowBytes`
// known to the compiler (a row of one byte is one element and needs no
// loop).
template <int32_t step, int32_t Bytes>
inline bool commonRow(XbmRowDecoder *decoder, CommonText *text, uint8_t *row,
                      int32_t rowBytes) {
  if (Bytes != 0)
    rowBytes = Bytes;
  for (int32_t e = 0; e < rowBytes; e += step) {
    if (text->cursor == text->stop) {
      const row_lines::CrossedLine line = row_lines::crossLineEnd(
          decoder, e == 0 ? text->cursor : text->cursor + 1);
      if (line.end == nullptr)
        return false;
      text->stop = line.end;
      text->cursor = line.visible;
    }
    if (step == 1) {
      const Element plain = byteElement(text->cursor, text->stop);
      if (plain.comma != nullptr) {
        row[e] = static_cast<uint8_t>(plain.value);
        text->cursor = plain.comma + 1;
        continue;
      }
    }
    const Element element = commonElement(text->cursor, text->stop);
    if (element.comma == nullptr)
      return false;
    const uint16_t bits = static_cast<uint16_t>(element.value);
    row[e] = kXbmReversed.of[bits & 0xFFu];
    if (step == 2 && e + 1 < rowBytes)
      row[e + 1] = kXbmReversed.of[bits >> 8];
    text->cursor = element.comma + 1;
  }
  return true;
}

// Common rows (commonRow), one after another, as many as `count` (at least
// 1), into rows[0], rows[rowBytes], ..., from a position in the last line
// found, after its first visible character and up to its end (nextLine's
// first two cases): each decodes as readRow would decode it. No kernel call
// is made. Returns the number decoded, with the position right after the
// last comma of the last; the row after them (which may hold some bytes) is
// left to readRow. Out of line, with everything it calls but crossLineEnd
// inlined: its loop over the elements then has the registers to itself,
// apart from the load's loop over the rows.
template <int32_t step, int32_t Bytes = 0>
__attribute__((noinline, flatten)) int32_t
readCommonRows(XbmRowDecoder *decoder, uint8_t *rows, int32_t rowBytes,
               int32_t count) {
  XbmReader *reader = decoder->reader;
  const int32_t at = reader->at;
  const KnownLine known = row_lines::knownLine(decoder, at);
  if (known.end < 0)
    return 0;
  // A row whose text cannot end before the block does is left to readRow
  // from its start (which reads on), rather than decoded up to the
  // block's end twice.
  const int64_t elements = step == 1 ? rowBytes : (rowBytes + 1) / 2;
  if (reader->end - at < elements * elements::kShortestElement)
    return 0;
  // The state stays in locals (a row's bytes may alias the reader).
  CommonText text{reader->block + at, reader->block + known.end};
  const char *rowEnd = text.cursor;
  int32_t n = 0;
  for (uint8_t *row = rows; n < count; ++n, row += rowBytes) {
    if (!commonRow<step, Bytes>(decoder, &text, row, rowBytes))
      break;
    rowEnd = text.cursor;
  }
  reader->moveTo(static_cast<int32_t>(rowEnd - reader->block));
  return n;
}

template <int32_t step>
inline int32_t decodeRows(XbmRowDecoder *decoder, uint8_t *rows,
                          int32_t rowBytes, int32_t count, int32_t *decoded) {
  if (kXbmFastPaths) {
    // Rows of one byte, of a byte array, are the tall narrow images: each
    // row is a single element.
    *decoded = step == 1 && rowBytes == 1
                   ? readCommonRows<step, 1>(decoder, rows, rowBytes, count)
                   : readCommonRows<step>(decoder, rows, rowBytes, count);
    if (*decoded > 0)
      return RESULT_OK;
  } else {
    *decoded = 0;
  }
  const int32_t result = readRow<step>(decoder, rows, rowBytes);
  if (result == RESULT_OK)
    *decoded = 1;
  return result;
}

} // namespace

int32_t xbmCheckRow(const XbmHeader *header, const uint8_t *row,
                    int32_t rowBytes) {
  // A negative count (widths below -14) can never be a buffer.
  if (header == nullptr || rowBytes < 0 ||
      rowBytes != xbmRowBytes(header->width) ||
      !xbmIsWritable(row, static_cast<uint32_t>(rowBytes)))
    return ERR_BAD_BUFFER;
  return RESULT_OK;
}

// Everything the loops call is inlined into them, so that their state stays
// in registers from element to element and from row to row.
__attribute__((flatten)) int32_t
xbmDecodeRows(XbmRowDecoder *decoder, uint8_t *rows, int32_t rowBytes,
              int32_t count, uint8_t elementWidth, int32_t *decoded) {
  if (rowBytes == 0) {
    *decoded = count;
    return RESULT_OK;
  }
  return elementWidth == XBM_ELEMENT_BYTE
             ? decodeRows<1>(decoder, rows, rowBytes, count, decoded)
             : decodeRows<2>(decoder, rows, rowBytes, count, decoded);
}

int32_t xbmDecodeRow(XbmRowDecoder *decoder, uint8_t *row, int32_t rowBytes,
                     uint8_t elementWidth) {
  int32_t decoded;
  return xbmDecodeRows(decoder, row, rowBytes, 1, elementWidth, &decoded);
}

int32_t xbmReadRow(XbmRowDecoder *decoder, const XbmHeader *header,
                   uint8_t *row, int32_t rowBytes, uint8_t elementWidth) {
  const int32_t result = xbmCheckRow(header, row, rowBytes);
  if (result != RESULT_OK)
    return result;
  return xbmDecodeRow(decoder, row, rowBytes, elementWidth);
}

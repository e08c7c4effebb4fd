// The row decoder.
//
// The array holds comma-separated integer literals. A byte element carries
// 8 pixels, a word element 16 (its first 8 in the low byte); in the file
// the leftmost pixel is an element's least significant bit, in the host's
// row it is a byte's most significant bit, so every byte is bit-reversed.
//
// The decoder works on one text line at a time (see line_reader.h), in
// place in the reader's block (block_reader.h): a line is found by the line
// reader's rules, its end marked with a NUL while it is decoded and put
// back after. A row may end in the middle of a line; the position is then
// right after the comma that followed the row's last value, so the next row
// starts there, and the next row's line ends where this one did unless
// nothing but blanks stand before that line end (then it is a leading line
// end of the next line), so the end found once serves every row of the line.
// Anything that is not a literal (a comment, a brace, a stray word) is
// passed over up to the next comma.
//
// Most rows hold nothing but elements such as "0xHH," with line ends right
// after a comma: those are decoded on a common path (readCommonRows) that
// follows the same rules without marking lines, across line ends found in
// the block and, for a caller that wants several rows, from row to row,
// with no kernel call; anything else goes to the general path (readRow)
// from the row's start.
#include "xbm/read/row_decoder.h"

#include <string.h>

#include "filter/branch_hints.h"
#include "filter/host_records.h"
#include "filter/result_codes.h"
#include "kernel/probe.h"
#include "kernel/services.h"
#include "xbm/read/ascii.h"
#include "xbm/read/bit_reversal.h"
#include "xbm/read/block_reader.h"
#include "xbm/read/line_reader.h"
#include "xbm/read/parse_long.h"

namespace {

// Hex digit values; 16 for any other byte.
struct HexDigits {
  uint8_t of[256];
  constexpr HexDigits() : of() {
    for (int c = 0; c < 256; ++c) {
      const unsigned digit = ascii::digitValue(c);
      of[c] = static_cast<uint8_t>(digit < 16 ? digit : 16);
    }
  }
};

constexpr HexDigits kHexDigits;

// A byte written "0xHL" is H * 16 + L, and reversed its bits are L's four
// reversed, then H's: each hex digit's share of the row's byte, looked up
// by its character. A byte that is no hex digit has bit 8 set in both, so
// that one test of the two shares' sum of bits tells a bad digit.
struct ReversedDigits {
  uint16_t first[256];  // H: its bits reversed, in the low four bits
  uint16_t second[256]; // L: its bits reversed, in the high four bits
  constexpr ReversedDigits() : first(), second() {
    for (int c = 0; c < 256; ++c) {
      const unsigned digit = kHexDigits.of[c];
      first[c] = digit < 16 ? kXbmReversed.of[digit] >> 4 : 0x100;
      second[c] = digit < 16 ? kXbmReversed.of[digit] : 0x100;
    }
  }
};

constexpr ReversedDigits kReversedDigits;

static_assert((kReversedDigits.first['1'] | kReversedDigits.second['2']) ==
                      kXbmReversed.of[0x12] &&
                  (kReversedDigits.first['A'] | kReversedDigits.second['f']) ==
                      kXbmReversed.of[0xAF] &&
                  kReversedDigits.second['g'] > 0xFF,
              "reversed digits");

// A literal's value and the end of its text; both come back by value, so
// that nothing of the decoder's loop needs an address (and its state stays
// in registers).
struct Literal {
  const char *end;
  int32_t value;
};

// Most elements are spaces, "0x" and one to four hex digits. Such a literal
// (up to seven digits, so no overflow) is read here as xbmParseLong would
// read it: returns it, or a null end to hand anything else to xbmParseLong.
inline Literal parseShortHex(const char *text) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p == ' ')
    ++p;
  if (p[0] != '0' || (p[1] | 0x20) != 'x')
    return {nullptr, 0};
  p += 2;
  // Two digits, as most writers give a byte: looked at once.
  const unsigned high = kHexDigits.of[p[0]];
  const unsigned low = high < 16 ? kHexDigits.of[p[1]] : 16;
  if (low < 16 && kHexDigits.of[p[2]] >= 16)
    return {reinterpret_cast<const char *>(p + 2),
            static_cast<int32_t>(high << 4 | low)};
  uint32_t v = 0;
  const unsigned char *digits = p;
  for (unsigned d; (d = kHexDigits.of[*p]) < 16 && p - digits < 7; ++p)
    v = v << 4 | d;
  if (p == digits || kHexDigits.of[*p] < 16)
    return {nullptr, 0};
  return {reinterpret_cast<const char *>(p), static_cast<int32_t>(v)};
}

// The first comma at or after `p` in the NUL-terminated line, or null. It
// is usually the very next byte.
inline const char *nextComma(const char *p) {
  while (*p != ',' && *p != '\0')
    ++p;
  return *p == ',' ? p : nullptr;
}

// A row that fails part way keeps the bytes decoded so far and is zero from
// byte `from` on, as if it had been cleared before decoding (a row that
// succeeds has every byte written, so it is never cleared first). Returns
// `result`.
__attribute__((noinline, cold)) int32_t
clearRest(uint8_t *row, int32_t from, int32_t rowBytes, int32_t result) {
  // A row fails only before its last byte is decoded, so `from` is always
  // below `rowBytes`; the check keeps the size of the memset from going
  // negative.
  if (from < rowBytes)
    memset(row + from, 0, static_cast<size_t>(rowBytes - from));
  return result;
}

// The spellings most writers give an element, "0xHH," and "0xHHHH," after
// blanks, and "0xHH ," (a space before the comma), read from one word of
// the text: returns the value and the element's comma, or a null comma for
// anything else (which the general path reads alike). The blanks passed
// over are those xbmParseLong passes over: in a line, white space is only
// spaces, tabs and the line ends before its first visible character. A
// match needs every byte up to its comma, and the comma before the line's
// end `stop`, so the bytes after the line never decide; the block has NULs
// after its last byte to read a word into.
struct Element {
  const char *comma;
  uint32_t value;
};
// The shortest of them, "0xHH,".
constexpr int64_t kShortestElement = 5;

inline Element commonElement(const char *text, const char *stop) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const char *p = text;
  // The only bytes up to a space a line holds are those.
  while (p < stop && static_cast<unsigned char>(*p) <= ' ')
    ++p;
  uint64_t w;
  memcpy(&w, p, sizeof w);
  // "0x" or "0X", then two hex digits.
  if ((w & 0xDFFF) != 0x5830)
    return {nullptr, 0};
  const unsigned h = kHexDigits.of[(w >> 16) & 0xFF];
  const unsigned l = kHexDigits.of[(w >> 24) & 0xFF];
  if ((h | l) >= 16)
    return {nullptr, 0};
  const unsigned c4 = (w >> 32) & 0xFF;
  const char *comma = nullptr;
  uint32_t value = h << 4 | l;
  if (c4 == ',') {
    comma = p + 4;
  } else if (c4 == ' ' && ((w >> 40) & 0xFF) == ',') {
    comma = p + 5;
  } else {
    const unsigned h2 = kHexDigits.of[c4];
    const unsigned l2 = kHexDigits.of[(w >> 40) & 0xFF];
    if ((h2 | l2) < 16 && ((w >> 48) & 0xFF) == ',') {
      comma = p + 6;
      value = value << 8 | h2 << 4 | l2;
    }
  }
  // A line ends at a line end or, cut, just after a comma, and neither is a
  // digit or the space of an element: a match's comma always stands before
  // `stop`. The check keeps the bytes after the line from ever deciding.
  if (comma != nullptr && comma < stop)
    return {comma, value};
#else
  (void)text;
  (void)stop;
#endif
  return {nullptr, 0};
}

// The commonest byte elements, read from one word at `p`: "0xHH," (as
// most writers give a byte array and every element after the first of a
// line), " 0xHH," (the first of a line) and " 0xHH ," (as this product
// writes them): commonElement's spellings with no blank or one space
// before them, with the row's byte (the value's bits reversed) in place of
// the value. The same comma as commonElement for them; a null comma for
// anything else.
inline Element byteElement(const char *p, const char *stop) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t w;
  memcpy(&w, p, sizeof w);
  const char *comma;
  // "0x" or "0X", two bytes, ","; the same after a space; and with a space
  // before the comma.
  if ((w & 0xFF0000DFFFull) == 0x2C00005830ull) {
    comma = p + 4;
  } else if ((w & 0xFFFF0000DFFFFFull) == 0x2C200000583020ull) {
    comma = p + 6;
    w >>= 8;
  } else if ((w & 0xFF0000DFFFFFull) == 0x2C0000583020ull) {
    comma = p + 5;
    w >>= 8;
  } else {
    return {nullptr, 0};
  }
  const unsigned reversed = kReversedDigits.first[(w >> 16) & 0xFF] |
                            kReversedDigits.second[(w >> 24) & 0xFF];
  // (`comma < stop` holds for every match, as in commonElement.)
  if (reversed <= 0xFF && comma < stop)
    return {comma, reversed};
#else
  (void)p;
  (void)stop;
#endif
  return {nullptr, 0};
}

// Anything that is not a short hex literal, through xbmParseLong (its end
// is `start` when there is none). Kept out of line and marked rare: the
// decoder's loop has everything else inlined, and most files hold nothing
// but short hex.
__attribute__((noinline, cold)) Literal parseLiteral(const char *start) {
  const char *end = start;
  const int32_t value = xbmParseLong(start, &end);
  return {end, value};
}

// Finds the line from the reader's position by the line reader's rules,
// noting what it learns for the rows after it. Its characters are
// block[at, *lineEnd); what it consumes ends at *next.
int32_t findLine(XbmReader *reader, int32_t *lineEnd, int32_t *next) {
  int32_t n = reader->fill(kLineBufferSize - 1);
  if (XBM_UNLIKELY(n < 0))
    return n;
  if (n > kLineBufferSize - 1)
    n = kLineBufferSize - 1;
  if (XBM_UNLIKELY(n == 0))
    return ERR_BAD_DATA;
  const int32_t at = reader->at;
  XbmLineExtent line;
  const int32_t result =
      xbmFindLine(reader->block + at, n, n == kLineBufferSize - 1, &line);
  if (XBM_UNLIKELY(result != RESULT_OK))
    return result;
  // File positions are 32-bit: a line that would end beyond them cannot be
  // positioned after.
  if (XBM_UNLIKELY(reader->offsetAt(at) + line.consumed > INT32_MAX))
    return ERR_FILE_SEEK;
  *lineEnd = at + line.length;
  *next = at + line.consumed;
  if (line.terminated) {
    reader->lineVisible = at + line.visible;
    reader->lineEnd = at + line.length;
  } else {
    reader->lineVisible = reader->lineEnd = -1;
  }
  return RESULT_OK;
}

// What findLineAfterLineEnd found.
enum class After { kLine, kFullWindow, kOther };

// A line that starts at a line end, as a row that is a line of its own
// does: the line end and the blanks after it are the line's leading blanks,
// and the scan for its end starts at its first visible character, where it
// needs no look at each byte. kLine: a line that ends at a line end in the
// bytes there. kFullWindow: a line reader's whole window of bytes from the
// position, all printable ASCII or blanks and no line end among them (a
// line findLine would cut; the caller may cut it). kOther for anything
// else (the general path then decides, and reports it).
inline After findLineAfterLineEnd(XbmReader *reader, int32_t *lineEnd,
                                  int32_t *next) {
  const char *b = reader->block;
  const int32_t at = reader->at;
  const int32_t limit = reader->end - at < kLineBufferSize - 1
                            ? reader->end
                            : at + kLineBufferSize - 1;
  // Line ends, spaces and tabs: the only bytes up to a space that are no
  // bad data.
  constexpr uint64_t kBlanks =
      1ull << '\n' | 1ull << '\r' | 1ull << ' ' | 1ull << '\t';
  int32_t i = at;
  while (i < limit && static_cast<unsigned char>(b[i]) <= ' ' &&
         (kBlanks >> static_cast<unsigned char>(b[i]) & 1))
    ++i;
  // The loop stops at a byte that is no line end, space or tab: a visible
  // one or bad data, which xbmFindLineEnd reports.
  if (i == limit)
    return After::kOther;
  const int32_t found = xbmFindLineEnd(b + i, limit - i);
  if (found < 0)
    return found == kXbmNoLineEnd && limit - at == kLineBufferSize - 1
               ? After::kFullWindow
               : After::kOther;
  const int32_t end = i + found;
  if (XBM_UNLIKELY(reader->offsetAt(end) + 1 > INT32_MAX))
    return After::kOther;
  *lineEnd = end;
  *next = end + 1;
  reader->lineVisible = i;
  reader->lineEnd = end;
  return After::kLine;
}

// The line findLine finds in a full window from the position that holds no
// line end and no bad data (findLineAfterLineEnd's kFullWindow), cut as
// xbmFindLine cuts it.
int32_t cutFullWindow(XbmReader *reader, int32_t *lineEnd, int32_t *next) {
  const int32_t at = reader->at;
  const int32_t consumed =
      xbmCutAfterLastComma(reader->block + at, kLineBufferSize - 1);
  if (consumed < 0)
    return ERR_BAD_DATA;
  if (XBM_UNLIKELY(reader->offsetAt(at) + consumed > INT32_MAX))
    return ERR_FILE_SEEK;
  *lineEnd = *next = at + consumed;
  reader->lineVisible = reader->lineEnd = -1;
  return RESULT_OK;
}

// The line from the reader's position. A position after the first visible
// character of the last line found and up to its line end starts a line
// that ends at that same line end, when a visible character stands before
// it: nothing between is a line end or a bad byte, and it is within a
// line's length.
inline int32_t nextLine(XbmReader *reader, int32_t *lineEnd, int32_t *next) {
  const int32_t at = reader->at;
  if (at > reader->lineVisible && at <= reader->lineEnd) {
    // Before the line end only printable bytes and tabs stand: anything
    // above a space is visible. Most rows start right at a value.
    const char *p = reader->block + at;
    const char *end = reader->block + reader->lineEnd;
    while (p < end && static_cast<unsigned char>(*p) <= ' ')
      ++p;
    if (p < end) {
      *lineEnd = reader->lineEnd;
      *next = reader->lineEnd + 1;
      return RESULT_OK;
    }
  }
  if (at == reader->lineEnd) {
    // A long line after it is cut here, rather than scanned again.
    const After after = findLineAfterLineEnd(reader, lineEnd, next);
    if (after == After::kLine)
      return RESULT_OK;
    if (after == After::kFullWindow)
      return cutFullWindow(reader, lineEnd, next);
  }
  return findLine(reader, lineEnd, next);
}

// Decodes a row of `rowBytes` (at least 1) from elements of `step` bytes.
template <int32_t step>
inline int32_t readRow(XbmReader *reader, uint8_t *row, int32_t rowBytes) {
  int32_t e = 0; // the next byte of the row
  // One line per round; a row may take many lines, or end inside one.
  for (;;) {
    int32_t lineEnd, next;
    const int32_t result = nextLine(reader, &lineEnd, &next);
    if (XBM_UNLIKELY(result != RESULT_OK))
      return clearRest(row, e, rowBytes, result);
    char *block = reader->block;
    const char *const stop = block + lineEnd;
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
      if (step == 1)
        common = byteElement(cursor, stop);
      const bool reversed = common.comma != nullptr;
      if (!reversed)
        common = commonElement(cursor, stop);
      const char *comma = common.comma;
      uint32_t value = common.value;
      if (XBM_UNLIKELY(comma == nullptr)) {
        if (!marked) {
          saved = block[lineEnd];
          block[lineEnd] = '\0';
          marked = true;
        }
        const char *start = cursor;
        Literal literal = parseShortHex(start);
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
          block[lineEnd] = saved;
        reader->at =
            comma == nullptr ? next : static_cast<int32_t>(comma + 1 - block);
        return RESULT_OK;
      }
      if (comma == nullptr)
        break;
      cursor = comma + 1;
    }
    if (marked)
      block[lineEnd] = saved;
    reader->at = next;
  }
}

// findLineAfterLineEnd from block index `from`, for readCommonRows: out of
// line, as the call costs little beside a line's elements, and the loop
// over them keeps its registers.
__attribute__((noinline)) bool crossLineEnd(XbmReader *reader, int32_t from) {
  reader->at = from;
  int32_t lineEnd, next;
  return findLineAfterLineEnd(reader, &lineEnd, &next) == After::kLine;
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
// findLineAfterLineEnd, when it finds a line at all, finds the one findLine
// finds). It reads on from that line's first visible character, as only
// blanks stand before it, which an element's leading blanks would pass
// over. Returns false for anything else (the row may then hold some bytes,
// and `text` is of no further use). `Bytes`, when not 0, is `rowBytes`
// known to the compiler (a row of one byte is one element and needs no
// loop).
template <int32_t step, int32_t Bytes>
inline bool commonRow(XbmReader *reader, CommonText *text, uint8_t *row,
                      int32_t rowBytes) {
  if (Bytes != 0)
    rowBytes = Bytes;
  const char *const block = reader->block;
  for (int32_t e = 0; e < rowBytes; e += step) {
    if (text->cursor == text->stop) {
      const int32_t at = static_cast<int32_t>(text->cursor - block);
      if (!crossLineEnd(reader, e == 0 ? at : at + 1))
        return false;
      text->stop = block + reader->lineEnd;
      text->cursor = block + reader->lineVisible;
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
// left to readRow.
template <int32_t step, int32_t Bytes = 0>
inline int32_t readCommonRows(XbmReader *reader, uint8_t *rows,
                              int32_t rowBytes, int32_t count) {
  const int32_t at = reader->at;
  if (at <= reader->lineVisible || at > reader->lineEnd)
    return 0;
  // A row whose text cannot end before the block does is left to readRow
  // from its start (which reads on), rather than decoded up to the
  // block's end twice.
  const int64_t elements = step == 1 ? rowBytes : (rowBytes + 1) / 2;
  if (reader->end - at < elements * kShortestElement)
    return 0;
  // The state stays in locals (a row's bytes may alias the reader).
  CommonText text{reader->block + at, reader->block + reader->lineEnd};
  const char *rowEnd = text.cursor;
  int32_t n = 0;
  for (uint8_t *row = rows; n < count; ++n, row += rowBytes) {
    if (!commonRow<step, Bytes>(reader, &text, row, rowBytes))
      break;
    rowEnd = text.cursor;
  }
  reader->at = static_cast<int32_t>(rowEnd - reader->block);
  return n;
}

template <int32_t step>
inline int32_t decodeRows(XbmReader *reader, uint8_t *rows, int32_t rowBytes,
                          int32_t count, int32_t *decoded) {
  // Rows of one byte, of a byte array, are the tall narrow images: each
  // row is a single element.
  *decoded = step == 1 && rowBytes == 1
                 ? readCommonRows<step, 1>(reader, rows, rowBytes, count)
                 : readCommonRows<step>(reader, rows, rowBytes, count);
  if (*decoded > 0)
    return RESULT_OK;
  const int32_t result = readRow<step>(reader, rows, rowBytes);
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
__attribute__((flatten)) int32_t xbmDecodeRows(XbmReader *reader, uint8_t *rows,
                                               int32_t rowBytes, int32_t count,
                                               uint8_t elementWidth,
                                               int32_t *decoded) {
  if (rowBytes == 0) {
    *decoded = count;
    return RESULT_OK;
  }
  return elementWidth == XBM_ELEMENT_BYTE
             ? decodeRows<1>(reader, rows, rowBytes, count, decoded)
             : decodeRows<2>(reader, rows, rowBytes, count, decoded);
}

int32_t xbmDecodeRow(XbmReader *reader, uint8_t *row, int32_t rowBytes,
                     uint8_t elementWidth) {
  int32_t decoded;
  return xbmDecodeRows(reader, row, rowBytes, 1, elementWidth, &decoded);
}

int32_t xbmReadRow(XbmReader *reader, const XbmHeader *header, uint8_t *row,
                   int32_t rowBytes, uint8_t elementWidth) {
  const int32_t result = xbmCheckRow(header, row, rowBytes);
  if (result != RESULT_OK)
    return result;
  return xbmDecodeRow(reader, row, rowBytes, elementWidth);
}

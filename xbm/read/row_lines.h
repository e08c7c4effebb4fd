// Line finding for the row decoder (row_decoder.cpp): the line a row's
// values are read from, found in place in the reader's block.
//
// Every line is found by the line rules (xbmFindLine, line_rules.h). A row
// may end in the middle of a line; the position is then right after the
// comma that followed the row's last value, and the next row's line ends
// where this one did unless nothing but blanks stand before that line end
// (then it is a leading line end of the next line). So the line end found
// once serves every row of the line: the decoder keeps it (XbmRowDecoder)
// and looks for a line again only past it. That, and taking a line that
// starts at a line end from the bytes at hand when they decide it, are the
// fast paths here; the general path finds every line from the position
// after making a window's bytes available.
#ifndef XBM_READ_ROW_LINES_H
#define XBM_READ_ROW_LINES_H

#include <stdint.h>

#include "filter/result_codes.h"
#include "xbm/common/branch_hints.h"
#include "xbm/read/block_reader.h"
#include "xbm/read/fast_paths.h"
#include "xbm/read/line_rules.h"
#include "xbm/read/row_decoder.h"

namespace row_lines {

// A line of the block, by block indexes: its characters end at `end`, what
// it consumes at `next`.
struct FoundLine {
  int32_t end;
  int32_t next;
};

// The decoder's last line (XbmRowDecoder): `end` is -1 unless the block
// holds that line up to its line end and block index `at` stands after its
// first visible character and up to its line end.
struct KnownLine {
  int32_t visible;
  int32_t end;
};

inline KnownLine knownLine(const XbmRowDecoder *decoder, int32_t at) {
  const XbmReader *reader = decoder->reader;
  const int64_t visible = decoder->visible - reader->origin;
  const int64_t end = decoder->lineEnd - reader->origin;
  if (at > visible && at <= end && end < reader->end)
    return {static_cast<int32_t>(visible), static_cast<int32_t>(end)};
  return {-1, -1};
}

// Keeps what `line`, found from block index `from`, says of the lines after
// it: a line that ends at a line end serves the rows that start in it.
inline void keepLine(XbmRowDecoder *decoder, int32_t from,
                     const XbmLineExtent &line) {
  if (line.terminated) {
    const int64_t start = decoder->reader->offsetAt(from);
    decoder->visible = start + line.visible;
    decoder->lineEnd = start + line.length;
  } else {
    decoder->visible = decoder->lineEnd = -1;
  }
}

// The line from the reader's position, after a window's bytes are made
// available: the general path's way to every line.
inline int32_t findLine(XbmRowDecoder *decoder, FoundLine *found) {
  XbmReader *reader = decoder->reader;
  const int32_t n = reader->fill(kXbmLineWindow);
  if (XBM_UNLIKELY(n < 0))
    return n;
  const int32_t at = reader->at;
  XbmLineExtent line;
  const int32_t result =
      xbmFindLine(reader->block + at, n, reader->offsetAt(at), &line);
  if (XBM_UNLIKELY(result != RESULT_OK))
    return result;
  *found = {at + line.length, at + line.consumed};
  keepLine(decoder, at, line);
  return RESULT_OK;
}

// The line from the reader's position. A position after the first visible
// character of the last line found and up to its line end starts a line
// that ends at that same line end, when a visible character stands before
// it. A position at that line end starts a line whose leading blanks begin
// with it: taken from the bytes at hand when they hold its end or a whole
// window (a long line is cut here, rather than scanned again), as the
// general path would find it after making a window available.
inline int32_t nextLine(XbmRowDecoder *decoder, FoundLine *found) {
  if (kXbmFastPaths) {
    XbmReader *reader = decoder->reader;
    const int32_t at = reader->at;
    const KnownLine known = knownLine(decoder, at);
    if (known.end >= 0) {
      // Before the line end only printable bytes and tabs stand: anything
      // above a space is visible. Most rows start right at a value.
      const char *p = reader->block + at;
      const char *end = reader->block + known.end;
      while (p < end && static_cast<unsigned char>(*p) <= ' ')
        ++p;
      if (p < end) {
        *found = {known.end, known.end + 1};
        return RESULT_OK;
      }
    }
    if (at == known.end) {
      const int32_t n = reader->end - at;
      XbmLineExtent line;
      const int32_t result =
          xbmFindLine(reader->block + at, n, reader->offsetAt(at), &line);
      if (n >= kXbmLineWindow || (result == RESULT_OK && line.terminated)) {
        if (result != RESULT_OK)
          return result;
        *found = {at + line.length, at + line.consumed};
        keepLine(decoder, at, line);
        return RESULT_OK;
      }
    }
  }
  return findLine(decoder, found);
}

// The line from `from` in the block, for the common path, which takes only
// a line that ends at a line end in the bytes at hand (any other is left to
// the general path): its first visible character and its line end, also
// kept in the decoder, or a null `end`. Such a line is the one the general
// path finds there: more bytes after it would not change it. Out of line,
// as the call costs little beside a line's elements, and the loop over
// them keeps its registers.
struct CrossedLine {
  const char *visible;
  const char *end;
};

__attribute__((noinline)) inline CrossedLine
crossLineEnd(XbmRowDecoder *decoder, const char *from) {
  const XbmReader *reader = decoder->reader;
  const int32_t at = static_cast<int32_t>(from - reader->block);
  XbmLineExtent line;
  if (xbmFindLine(from, reader->end - at, reader->offsetAt(at), &line) !=
          RESULT_OK ||
      !line.terminated)
    return {nullptr, nullptr};
  keepLine(decoder, at, line);
  return {from + line.visible, from + line.length};
}

} // namespace row_lines

#endif

// The row decoder: the values of the pixel array, one image row at a time.
#ifndef XBM_READ_ROW_DECODER_H
#define XBM_READ_ROW_DECODER_H

#include <stdint.h>

#include "xbm/read/header_reader.h"

struct XbmReader;

// The decoder's own state: the block reader it reads the array through,
// and what it learnt of the last line it found that ends at a line end, as
// file offsets (-1 when nothing is known). The byte at `visible` is that
// line's first visible one, no line end or bad byte stands between it and
// `lineEnd`, the byte at `lineEnd` is the line end, and the line end is
// within a line's window of where the line began: facts of the file's text,
// which no move or refill of the reader makes false. The decoder uses them
// while the block holds the text up to the line end.
struct XbmRowDecoder {
  explicit XbmRowDecoder(XbmReader *source) : reader(source) {}
  XbmReader *reader;
  int64_t visible = -1;
  int64_t lineEnd = -1;
};

// Decodes the next row of the array at the reader's position into `row`
// (`rowBytes` bytes, which must be (header->width + 7) / 8; leftmost pixel in
// the most significant bit) and leaves the position at the next value.
int32_t xbmReadRow(XbmRowDecoder *decoder, const XbmHeader *header,
                   uint8_t *row, int32_t rowBytes, uint8_t elementWidth);

// xbmReadRow in two steps, for a caller that decodes many rows into one
// buffer: the check of the header and the buffer (RESULT_OK or
// ERR_BAD_BUFFER), which holds for every row while they stay the same, and
// the decoding of a row into a buffer that passed it.
int32_t xbmCheckRow(const XbmHeader *header, const uint8_t *row,
                    int32_t rowBytes);
int32_t xbmDecodeRow(XbmRowDecoder *decoder, uint8_t *row, int32_t rowBytes,
                     uint8_t elementWidth);

// xbmDecodeRow for up to `count` rows (at least 1) at once, into rows[0],
// rows[rowBytes], ...: the rows that follow in the text already read, as
// many as `count`, or else the next row alone. So the file is read, and a
// row may fail, only for a row decoded alone: in a run of rows the kernel
// is called no earlier than in rows decoded one at a time. `*decoded` gets
// the number of rows decoded; returns RESULT_OK, or the code of the row
// decoded alone (and 0 rows decoded).
int32_t xbmDecodeRows(XbmRowDecoder *decoder, uint8_t *rows, int32_t rowBytes,
                      int32_t count, uint8_t elementWidth, int32_t *decoded);

#endif

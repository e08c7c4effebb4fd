// Images as the tool moves them: one row at a time, never the whole image.
//
// A row is (width + 7) / 8 bytes, the leftmost pixel in the most significant
// bit, 1 = black, the unused low bits of the last byte 0. Sources either
// hand out rows on request (pull) or, like the filter's load, deliver them
// all in one call (push); sinks take rows in order from the top.
#ifndef XBM_HOST_CONVERT_IMAGE_H
#define XBM_HOST_CONVERT_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "filter/host_records.h"

struct ImageSize {
  int32_t width = 0;
  int32_t height = 0;
};

// Bytes in one row of `width` pixels; none for a negative width.
inline size_t rowBytes(int32_t width) {
  return static_cast<size_t>(xbmSavedRowBytes(width));
}

// Clears the bits past the last pixel of a row (a row without pixels has
// none).
inline void clearPadding(uint8_t *row, int32_t width) {
  const int spare = width > 0 ? (8 - width % 8) % 8 : 0;
  if (spare > 0)
    row[rowBytes(width) - 1] &= static_cast<uint8_t>(0xFF << spare);
}

// Flips every pixel of a row, leaving the padding bits 0.
inline void invertRow(uint8_t *row, int32_t width) {
  const size_t bytes = rowBytes(width);
  for (size_t i = 0; i < bytes; ++i)
    row[i] = static_cast<uint8_t>(~row[i]);
  clearPadding(row, width);
}

class RowSink {
public:
  virtual ~RowSink() = default;
  virtual void begin(ImageSize size) = 0;
  virtual void row(const uint8_t *row) = 0;
  // `count` consecutive rows of `bytes` bytes each, stored one after the
  // other: as many calls of row().
  virtual void rows(const uint8_t *rows, size_t bytes, int32_t count) {
    for (int32_t k = 0; k < count; ++k)
      row(rows + static_cast<size_t>(k) * bytes);
  }
  // After the last row: the image is complete (throws when it cannot be).
  virtual void end() = 0;
};

// Called after every row with the number of rows done so far.
using RowProgress = std::function<void(int32_t rowsDone)>;

class RowSource {
public:
  virtual ~RowSource() = default;
  virtual ImageSize size() const = 0;
  // Pull sources hand out the next row with readRow; others override
  // pushAll.
  virtual bool pulls() const = 0;
  virtual void readRow(uint8_t *row) = 0;
  // The next row into `row`, which holds a whole row (and a byte more)
  // afterwards. A source whose rows come from a stream grows it as the
  // row's bytes arrive, so that no row is made before data can fill it.
  virtual void readRowInto(std::vector<uint8_t> &row);
  // Delivers every row to `sink` (begin, rows, end).
  virtual void pushAll(RowSink &sink, const RowProgress &progress);
};

#endif

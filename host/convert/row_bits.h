// A reader's grey and colour rows made into the tool's bit rows: the
// Bitmapper of bitmapper.h with its work memory, failures as ToolError.
//
// Memory follows the data, not what a header claims: the work memory is
// taken with the first row, once its samples have been read, and a row of
// samples the reader fills grows as they come. A file whose header claims a
// huge width and that holds a few bytes costs a few bytes.
#ifndef XBM_HOST_CONVERT_ROW_BITS_H
#define XBM_HOST_CONVERT_ROW_BITS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host/convert/bitmapper.h"

class RowBits {
public:
  // For an image of `width` pixels read from `path` (named in messages).
  void start(const std::string &path, int32_t width, const PixelLayout &layout,
             const BitmapSettings &settings);

  // The reader's row of 16-bit samples: sample `i` of the row is `v`, the
  // samples put in order from 0 (the first row's grow the buffer).
  void put(size_t i, uint16_t v) {
    if (i < samples_.size())
      samples_[i] = v;
    else
      samples_.push_back(v);
  }
  // The row put so far made bits.
  void rowOfSamples(uint8_t *bits) { row(samples_.data(), bits); }

  void row(const uint8_t *samples, uint8_t *bits) {
    if (!started_)
      begin();
    bitmapper_.row(samples, bits);
  }
  void row(const uint16_t *samples, uint8_t *bits) {
    if (!started_)
      begin();
    bitmapper_.row(samples, bits);
  }

private:
  void begin();

  std::string path_;
  int32_t width_ = 0;
  PixelLayout layout_;
  BitmapSettings settings_;
  bool started_ = false;
  std::vector<int32_t> work_;
  std::vector<uint16_t> samples_;
  Bitmapper bitmapper_;
};

#endif

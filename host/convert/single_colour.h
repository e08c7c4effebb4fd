// Whether a result came out all one colour: a white logo on transparency
// over the white background, or a light picture at the default threshold,
// gives a blank file that looks like a fault of the tool. The tool and the
// page warn with the words below.
#ifndef XBM_HOST_CONVERT_SINGLE_COLOUR_H
#define XBM_HOST_CONVERT_SINGLE_COLOUR_H

#include <stdint.h>

#include <memory>
#include <vector>

#include "host/convert/image.h"

class ColourTally {
public:
  // One row of bits (1 = black, the leftmost pixel in the most significant
  // bit); the padding bits past `width` are not counted.
  void row(const uint8_t *bits, int32_t width);
  bool single() const { return rows_ > 0 && !(black_ && white_); }
  bool white() const { return !black_; }

private:
  int32_t rows_ = 0;
  bool black_ = false;
  bool white_ = false;
};

// "every pixel is white: ...; try ..." for the colour the tally found.
const char *singleColourWarning(bool white);

// The rows of `rows`, handed on as they are, counted into `tally`.
class TalliedRows final : public RowSource {
public:
  TalliedRows(std::unique_ptr<RowSource> rows, ColourTally &tally)
      : rows_(std::move(rows)), tally_(tally) {}
  ImageSize size() const override { return rows_->size(); }
  bool pulls() const override { return rows_->pulls(); }
  void readRow(uint8_t *row) override;
  void readRowInto(std::vector<uint8_t> &row) override;
  void pushAll(RowSink &sink, const RowProgress &progress) override;

private:
  std::unique_ptr<RowSource> rows_;
  ColourTally &tally_;
};

#endif

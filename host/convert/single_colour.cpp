/*
 * Records which of the two colours turn up in a picture's 1-bit rows while those rows pass from a
 * source to whoever asked for them. Every path, pulled or pushed, looks at the same bytes that are
 * handed on. The tally is held by reference, so its owner can ask for the verdict once the rows
 * are through.
 */
#include "host/convert/single_colour.h"

void ColourTally::row(const uint8_t *bits, int32_t width) {
  ++rows_;
  // Once both colours are seen the verdict cannot change, so further rows are only counted.
  if (black_ && white_)
    return;
  const int32_t whole = width / 8;
  for (int32_t k = 0; k < whole; ++k) {
    black_ = black_ || bits[k] != 0;
    white_ = white_ || bits[k] != 0xFF;
  }
  const int spare = width % 8;
  if (spare > 0) {
    // Keeps the leftmost `spare` bits: width 10 leaves spare 2 and mask 0xC0, so padding can pass
    // for neither black nor white.
    const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - spare));
    black_ = black_ || (bits[whole] & mask) != 0;
    white_ = white_ || (bits[whole] & mask) != mask;
  }
}

const char *singleColourWarning(bool white) {
  return white ? "every pixel is white: no part of the picture is darker "
                 "than the threshold; try --background black or --threshold"
               : "every pixel is black: no part of the picture is lighter "
                 "than the threshold; try --background white or --threshold";
}

void TalliedRows::readRow(uint8_t *row) {
  rows_->readRow(row);
  tally_.row(row, size().width);
}

void TalliedRows::readRowInto(std::vector<uint8_t> &row) {
  rows_->readRowInto(row);
  tally_.row(row.data(), size().width);
}

void TalliedRows::pushAll(RowSink &sink, const RowProgress &progress) {
  class Counting final : public RowSink {
  public:
    Counting(RowSink &to, ColourTally &tally) : to_(to), tally_(tally) {}
    void begin(ImageSize size) override {
      width_ = size.width;
      to_.begin(size);
    }
    void row(const uint8_t *row) override {
      tally_.row(row, width_);
      to_.row(row);
    }
    void rows(const uint8_t *rows, size_t bytes, int32_t count) override {
      for (int32_t k = 0; k < count; ++k)
        tally_.row(rows + size_t(k) * bytes, width_);
      to_.rows(rows, bytes, count);
    }
    void end() override { to_.end(); }

  private:
    RowSink &to_;
    ColourTally &tally_;
    int32_t width_ = 0;
  } counting(sink, tally_);
  rows_->pushAll(counting, progress);
}

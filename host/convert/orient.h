// Turning and mirroring a picture: the eight ways a rectangle of pixels
// can lie (EXIF's orientations 1 to 8), composed into one.
//
// The order is fixed: the source's own orientation first (to see it
// upright), then a rotation clockwise, then the flip (top to bottom), then
// the flop (left to right). Mirroring alone left to right streams row by
// row; anything else holds the whole picture, which is why the fitting
// stages scale before they turn (see stages.h).
#ifndef XBM_HOST_CONVERT_ORIENT_H
#define XBM_HOST_CONVERT_ORIENT_H

#include <stdint.h>

#include "host/convert/stage.h"

// The most bytes a turned picture may hold while it is turned.
constexpr uint64_t kMaxTurnBytes = uint64_t(1) << 29;

// A turn as the matrix that takes a pixel's position, measured from the
// picture's centre (x right, y down), to where it is seen.
class Orientation {
public:
  Orientation() = default;
  // EXIF's orientation tag, 1 to 8 (anything else counts as 1).
  static Orientation fromExif(int tag);
  // A clockwise rotation of 0, 90, 180 or 270 degrees.
  static Orientation rotation(int degrees);
  static Orientation flip(); // top to bottom
  static Orientation flop(); // left to right
  // This turn, then `next`.
  Orientation then(const Orientation &next) const;

  bool identity() const { return xx_ == 1 && yy_ == 1; }
  // Width and height trade places.
  bool swapsSides() const { return xx_ == 0; }
  // Rows keep their order and stay rows: the turn streams.
  bool streams() const { return xx_ != 0 && yy_ == 1; }
  ImageSize turned(ImageSize size) const;
  // Where the pixel seen at (x, y) of the turned picture lies in the
  // picture of `size` before the turn.
  void sourceOf(ImageSize size, int32_t x, int32_t y, int32_t &sx,
                int32_t &sy) const;

private:
  Orientation(int xx, int xy, int yx, int yy)
      : xx_(xx), xy_(xy), yx_(yx), yy_(yy) {}
  int xx_ = 1, xy_ = 0, yx_ = 0, yy_ = 1;
};

class OrientedSource final : public PixelStage {
public:
  // Throws std::length_error when the turn would hold more than
  // kMaxTurnBytes.
  OrientedSource(PixelSource &source, Orientation turn);
  ImageSize size() const override { return turn_.turned(source_.size()); }
  PixelLayout layout() const override { return source_.layout(); }

private:
  void nextRow(uint16_t *samples) override;
  void readAll();

  PixelSource &source_;
  Orientation turn_;
  size_t rowLength_ = 0;       // samples in a source row
  std::vector<uint16_t> rows_; // one row, or the whole picture
  std::vector<uint8_t> narrow_;
  bool read_ = false;
  int32_t row_ = 0;
};

#endif

#include "host/convert/orient.h"

#include <stdexcept>

Orientation Orientation::fromExif(int tag) {
  switch (tag) {
  case 2:
    return flop();
  case 3:
    return rotation(180);
  case 4:
    return flip();
  case 5: // transpose: the rows become the columns
    return Orientation(0, 1, 1, 0);
  case 6:
    return rotation(90);
  case 7: // transverse
    return Orientation(0, -1, -1, 0);
  case 8:
    return rotation(270);
  default:
    return Orientation();
  }
}

Orientation Orientation::rotation(int degrees) {
  switch (degrees) {
  case 90: // clockwise on a screen, y down: (x, y) is seen at (-y, x)
    return Orientation(0, -1, 1, 0);
  case 180:
    return Orientation(-1, 0, 0, -1);
  case 270:
    return Orientation(0, 1, -1, 0);
  default:
    return Orientation();
  }
}

Orientation Orientation::flip() {
  return Orientation(1, 0, 0, -1);
}
Orientation Orientation::flop() {
  return Orientation(-1, 0, 0, 1);
}

Orientation Orientation::then(const Orientation &n) const {
  return Orientation(n.xx_ * xx_ + n.xy_ * yx_, n.xx_ * xy_ + n.xy_ * yy_,
                     n.yx_ * xx_ + n.yy_ * yx_, n.yx_ * xy_ + n.yy_ * yy_);
}

ImageSize Orientation::turned(ImageSize size) const {
  if (swapsSides())
    return {size.height, size.width};
  return size;
}

void Orientation::sourceOf(ImageSize size, int32_t x, int32_t y, int32_t &sx,
                           int32_t &sy) const {
  const ImageSize seen = turned(size);
  // Twice the position from the centre, so that it stays whole.
  const int64_t cx = 2 * int64_t(x) - (seen.width - 1);
  const int64_t cy = 2 * int64_t(y) - (seen.height - 1);
  // The matrix is orthogonal: its inverse is its transpose.
  const int64_t ux = xx_ * cx + yx_ * cy;
  const int64_t uy = xy_ * cx + yy_ * cy;
  sx = static_cast<int32_t>((ux + size.width - 1) / 2);
  sy = static_cast<int32_t>((uy + size.height - 1) / 2);
}

OrientedSource::OrientedSource(PixelSource &source, Orientation turn)
    : source_(source), turn_(turn) {
  const ImageSize size = source.size();
  rowLength_ = samplesInRow(size.width, source.layout());
  if (turn.streams())
    return;
  // Held as 16-bit samples, whatever the source's.
  const uint64_t bytes = uint64_t(rowLength_) *
                         uint64_t(size.height > 0 ? size.height : 0) *
                         sizeof(uint16_t);
  if (bytes > kMaxTurnBytes)
    throw std::length_error("too large to turn: " + std::to_string(size.width) +
                            " x " + std::to_string(size.height) + " pixels");
}

void OrientedSource::readAll() {
  const ImageSize size = source_.size();
  // Grown row by row as the rows arrive.
  std::vector<uint16_t> row;
  for (int32_t y = 0; y < size.height; ++y) {
    readWide(source_, row, narrow_);
    rows_.insert(rows_.end(), row.begin(),
                 row.begin() + std::ptrdiff_t(rowLength_));
  }
  read_ = true;
}

void OrientedSource::nextRow(uint16_t *samples) {
  const ImageSize in = source_.size();
  const ImageSize out = size();
  const uint32_t spp = layout().samplesPerPixel;
  const int32_t y = row_++;
  if (turn_.streams())
    readWide(source_, rows_, narrow_);
  else if (!read_)
    readAll();
  const uint16_t *base = rows_.data();
  int32_t sx0, sy0, sx1, sy1;
  turn_.sourceOf(in, 0, y, sx0, sy0);
  turn_.sourceOf(in, out.width > 1 ? 1 : 0, y, sx1, sy1);
  // Along a row the source position moves by one pixel in a fixed
  // direction: a step of the source's samples.
  const int64_t step =
      out.width > 1
          ? (int64_t(sy1 - sy0) * in.width + (sx1 - sx0)) * int64_t(spp)
          : 0;
  int64_t at = turn_.streams() ? int64_t(sx0) * spp
                               : (int64_t(sy0) * in.width + sx0) * int64_t(spp);
  for (int32_t x = 0; x < out.width; ++x, at += step)
    for (uint32_t c = 0; c < spp; ++c)
      samples[size_t(x) * spp + c] = base[size_t(at) + c];
}

#include "host/convert/single_colour.h"

void ColourTally::row(const uint8_t *bits, int32_t width) {
  ++rows_;
  if (black_ && white_)
    return;
  const int32_t whole = width / 8;
  for (int32_t k = 0; k < whole; ++k) {
    black_ = black_ || bits[k] != 0;
    white_ = white_ || bits[k] != 0xFF;
  }
  const int spare = width % 8;
  if (spare > 0) {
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

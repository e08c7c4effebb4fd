// Whether a result came out all one colour: a white logo on transparency
// over the white background, or a light picture at the default threshold,
// gives a blank file that looks like a fault of the tool. The tool and the
// page warn with the words below.
#ifndef XBM_HOST_CONVERT_SINGLE_COLOUR_H
#define XBM_HOST_CONVERT_SINGLE_COLOUR_H

#include <stdint.h>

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

#endif

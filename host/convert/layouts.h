// The byte orders a bitmap takes in C for a display's code: pure packers
// from the tool's rows (image.h: the leftmost pixel in the most significant
// bit, 1 = black), one row or one page at a time. No file, no heap.
//
//   Xbm    rows of (width + 7) / 8 bytes, the leftmost pixel in the lowest
//          bit: X11's order, which u8g2's drawXBM and drawXBMP and Adafruit
//          GFX's drawXBitmap read.
//   Msb    rows of (width + 7) / 8 bytes, the leftmost pixel in the highest
//          bit: Adafruit GFX's drawBitmap and most LCD libraries.
//   Pages  pages of 8 rows, top to bottom; in a page one byte for each
//          column, left to right, its 8 pixels down the column with the top
//          one in the lowest bit: the memory of SSD1306-style controllers.
//          The last page's rows below the image are 0.
//
// In every layout a set bit is a black pixel, the bits past the image 0.
#ifndef XBM_HOST_CONVERT_LAYOUTS_H
#define XBM_HOST_CONVERT_LAYOUTS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

enum class CLayout { Xbm, Msb, Pages };

constexpr int kPageRows = 8;

// "xbm", "msb" or "pages"; false for anything else.
bool layoutNamed(const std::string &name, CLayout &layout);
const char *layoutName(CLayout layout);

// Bytes of the whole array for an image of `width` x `height` pixels (not
// negative), without overflow for any 32-bit size.
uint64_t layoutBytes(CLayout layout, int32_t width, int32_t height);
// Bytes one unit (a row, or a page for Pages) takes, and how many units
// the image has.
uint64_t layoutUnitBytes(CLayout layout, int32_t width);
int32_t layoutUnits(CLayout layout, int32_t height);

// One row of `width` pixels in XBM's order: (width + 7) / 8 bytes.
void packXbmRow(const uint8_t *row, int32_t width, uint8_t *out);
// One page: the `count` rows (1 to kPageRows) at `rows`, `stride` bytes
// apart, from the page's top; `width` bytes out.
void packPage(const uint8_t *rows, size_t stride, int count, int32_t width,
              uint8_t *out);

#endif

// The byte orders of a bitmap in C: see layouts.h.
#include "host/convert/layouts.h"

namespace {

struct LayoutName {
  const char *name;
  CLayout layout;
};
constexpr LayoutName kLayoutNames[] = {
    {"xbm", CLayout::Xbm}, {"msb", CLayout::Msb}, {"pages", CLayout::Pages}};

// Halves are swapped, then pairs, then neighbours, which turns the bit order around: 0x01 becomes
// 0x10, 0x40, then 0x80.
uint8_t reversed(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Widened before 7 is added, since the sum would overflow int32_t near its top; 10 pixels take 2
// bytes.
uint64_t bytesOfRow(int32_t width) {
  return width > 0 ? (static_cast<uint64_t>(width) + 7) / 8 : 0;
}

} // namespace

// The match is exact, case included, and `layout` keeps its old value on false.
bool layoutNamed(const std::string &name, CLayout &layout) {
  for (const LayoutName &n : kLayoutNames)
    if (name == n.name) {
      layout = n.layout;
      return true;
    }
  return false;
}

const char *layoutName(CLayout layout) {
  for (const LayoutName &n : kLayoutNames)
    if (n.layout == layout)
      return n.name;
  return "?";
}

uint64_t layoutUnitBytes(CLayout layout, int32_t width) {
  if (layout == CLayout::Pages)
    return width > 0 ? static_cast<uint64_t>(width) : 0;
  return bytesOfRow(width);
}

int32_t layoutUnits(CLayout layout, int32_t height) {
  if (height <= 0)
    return 0;
  // Adding 7 to the height first could overflow; 20 rows give 2 full pages and 1 for the last 4.
  if (layout == CLayout::Pages)
    return height / kPageRows + (height % kPageRows != 0 ? 1 : 0);
  return height;
}

uint64_t layoutBytes(CLayout layout, int32_t width, int32_t height) {
  return layoutUnitBytes(layout, width) *
         static_cast<uint64_t>(layoutUnits(layout, height));
}

// Whole bytes are turned, padding included, so the bits past `width` must already be 0 in `row`.
void packXbmRow(const uint8_t *row, int32_t width, uint8_t *out) {
  const size_t n = static_cast<size_t>(bytesOfRow(width));
  for (size_t i = 0; i < n; ++i)
    out[i] = reversed(row[i]);
}

void packPage(const uint8_t *rows, size_t stride, int count, int32_t width,
              uint8_t *out) {
  for (int32_t x = 0; x < width; ++x) {
    const size_t at = static_cast<size_t>(x) / 8;
    const int shift = 7 - x % 8;
    unsigned column = 0;
    // Row k lands in bit k and bits from `count` up stay 0: black in rows 0 and 2 gives 0x05.
    for (int k = 0; k < count; ++k)
      column |= ((rows[static_cast<size_t>(k) * stride + at] >> shift) & 1u)
                << k;
    out[x] = static_cast<uint8_t>(column);
  }
}

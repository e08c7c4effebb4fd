/*
 * Stores an image's settings in start(), then takes work memory and starts the bitmapper in
 * begin(), which the first row() calls.
 */
#include "host/convert/row_bits.h"

#include <stdexcept>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

void RowBits::start(const std::string &path, int32_t width,
                    const PixelLayout &layout, const BitmapSettings &settings) {
  path_ = path;
  width_ = width;
  layout_ = layout;
  settings_ = settings;
  started_ = false;
}

void RowBits::begin() {
  const size_t count = Bitmapper::workSize(width_, settings_.method);
  try {
    // Thrown to reach the catch below, so an impossible size and a failed allocation give the same
    // error.
    if (count == SIZE_MAX)
      throw std::length_error("work");
    work_.assign(count, 0);
  } catch (const std::exception &) {
    throw ToolError(path_, ERR_NO_MEMORY,
                    "no memory for the rows of an image " +
                        std::to_string(width_) + " pixels wide");
  }
  if (!bitmapper_.start(width_, layout_, settings_, work_.data(), work_.size()))
    throw ToolError(path_, ERR_FAILURE, "cannot make bits of these pixels");
  // Set last, so a begin() that threw runs again at the next row.
  started_ = true;
}

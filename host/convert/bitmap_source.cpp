/*
 * Turns rows of grey or colour samples into 1-bit rows. BitmapSource puts any stages in front of
 * its pixels, then for each row fills the 8- or 16-bit sample buffer and hands it to RowBits,
 * which drives the Bitmapper. RowBits only records its settings at the start, so a refused width
 * or layout shows up at the first row, not at construction.
 */
#include "host/convert/bitmap_source.h"

#include <stdexcept>

#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "host/convert/single_colour.h"
#include "host/convert/stages.h"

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
    // workSize gives SIZE_MAX when the count would overflow; throwing here gives that case the
    // same message as a failed allocation.
    if (count == SIZE_MAX)
      throw std::length_error("work");
    work_.assign(count, 0);
  } catch (const std::exception &) {
    throw ToolError(path_, ERR_NO_MEMORY,
                    "no memory for the rows of an image " +
                        std::to_string(width_) + " pixels wide");
  }
  // A plain threshold needs no work memory: count is 0 and the Bitmapper accepts an empty work_.
  if (!bitmapper_.start(width_, layout_, settings_, work_.data(), work_.size()))
    throw ToolError(path_, ERR_FAILURE, "cannot make bits of these pixels");
  started_ = true;
}

namespace {

// `pixels` through the stages `settings` ask for; a stage's limit (a turn
// of a picture too large to hold) reported as a failure of `path`.
std::unique_ptr<PixelSource> withStages(std::unique_ptr<PixelSource> pixels,
                                        const BitmapSettings &settings,
                                        const std::string &path) {
  if (settings.stages == nullptr)
    return pixels;
  try {
    return staged(std::move(pixels), *settings.stages);
  } catch (const std::length_error &e) {
    throw ToolError(path, ERR_NO_MEMORY, e.what());
  }
}

} // namespace

// Size, sample width and layout are taken from pixels_ after the stages wrap it, so pixels_ must
// stay declared before size_ and wide_.
BitmapSource::BitmapSource(std::unique_ptr<PixelSource> pixels,
                           const BitmapSettings &settings,
                           const std::string &path)
    : pixels_(withStages(std::move(pixels), settings, path)),
      size_(pixels_->size()), wide_(pixels_->wide()), tally_(settings.tally) {
  bits_.start(path, size_.width, pixels_->layout(), settings);
}

void BitmapSource::readSamples() {
  if (wide_)
    pixels_->readRowInto(samples16_);
  else
    pixels_->readRowInto(samples8_);
}

void BitmapSource::makeBits(uint8_t *row) {
  if (wide_)
    bits_.row(samples16_.data(), row);
  else
    bits_.row(samples8_.data(), row);
  // Counts the finished bits, after stages and dithering.
  if (tally_ != nullptr)
    tally_->row(row, size_.width);
}

void BitmapSource::readRow(uint8_t *row) {
  readSamples();
  makeBits(row);
}

void BitmapSource::readRowInto(std::vector<uint8_t> &row) {
  readSamples();
  // The whole row of samples has arrived: its bits take their full size.
  const size_t whole = rowBytes(size_.width) + 1;
  // Only ever grows, so a caller's buffer can serve row after row.
  if (row.size() < whole)
    row.resize(whole);
  makeBits(row.data());
}

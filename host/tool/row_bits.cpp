/*
 * Allocates the buffers a Bitmapper needs and starts it on the work memory, turning a failure of
 * either step into a ToolError that names the image.
 */
#include "host/tool/row_bits.h"

#include <new>
#include <stdexcept>

#include "filter/result_codes.h"
#include "host/tool/errors.h"

void RowBits::start(const std::string &path, int32_t width,
                    const PixelLayout &layout, const BitmapSettings &settings,
                    bool sampleRow) {
  const size_t count = Bitmapper::workSize(width, settings.method);
  try {
    // SIZE_MAX means no usable size; thrown inside the try, it ends in the same message as a
    // failed allocation.
    if (count == SIZE_MAX)
      throw std::length_error("work");
    work_.assign(count, 0);
    if (sampleRow)
      samples_.resize(static_cast<size_t>(width) * layout.samplesPerPixel);
  } catch (const std::exception &) {
    throw ToolError(path, ERR_NO_MEMORY,
                    "no memory for the rows of an image " +
                        std::to_string(width) + " pixels wide");
  }
  if (!bitmapper_.start(width, layout, settings, work_.data(), work_.size()))
    throw ToolError(path, ERR_FAILURE, "cannot make bits of these pixels");
}

// The readers of grey and colour pictures (host/convert: JPEG, GIF, WebP,
// BMP, TIFF) on arbitrary bytes, as PixelSources.
//
// The bytes are a file of the fuzz kernel, which the reader opens through
// the kernel as the tool does. The layout must be one the bitmapper takes;
// every row is read into a buffer of exactly the row's samples (so a write
// past it shows as a sanitizer report), filled with a marker first, and
// every sample must lie within maxval. A reader may fail only with a
// ToolError naming the file, of a code a damaged image can give. Every
// input runs twice, with whole reads and a first marker, and with a kernel
// that returns a few bytes per read and another marker; both runs must
// agree in every sample (so none is left unwritten) and in the failure.
// A source that can decode at a reduced scale is asked to, for a target
// size taken from the input's length, and must give at least that size.
#ifndef XBM_FUZZ_PIXEL_HARNESS_H
#define XBM_FUZZ_PIXEL_HARNESS_H

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "fuzz/fuzz_kernel.h"
#include "host/convert/errors.h"
#include "host/convert/kernel_stream.h"
#include "host/convert/pixel_source.h"

namespace pixel_harness {

// Images whose rows the harness reads; beyond them only the header is read
// (a row costs its width in memory even when the data soon ends).
constexpr int32_t kMaxWidth = 1 << 16;
constexpr int64_t kMaxPixels = int64_t(1) << 22;

struct Outcome {
  int32_t code = RESULT_OK;
  std::string message;
  ImageSize size;
  int orientation = 1;
  std::vector<uint16_t> samples; // every row read, back to back
};

template <typename Source>
Outcome readAll(const char *name, const uint8_t *data, size_t size,
                uint32_t readLimit, uint8_t marker) {
  fuzz_kernel::reset();
  fuzz_kernel::putView(name, data, size);
  fuzz_kernel::setReadLimit(readLimit);
  Outcome out;
  try {
    Source source{KernelInput(name)};
    ImageSize s = source.size();
    FUZZ_CHECK(s.width > 0 && s.height > 0, s.width, s.height);
    if (size % 3 == 1) {
      const ImageSize want{1 + int32_t(size % 97), 1 + int32_t(size % 61)};
      const ImageSize before = s;
      if (source.reduceTo(want)) {
        s = source.size();
        FUZZ_CHECK(s.width <= before.width && s.height <= before.height,
                   s.width, s.height);
        FUZZ_CHECK((s.width >= want.width || s.width == before.width) &&
                       (s.height >= want.height || s.height == before.height),
                   s.width, s.height);
      }
    }
    out.size = s;
    out.orientation = source.orientation();
    FUZZ_CHECK(out.orientation >= 1 && out.orientation <= 8, out.orientation);
    const PixelLayout l = source.layout();
    FUZZ_CHECK(l.maxval >= 1 && l.maxval <= 65535, l.maxval);
    FUZZ_CHECK(l.colours == 1 || l.colours == 3, l.colours);
    FUZZ_CHECK(l.samplesPerPixel >= l.colours + (l.alpha ? 1 : 0),
               l.samplesPerPixel);
    if (s.width <= kMaxWidth && int64_t(s.width) * s.height <= kMaxPixels) {
      const size_t count = size_t(s.width) * l.samplesPerPixel;
      std::unique_ptr<uint8_t[]> row8(new uint8_t[count]);
      std::unique_ptr<uint16_t[]> row16(new uint16_t[count]);
      for (int32_t y = 0; y < s.height; ++y) {
        if (source.wide()) {
          for (size_t i = 0; i < count; ++i)
            row16[i] = static_cast<uint16_t>(marker * 0x101);
          source.readRow16(row16.get());
        } else {
          memset(row8.get(), marker, count);
          source.readRow8(row8.get());
          for (size_t i = 0; i < count; ++i)
            row16[i] = row8[i];
        }
        for (size_t i = 0; i < count; ++i)
          FUZZ_CHECK(row16[i] <= l.maxval, row16[i], l.maxval);
        out.samples.insert(out.samples.end(), row16.get(), row16.get() + count);
      }
    }
  } catch (const ToolError &e) {
    out.code = e.code();
    out.message = e.what();
    FUZZ_CHECK(e.code() == ERR_INVALID_FORMAT || e.code() == ERR_BAD_DATA ||
                   e.code() == ERR_NO_MEMORY,
               e.code());
    FUZZ_CHECK(e.file() == name);
  }
  FUZZ_CHECK(fuzz_kernel::filterHandles() == 0,
             int64_t(fuzz_kernel::filterHandles()));
  return out;
}

// The whole check of a reader class over a file opened by its name.
template <typename Source>
Outcome checkSource(const char *name, const uint8_t *data, size_t size) {
  const Outcome whole = readAll<Source>(name, data, size, 0, 0xA5);
  const Outcome pieces = readAll<Source>(name, data, size, 1 + size % 7, 0x5A);
  FUZZ_CHECK(whole.code == pieces.code, whole.code, pieces.code);
  FUZZ_CHECK(whole.message == pieces.message);
  FUZZ_CHECK(whole.size.width == pieces.size.width &&
             whole.size.height == pieces.size.height);
  FUZZ_CHECK(whole.orientation == pieces.orientation);
  FUZZ_CHECK(whole.samples == pieces.samples, int64_t(whole.samples.size()),
             int64_t(pieces.samples.size()));
  fuzz_kernel::reset();
  return whole;
}

} // namespace pixel_harness

#endif

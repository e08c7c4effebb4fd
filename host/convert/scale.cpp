#include "host/convert/scale.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <stdexcept>

namespace {

// The resampler's one allocation per call, from memory kept between calls.
void *arenaAlloc(size_t size, void *context) {
  auto *arena = static_cast<std::vector<unsigned char> *>(context);
  if (arena->size() < size)
    arena->resize(size);
  return arena->data();
}

} // namespace

#define STBIR_MALLOC(size, context) arenaAlloc(size, context)
#define STBIR_FREE(pointer, context) ((void)(pointer), (void)(context))
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Source rows narrowed in one call of the resampler, which works out its
// coefficients afresh at each call: up to 64, fewer when they would hold
// more than kBatchBytes in linear light.
constexpr int32_t kBatchRows = 64;
constexpr size_t kBatchBytes = size_t(4) << 20;
// Target rows made from one window; fewer when each takes many source
// rows, to keep the window short.
constexpr int32_t kBandRows = 8;
constexpr int32_t kTallBandRows = 2;
constexpr double kTallRatio = 8.0;
// The filters' reach, in pixels of the side they are scaled to
// (Mitchell-Netravali and Catmull-Rom: 2), and a margin beyond it.
constexpr double kReach = 2.0;
constexpr double kMargin = 2.0;

// The 16-bit luminance (65536 = white) of code `k` of maxval `m`.
uint32_t sixteenBits(uint64_t twiceK1, uint32_t m) {
  // twiceK1 / (2 m) of 65536, rounded: k = twiceK1 / 2.
  return static_cast<uint32_t>((twiceK1 * 65536 + m) / (2 * uint64_t(m)));
}

void resize(const float *in, int iw, int ih, float *out, int ow, int oh,
            int channels, stbir_filter fx, stbir_filter fy, float sx, float sy,
            float oy, std::vector<unsigned char> &arena) {
  const int ok = stbir_resize_subpixel(
      in, iw, ih, iw * channels * int(sizeof(float)), out, ow, oh,
      ow * channels * int(sizeof(float)), STBIR_TYPE_FLOAT, channels,
      STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, fx, fy,
      STBIR_COLORSPACE_LINEAR, &arena, sx, sy, 0.0f, oy);
  if (!ok)
    throw std::runtime_error("the resampler refused a size");
}

} // namespace

ScaledSource::ScaledSource(PixelSource &source, ImageSize target)
    : source_(source), target_(target), layout_(source.layout()) {
  if (target.width < 1 || target.height < 1)
    throw std::invalid_argument("scaling to an empty picture");
  if (layout_.alpha || layout_.samplesPerPixel != layout_.colours)
    throw std::logic_error("scaling a picture with alpha");
  source_.reduceTo(target);
  from_ = source_.size();
  const uint32_t m = layout_.maxval;
  channels_ = layout_.colours;
  layout_.maxval = m > 255 ? 65535 : 255;

  toLinear_.resize(size_t(m) + 1);
  for (uint32_t k = 0; k <= m; ++k)
    toLinear_[k] =
        float(linearLight(sixteenBits(2 * uint64_t(k), m))) / 65536.0f;
  // Each code's upper bound is the light of the code half a step above.
  const uint32_t out = layout_.maxval;
  toCode_.resize(65537);
  uint32_t code = 0;
  int32_t bound = linearLight(sixteenBits(1, out));
  for (int32_t light = 0; light <= 65536; ++light) {
    while (code < out && bound <= light) {
      ++code;
      bound = code < out ? linearLight(sixteenBits(2 * uint64_t(code) + 1, out))
                         : 65537;
    }
    toCode_[size_t(light)] = static_cast<uint16_t>(code);
  }
}

void ScaledSource::track() {
  const size_t bytes =
      (batch_.capacity() + window_.capacity() + band_.capacity()) *
          sizeof(float) +
      arena_.capacity() + in_.capacity() * 2 +
      toLinear_.capacity() * sizeof(float) + toCode_.capacity() * 2;
  peakBytes_ = std::max(peakBytes_, bytes);
}

// The next `count` source rows into the window, at the target's width.
void ScaledSource::narrowRows(int32_t count) {
  const size_t wideRow = size_t(from_.width) * channels_;
  const size_t narrowRow = size_t(target_.width) * channels_;
  for (int32_t r = 0; r < count; ++r) {
    readWide(source_, in_, narrow_);
    // Grown a row at a time, once the row's data is there.
    batch_.resize(wideRow * size_t(r + 1));
    float *row = batch_.data() + wideRow * size_t(r);
    for (size_t k = 0; k < wideRow; ++k)
      row[k] = toLinear_[std::min<size_t>(in_[k], toLinear_.size() - 1)];
  }
  const size_t old = window_.size();
  window_.resize(old + narrowRow * size_t(count));
  if (target_.width == from_.width)
    memcpy(window_.data() + old, batch_.data(),
           narrowRow * size_t(count) * sizeof(float));
  else
    resize(batch_.data(), from_.width, count, window_.data() + old,
           target_.width, count, int(channels_), STBIR_FILTER_DEFAULT,
           STBIR_FILTER_BOX, float(target_.width) / float(from_.width), 1.0f,
           0.0f, arena_);
  windowEnd_ += count;
  track();
}

void ScaledSource::makeBand() {
  const size_t narrowRow = size_t(target_.width) * channels_;
  const int32_t top = bandEnd_;
  // The source rows the band's filter reaches, in the source's terms.
  const double ratio = double(from_.height) / target_.height;
  const int32_t rows = std::min(ratio > kTallRatio ? kTallBandRows : kBandRows,
                                target_.height - top);
  const double reach = (ratio > 1 ? kReach * ratio : kReach) + kMargin;
  const int32_t lo =
      std::max<int32_t>(0, int32_t(floor((top + 0.5) * ratio - 0.5 - reach)));
  const int32_t hi = std::min<int32_t>(
      from_.height,
      int32_t(ceil((top + rows - 0.5) * ratio - 0.5 + reach)) + 1);
  if (lo > windowTop_) {
    const int32_t drop = std::min(lo, windowEnd_) - windowTop_;
    window_.erase(window_.begin(),
                  window_.begin() + std::ptrdiff_t(narrowRow * size_t(drop)));
    windowTop_ += drop;
  }
  const size_t wideRowBytes = size_t(from_.width) * channels_ * sizeof(float);
  const int32_t batch = static_cast<int32_t>(std::max<size_t>(
      1, std::min<size_t>(kBatchRows, kBatchBytes / wideRowBytes)));
  while (windowEnd_ < hi)
    narrowRows(std::min(batch, from_.height - windowEnd_));
  band_.resize(narrowRow * size_t(rows));
  if (target_.height == from_.height) {
    memcpy(band_.data(), window_.data() + narrowRow * size_t(top - windowTop_),
           band_.size() * sizeof(float));
  } else {
    const float scale = float(target_.height) / float(from_.height);
    resize(window_.data() + narrowRow * size_t(lo - windowTop_), target_.width,
           hi - lo, band_.data(), target_.width, rows, int(channels_),
           STBIR_FILTER_BOX, STBIR_FILTER_DEFAULT, 1.0f, scale,
           float(top) - float(lo) * scale, arena_);
  }
  bandTop_ = top;
  bandEnd_ = top + rows;
  track();
  // Rows past the last the picture needs are still read, so that a reader
  // sees its file to the end.
  if (bandEnd_ == target_.height)
    for (; windowEnd_ < from_.height; ++windowEnd_)
      readWide(source_, in_, narrow_);
}

void ScaledSource::nextRow(uint16_t *samples) {
  if (row_ >= bandEnd_)
    makeBand();
  const size_t narrowRow = size_t(target_.width) * channels_;
  const float *row = band_.data() + narrowRow * size_t(row_ - bandTop_);
  for (size_t k = 0; k < narrowRow; ++k) {
    const float v = row[k] * 65536.0f + 0.5f;
    const int32_t light = v <= 0 ? 0 : v >= 65536 ? 65536 : int32_t(v);
    samples[k] = toCode_[size_t(light)];
  }
  ++row_;
}

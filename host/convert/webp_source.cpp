/*
 * Decodes a still WebP image while its bytes arrive, and hands out each row once the decoder has
 * it. The constructor gathers enough of the file to learn its features, checks the sizes, and
 * passes those same bytes to an incremental decoder. readRow8() then feeds further blocks until
 * the row it wants is there. The decoder holds the whole picture, so the memory limit is checked
 * on all its pixels.
 */
#include "host/convert/webp_source.h"

#include <string.h>

#include <string>
#include <vector>

#include <webp/decode.h>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

namespace {
// The input is read and handed to the decoder in blocks of this size.
constexpr size_t kBlockBytes = 64 * 1024;
} // namespace

struct WebpSource::State {
  explicit State(KernelInput &&input) : in(std::move(input)) {}
  ~State() {
    // The decoder works on `config`, so it is deleted before the output buffer is released.
    if (decoder != nullptr)
      WebPIDelete(decoder);
    WebPFreeDecBuffer(&config.output);
  }

  KernelInput in;
  WebPDecoderConfig config;
  WebPIDecoder *decoder = nullptr;
  bool alpha = false;
  bool done = false; // the decoder has every row
  int decodedRows = 0;
  int32_t nextRow = 0;
  std::vector<uint8_t> block;

  [[noreturn]] void fail(VP8StatusCode status) {
    if (status == VP8_STATUS_OUT_OF_MEMORY)
      throw ToolError(in.path(), ERR_NO_MEMORY);
    throw ToolError(in.path(), ERR_BAD_DATA,
                    status == VP8_STATUS_SUSPENDED ? "the WebP file ends early"
                                                   : "WebP data is damaged");
  }
  // Hands the decoder the next block of the file.
  void feed() {
    // Sized up for the read, then cut to what came. Nothing at all means the file ended while rows
    // were still wanted.
    block.resize(kBlockBytes);
    block.resize(in.read(block.data(), block.size()));
    if (block.empty())
      fail(VP8_STATUS_SUSPENDED);
    const VP8StatusCode status =
        WebPIAppend(decoder, block.data(), block.size());
    // VP8_STATUS_SUSPENDED is the normal answer while the decoder waits for more data, so only
    // other codes are failures.
    if (status == VP8_STATUS_OK)
      done = true;
    else if (status != VP8_STATUS_SUSPENDED)
      fail(status);
  }
};

WebpSource::WebpSource(KernelInput &&in) : state_(new State(std::move(in))) {
  State &s = *state_;
  const std::string &path = s.in.path();
  if (!WebPInitDecoderConfig(&s.config))
    throw ToolError(path, ERR_NO_MEMORY, "libwebp is not the one built for");
  // The header: as many blocks as its features take (the first, but for a
  // file of long chunks before the image).
  std::vector<uint8_t> head;
  VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
  // Each turn adds a block and parses again from the first byte, until the features are known, the
  // data is refused, the input ends or the limit is reached.
  while (status == VP8_STATUS_NOT_ENOUGH_DATA) {
    const size_t had = head.size();
    if (had >= reader_support::kMaxHeldBytes)
      break;
    head.resize(had + kBlockBytes);
    head.resize(had + s.in.read(head.data() + had, kBlockBytes));
    if (head.size() == had)
      break;
    status = WebPGetFeatures(head.data(), head.size(), &s.config.input);
  }
  if (status != VP8_STATUS_OK)
    throw ToolError(path, ERR_INVALID_FORMAT,
                    status == VP8_STATUS_NOT_ENOUGH_DATA
                        ? "the WebP file ends within its header"
                        : "not a WebP image this tool can read");
  const WebPBitstreamFeatures &f = s.config.input;
  if (f.has_animation)
    throw ToolError(path, ERR_INVALID_FORMAT,
                    "an animated WebP image: this tool reads still ones");
  reader_support::checkSize(path, "WebP", f.width, f.height);
  s.alpha = f.has_alpha != 0;
  const uint64_t bytes =
      uint64_t(f.width) * uint64_t(f.height) * (s.alpha ? 4 : 3);
  reader_support::checkHeld(path, "WebP", f.width, f.height, bytes,
                            "decoded pixels");
  size_.width = f.width;
  size_.height = f.height;
  s.config.output.colorspace = s.alpha ? MODE_RGBA : MODE_RGB;
  // The decoder goes on using `config` after this call, which is why it lives in the State.
  s.decoder = WebPIDecode(nullptr, 0, &s.config);
  if (s.decoder == nullptr)
    throw ToolError(path, ERR_NO_MEMORY);
  // These bytes are already gone from the stream, so they must be handed on here; a small file may
  // be complete with them.
  status = WebPIAppend(s.decoder, head.data(), head.size());
  if (status == VP8_STATUS_OK)
    s.done = true;
  else if (status != VP8_STATUS_SUSPENDED)
    s.fail(status);
}

WebpSource::~WebpSource() = default;

PixelLayout WebpSource::layout() const {
  PixelLayout l;
  l.maxval = 255;
  l.colours = 3;
  l.alpha = state_->alpha;
  l.samplesPerPixel = l.alpha ? 4 : 3;
  return l;
}

void WebpSource::readRow8(uint8_t *samples) {
  State &s = *state_;
  int stride = 0;
  const uint8_t *pixels = nullptr;
  for (;;) {
    int width = 0, height = 0;
    pixels =
        WebPIDecGetRGB(s.decoder, &s.decodedRows, &width, &height, &stride);
    // `decodedRows` counts finished rows from the top, so row 0 needs a count of at least 1.
    if (pixels != nullptr && s.decodedRows > s.nextRow)
      break;
    // A finished decoder gains no rows from more data, so without this the loop would go on
    // feeding.
    if (s.done)
      s.fail(VP8_STATUS_BITSTREAM_ERROR);
    s.feed();
  }
  // Rows lie `stride` bytes apart, which may be more than their pixels take.
  memcpy(samples, pixels + static_cast<size_t>(stride) * s.nextRow,
         static_cast<size_t>(size_.width) * (s.alpha ? 4 : 3));
  ++s.nextRow;
}

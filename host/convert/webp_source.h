// WebP through libwebp's incremental decoder, rows handed out as they are
// decoded.
//
// In: still WebP images, lossy and lossless, with or without alpha (an
// animation is refused: its frames are composed by the demuxer, which this
// reader does not use). libwebp decodes into a buffer of the whole image,
// so the header's size is held to reader_support::kMaxHeldBytes of decoded
// pixels before any is taken; the file itself is read a block at a time.
// Out: 8-bit RGB rows, RGBA with alpha (maxval 255), as dwebp gives them.
#ifndef XBM_HOST_CONVERT_WEBP_SOURCE_H
#define XBM_HOST_CONVERT_WEBP_SOURCE_H

#include <memory>

#include "host/convert/kernel_stream.h"
#include "host/convert/reader_support.h"

class WebpSource : public EightBitSource {
public:
  // Reads from `in`, already open and not yet read (a look at its first
  // bytes with peek() is fine), up to the end of the header.
  explicit WebpSource(KernelInput &&in);
  ~WebpSource() override;
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override;
  void readRow8(uint8_t *samples) override;

  struct State;

private:
  std::unique_ptr<State> state_;
  ImageSize size_;
};

#endif

// Pictures through the Windows Imaging Component, the platform's own
// codecs: on Windows, PNG, JPEG, GIF, BMP and TIFF (and any other kind a
// codec installed on the system reads, WebP among them where it is).
//
// In: the first frame of the file, at the pixel format its codec decodes
// to when that is one of grey (8 or 16 bits), RGB or BGR (8 bits, 16 for
// RGB) and RGBA or BGRA (8 bits, 16 for RGBA), else converted by the
// component to 8-bit BGRA; so PNG keeps the samples libpng gives on the
// other platforms (low grey depths widened to 8 bits alike). The codecs
// decode whole frames: the file is read whole and the frame's size held to
// reader_support::kMaxHeldBytes of decoded pixels before a row is asked
// for. orientation() is EXIF's tag of a JPEG (or a TIFF's own) as the
// component's metadata reader finds it.
// Out: grey or RGB rows with alpha when the format has it, colours in R, G,
// B order; maxval 255, or 65535 for 16-bit samples.
#ifndef XBM_HOST_CONVERT_WIC_SOURCE_H
#define XBM_HOST_CONVERT_WIC_SOURCE_H

#include <memory>

#include "host/convert/kernel_stream.h"
#include "host/convert/pixel_source.h"
#include "host/convert/reader_support.h"

class WicSource : public PixelSource {
public:
  // Reads `in`, already open and not yet read (a look at its first bytes
  // with peek() is fine), to its end; `kind` names its format in messages
  // ("JPEG"). ERR_INVALID_FORMAT with "which this build of xbm cannot read"
  // when no codec of the system takes it.
  WicSource(KernelInput &&in, const char *kind);
  ~WicSource() override;
  ImageSize size() const override { return size_; }
  PixelLayout layout() const override { return layout_; }
  void readRow8(uint8_t *samples) override;
  void readRow16(uint16_t *samples) override;
  int orientation() const override { return orientation_; }

  struct State;

private:
  std::unique_ptr<State> state_;
  ImageSize size_;
  PixelLayout layout_;
  int orientation_ = 1;
};

#endif

// PNG out through libpng: a 1-bit greyscale image (PNG 0 is black), not
// interlaced.
#ifndef XBM_HOST_CONVERT_PNG_SINK_H
#define XBM_HOST_CONVERT_PNG_SINK_H

#include <memory>

#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"

class PngSink : public RowSink {
public:
  explicit PngSink(ByteOutput &out);
  ~PngSink() override;
  void begin(ImageSize size) override;
  void row(const uint8_t *row) override;
  void end() override;

  struct State;

private:
  std::unique_ptr<State> state_;
};

#endif

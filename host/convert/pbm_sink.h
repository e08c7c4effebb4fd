// PBM (P4) out: in PBM 1 is black, the leftmost pixel in the most
// significant bit, each row padded to whole bytes: the library's own row
// layout, written as it is.
#ifndef XBM_HOST_CONVERT_PBM_SINK_H
#define XBM_HOST_CONVERT_PBM_SINK_H

#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"

class PbmSink : public RowSink {
public:
  explicit PbmSink(ByteOutput &out)
      : out_(out), file_(dynamic_cast<KernelOutput *>(&out)) {}
  void begin(ImageSize size) override;
  void row(const uint8_t *row) override;
  void rows(const uint8_t *rows, size_t bytes, int32_t count) override;
  void end() override;

private:
  ByteOutput &out_;
  KernelOutput *file_; // out_ when it is a file: its writes are inline
  ImageSize size_;
  size_t rowBytes_ = 0;
  int32_t rowsWritten_ = 0;
};

#endif

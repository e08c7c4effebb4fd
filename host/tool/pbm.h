// Portable bitmaps: P1 (ASCII digits) and P4 (packed bits) in, P4 out.
// In PBM 1 is black, the leftmost pixel in the most significant bit, each
// row padded to whole bytes: the tool's own row layout.
#ifndef XBM_HOST_TOOL_PBM_H
#define XBM_HOST_TOOL_PBM_H

#include "host/tool/image.h"
#include "host/tool/kernel_stream.h"

class PbmSource : public RowSource {
public:
  // Reads from `in`, already open and not yet read (a look at its first
  // bytes with peek() is fine).
  explicit PbmSource(KernelInput &&in);
  ImageSize size() const override { return size_; }
  bool pulls() const override { return true; }
  void readRow(uint8_t *row) override;

private:
  [[noreturn]] void fail(const std::string &what) const;
  int32_t readNumber(const char *what, int &terminator);
  int skipSpaceAndComments();

  KernelInput in_;
  ImageSize size_;
  bool plain_ = false; // P1
  int32_t rowsRead_ = 0;
};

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

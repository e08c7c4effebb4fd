// Turns pushed rows into pulled ones without holding the image: the rows
// go to a temporary file of raw row bytes and are read back in order.
#ifndef XBM_HOST_TOOL_SPOOL_H
#define XBM_HOST_TOOL_SPOOL_H

#include <memory>

#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"

class Spool : public RowSink, public RowSource {
public:
  // Creates the file `name` in `folder`, which must not exist; the caller
  // removes it. Messages name `shown`, the file the rows are for.
  Spool(const platform::Folder &folder, const std::string &name,
        const std::string &shown);

  void begin(ImageSize size) override { size_ = size; }
  void row(const uint8_t *row) override;
  void end() override; // the rows are ready to be read

  ImageSize size() const override { return size_; }
  bool pulls() const override { return true; }
  void readRow(uint8_t *row) override;

private:
  const platform::Folder &folder_;
  std::string name_;
  std::string shown_;
  ImageSize size_;
  std::unique_ptr<KernelOutput> out_;
  std::unique_ptr<KernelInput> in_;
};

#endif

// Black and white swapped (--invert): the one place rows are inverted,
// whatever the reader. InvertedRows wraps a source, as CompatibleSpacing
// wraps an output: pulled rows are inverted as they are read, pushed rows
// on their way to the sink (InvertedSink). Padding bits stay 0.
#ifndef XBM_HOST_CONVERT_INVERTED_ROWS_H
#define XBM_HOST_CONVERT_INVERTED_ROWS_H

#include <stdint.h>

#include <memory>
#include <vector>

#include "host/convert/image.h"

// Rows of `sink` inverted before it takes them.
class InvertedSink : public RowSink {
public:
  explicit InvertedSink(RowSink &sink) : sink_(sink) {}
  void begin(ImageSize size) override;
  void row(const uint8_t *row) override;
  void rows(const uint8_t *rows, size_t bytes, int32_t count) override;
  void end() override { sink_.end(); }

private:
  RowSink &sink_;
  int32_t width_ = 0;
  std::vector<uint8_t> inverted_;
};

class InvertedRows : public RowSource {
public:
  explicit InvertedRows(std::unique_ptr<RowSource> source)
      : source_(std::move(source)) {}
  ImageSize size() const override { return source_->size(); }
  bool pulls() const override { return source_->pulls(); }
  void readRow(uint8_t *row) override;
  void readRowInto(std::vector<uint8_t> &row) override;
  void pushAll(RowSink &sink, const RowProgress &progress) override;

private:
  std::unique_ptr<RowSource> source_;
};

// `source`, inverted when `invert` says so.
std::unique_ptr<RowSource> invertedIf(bool invert,
                                      std::unique_ptr<RowSource> source);

#endif

// The conversion library's image readers (host/convert) on arbitrary bytes,
// shared by fuzz_netpbm and fuzz_png.
//
// The bytes are a file of the fuzz kernel, which the reader opens through
// the kernel as the tool does. Every row is read into a buffer of exactly
// the row's size (so a write past it shows as a sanitizer report), filled
// with a marker first, and handed to a sink that checks the row count and
// that the padding bits are clear. A reader may fail only with a ToolError
// naming the file, of a code a damaged image can give. Every input runs
// twice, with whole reads and with a kernel that returns a few bytes per
// read; both runs must agree in every row and in the failure, and the
// outcome is returned for a target to hold against a model.
#ifndef XBM_FUZZ_READER_HARNESS_H
#define XBM_FUZZ_READER_HARNESS_H

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "fuzz/fuzz_kernel.h"
#include "host/convert/errors.h"
#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"

namespace reader_harness {

// Images whose rows the harness reads; beyond them only the header is read,
// as a host would refuse a giant image (a row costs its width in memory
// even when the data soon ends).
constexpr int32_t kMaxWidth = 1 << 18;
constexpr int64_t kMaxPixels = int64_t(1) << 24;

struct Outcome {
  int32_t code = RESULT_OK;
  std::string message;
  ImageSize size;
  std::vector<uint8_t> rows; // every row read, back to back
};

// Checks the rows as they arrive, in the tool's row layout.
class CheckingSink : public RowSink {
public:
  explicit CheckingSink(Outcome &out) : out_(out) {}
  void begin(ImageSize size) override {
    FUZZ_CHECK(size.width > 0 && size.height > 0, size.width, size.height);
    size_ = size;
    bytes_ = rowBytes(size.width);
  }
  void row(const uint8_t *row) override {
    FUZZ_CHECK(rows_ < size_.height, rows_, size_.height);
    const int spare = static_cast<int>(bytes_ * 8 - size_.width);
    FUZZ_CHECK((row[bytes_ - 1] & ((1u << spare) - 1)) == 0, row[bytes_ - 1],
               spare);
    out_.rows.insert(out_.rows.end(), row, row + bytes_);
    ++rows_;
  }
  void end() override {
    FUZZ_CHECK(rows_ == size_.height, rows_, size_.height);
  }

private:
  Outcome &out_;
  ImageSize size_;
  size_t bytes_ = 0;
  int32_t rows_ = 0;
};

// Opens `name` with `open` and reads every row; whether the rows are read
// at all is up to `readRows` (given the size the header declares).
template <typename Open, typename Decide>
Outcome readAll(const char *name, const uint8_t *data, size_t size,
                uint32_t readLimit, Open open, Decide readRows) {
  fuzz_kernel::reset();
  fuzz_kernel::putView(name, data, size);
  fuzz_kernel::setReadLimit(readLimit);
  Outcome out;
  try {
    std::unique_ptr<RowSource> source = open(name);
    out.size = source->size();
    FUZZ_CHECK(source->pulls());
    if (readRows(out.size)) {
      CheckingSink sink(out);
      sink.begin(out.size);
      std::unique_ptr<uint8_t[]> row(new uint8_t[rowBytes(out.size.width)]);
      for (int32_t y = 0; y < out.size.height; ++y) {
        memset(row.get(), 0xA5, rowBytes(out.size.width));
        source->readRow(row.get());
        sink.row(row.get());
      }
      sink.end();
    }
  } catch (const ToolError &e) {
    out.code = e.code();
    out.message = e.what();
    FUZZ_CHECK(e.code() == ERR_INVALID_FORMAT || e.code() == ERR_BAD_DATA ||
                   e.code() == ERR_NO_MEMORY,
               e.code());
    FUZZ_CHECK(e.file() == name);
    FUZZ_CHECK(out.message.size() > strlen(name) + 2 &&
               out.message.compare(0, strlen(name) + 2,
                                   std::string(name) + ": ") == 0);
  }
  // The kernel's handles are all closed once the reader is gone.
  FUZZ_CHECK(fuzz_kernel::filterHandles() == 0,
             int64_t(fuzz_kernel::filterHandles()));
  return out;
}

inline bool withinLimits(ImageSize size) {
  return size.width <= kMaxWidth &&
         int64_t(size.width) * size.height <= kMaxPixels;
}

template <typename Open, typename Decide>
Outcome check(const char *name, const uint8_t *data, size_t size, Open open,
              Decide readRows) {
  const Outcome whole = readAll(name, data, size, 0, open, readRows);
  const Outcome pieces =
      readAll(name, data, size, 1 + size % 7, open, readRows);
  FUZZ_CHECK(whole.code == pieces.code, whole.code, pieces.code);
  FUZZ_CHECK(whole.message == pieces.message);
  FUZZ_CHECK(whole.size.width == pieces.size.width &&
             whole.size.height == pieces.size.height);
  FUZZ_CHECK(whole.rows == pieces.rows, int64_t(whole.rows.size()),
             int64_t(pieces.rows.size()));
  fuzz_kernel::reset();
  return whole;
}

// The whole check of a reader over a file opened by its name: `open`
// (openNetpbm, openPng) makes its row source of a KernelInput.
template <typename Open>
Outcome checkSource(const char *name, const uint8_t *data, size_t size,
                    Open open) {
  return check(
      name, data, size,
      [open](const char *file) { return open(KernelInput(file)); },
      withinLimits);
}

} // namespace reader_harness

#endif

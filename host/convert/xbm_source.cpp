#include "host/convert/xbm_source.h"

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "host/convert/bitmapper.h"
#include "host/convert/errors.h"
#include "host/convert/filter_bitmap.h"
#include "host/tool/workspace.h"

using namespace host_records;
using namespace filter_bitmap;

namespace {

// A load: the filter pushes rows through onLoadRow into the sink.
struct LoadContext : RowContext {
  RowSink *sink = nullptr;
  bool paletteChecked = false;
  bool invert = false; // rows are flipped on their way to the sink
  // Set once the palette is known: rows go to the sink just as the filter
  // hands them over (whole bytes, the sink's colours, no progress line).
  bool rowsAsGiven = false;
  // Short rows passed on as they are wait here and go to the sink a block
  // at a time (for a PBM file, one write instead of one per row).
  // The next row goes at batchNext; rows whose index is below batchRowsEnd
  // have room there and are within the image (none when it is 0, as when
  // rows are not batched).
  size_t batchRowBytes = 0;
  uint8_t *batchNext = nullptr;
  int32_t batchRowsEnd = 0;
  std::vector<uint8_t> batch;
};

LoadContext &loadContext(const BitmapDesc *desc) {
  return static_cast<LoadContext &>(*hostBitmap(desc)->context);
}

// Rows of up to this many bytes are batched; longer ones cost the sink
// little per byte as they are.
constexpr size_t kBatchedRowBytes = 256;
constexpr size_t kBatchBytes = 64 * 1024;

// Called with the batch empty, while the row that is due (rowsDone) goes
// to the sink by itself: the rows after it that fit.
void setBatchRowsEnd(LoadContext &c) {
  const int64_t end = static_cast<int64_t>(c.rowsDone) +
                      static_cast<int64_t>(kBatchBytes / c.batchRowBytes);
  c.batchRowsEnd = static_cast<int32_t>(
      end < c.size.height ? end : static_cast<int64_t>(c.size.height));
}

void startBatching(LoadContext &c) {
  const size_t bytes = rowBytes(c.size.width);
  if (bytes == 0 || bytes > kBatchedRowBytes)
    return;
  c.batch.resize(kBatchBytes);
  c.batchRowBytes = bytes;
  c.batchNext = c.batch.data();
  setBatchRowsEnd(c);
}

// Hands the batched rows to the sink (which may throw).
void flushBatch(LoadContext &c) {
  if (c.batchNext == nullptr || c.batchNext == c.batch.data())
    return;
  const size_t used = static_cast<size_t>(c.batchNext - c.batch.data());
  const size_t count = used / c.batchRowBytes;
  c.batchNext = c.batch.data();
  setBatchRowsEnd(c);
  c.sink->rows(c.batch.data(), c.batchRowBytes, static_cast<int32_t>(count));
}

uint64_t luminance(const uint8_t rgb[3]) {
  return luminanceOver(rgb[0], rgb[1], rgb[2], 255, 255);
}

// Pixel value 1 is black unless the palette the load set says it is the
// lighter colour.
bool oneIsLighter(const BitmapDesc *desc) {
  if (corvaneBitmapColourCount(desc) < 2)
    return false;
  uint8_t zero[3], one[3];
  corvaneBitmapColour(desc, 0, zero);
  corvaneBitmapColour(desc, 1, one);
  return luminance(one) > luminance(zero);
}

// Every row onLoadRow does not pass straight on: the checks with their
// messages, the palette, inversion, padding and progress.
__attribute__((noinline)) int32_t loadRowFully(LoadContext &c, BitmapDesc *desc,
                                               const uint8_t *row,
                                               int32_t rowIndex,
                                               int32_t rowCount) {
  return rowStep(c, [&] {
    // Rows stay in order: the batched ones go first.
    flushBatch(c);
    if (rowIndex != c.rowsDone || rowCount != 1 || c.rowsDone >= c.size.height)
      throw ToolError(c.path, ERR_BAD_DATA,
                      "the filter delivered row " + std::to_string(rowIndex) +
                          " where row " + std::to_string(c.rowsDone) +
                          " was due");
    if (!c.paletteChecked) {
      c.invert = oneIsLighter(desc);
      c.paletteChecked = true;
      c.rowsAsGiven = !c.invert && c.size.width % 8 == 0 && !*c.progress;
      if (c.rowsAsGiven)
        startBatching(c);
    }
    // Rows of whole bytes in the sink's colours go to the sink as they are.
    if (!c.invert && c.size.width % 8 == 0) {
      c.sink->row(row);
      return;
    }
    const size_t bytes = rowBytes(c.size.width);
    memcpy(c.row.data(), row, bytes);
    if (c.invert)
      for (size_t i = 0; i < bytes; ++i)
        c.row[i] = static_cast<uint8_t>(~c.row[i]);
    clearPadding(c.row.data(), c.size.width);
    c.sink->row(c.row.data());
  });
}

// The row that was due, passed on as it is, when the batch is full or rows
// are not batched.
__attribute__((noinline)) int32_t loadRowAsGiven(LoadContext &c,
                                                 const uint8_t *row) {
  return quietRowStep(c, [&] {
    flushBatch(c);
    c.sink->row(row);
  });
}

extern "C" int32_t XBM_CALL onLoadRow(int32_t, BitmapDesc *desc,
                                      const uint8_t *row, int32_t,
                                      int32_t rowIndex, int32_t rowCount,
                                      int32_t) {
  LoadContext &c = loadContext(desc);
  // The common case: the row that was due, passed on as it is.
  if (rowIndex == c.rowsDone && rowIndex < c.batchRowsEnd && rowCount == 1) {
    // A byte or a few: copied here, with no call into the C library.
    uint8_t *to = c.batchNext;
    const size_t bytes = c.batchRowBytes;
    if (bytes == 1)
      *to = *row;
    else
      for (size_t k = 0; k < bytes; ++k)
        to[k] = row[k];
    c.batchNext = to + bytes;
    c.rowsDone = rowIndex + 1;
    return RESULT_OK;
  }
  const bool due =
      rowIndex == c.rowsDone && rowCount == 1 && rowIndex < c.size.height;
  if (due && c.rowsAsGiven)
    return loadRowAsGiven(c, row);
  return loadRowFully(c, desc, row, rowIndex, rowCount);
}

std::string loadFailure(int32_t code) {
  switch (code) {
  case ERR_BAD_DATA:
    return "the XBM data ends early or holds text that is not XBM";
  case ERR_BAD_BUFFER:
    return "the rows do not have the size the header gives";
  default:
    return resultWords(code);
  }
}

} // namespace

XbmSource::XbmSource(const XbmFilter &filter, const std::string &path,
                     const std::string &shown, const platform::Folder *inside)
    : filter_(filter), path_(path), shown_(shown.empty() ? path : shown),
      inside_(inside) {
  XbmInfo info;
  std::unique_ptr<FolderChange> enter(
      inside_ != nullptr ? new FolderChange(*inside_, shown_) : nullptr);
  const int32_t result = queryXbm(filter_, path_, info);
  if (result != RESULT_OK)
    throw ToolError(shown_, result);
  size_.width = info.width;
  size_.height = info.height;
  // Every byte of the rows is a number of at least one digit in the text.
  const uint64_t data = static_cast<uint64_t>(rowBytes(size_.width)) *
                        static_cast<uint64_t>(size_.height);
  if (info.fileBytes >= 0 && data > static_cast<uint64_t>(info.fileBytes))
    throw ToolError(
        shown_, ERR_BAD_DATA,
        "the XBM data ends early (the header gives " +
            std::to_string(size_.width) + " x " + std::to_string(size_.height) +
            " pixels, " + std::to_string(data) + " bytes, more than the " +
            std::to_string(info.fileBytes) + " bytes of the whole file)");
}

void XbmSource::readRow(uint8_t *) {
  throw ToolError(shown_, ERR_FAILURE, "XBM rows are pushed, not pulled");
}

void XbmSource::pushAll(RowSink &sink, const RowProgress &progress) {
  LoadContext context;
  context.path = shown_;
  context.size = size_;
  context.sink = &sink;
  context.progress = &progress;
  context.row.resize(rowBytes(size_.width) + 1);
  std::unique_ptr<HostBitmap> bitmap(new HostBitmap);
  initBitmap(*bitmap, context);

  alignas(8) unsigned char request[kLoadRequestSize] = {};
  LoadRequest *r = reinterpret_cast<LoadRequest *>(request);
  setLoadFileName(r, path_.c_str());
  setLoadBitmap(r, descOf(*bitmap));
  setLoadRowCallback(r, &onLoadRow);

  sink.begin(size_);
  std::unique_ptr<FolderChange> enter(
      inside_ != nullptr ? new FolderChange(*inside_, shown_) : nullptr);
  const int32_t result = filter_.load(r);
  enter.reset();
  if (context.error)
    std::rethrow_exception(context.error);
  if (result != RESULT_OK)
    throw ToolError(shown_, result, loadFailure(result));
  flushBatch(context);
  if (context.rowsDone != size_.height)
    throw ToolError(shown_, ERR_BAD_DATA,
                    "the filter delivered " + std::to_string(context.rowsDone) +
                        " of " + std::to_string(size_.height) + " rows");
  sink.end();
}

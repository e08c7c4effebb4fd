// fltInfo, then fltLoad, of arbitrary bytes.
//
// The host opens the input, asks fltInfo about it and sizes its bitmap from
// the answer (capped, as a host would refuse a giant image); without an
// answer it loads into a small bitmap anyway, since the load does not
// depend on the query. Every input runs twice: once with whole reads and
// once with a kernel that returns a few bytes per read, and both runs must
// agree in every result and every row; the rows must be those a model of
// the row decoder's rules (fuzz/models.h) reads from the header's offset.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "fuzz/fuzz_kernel.h"
#include "fuzz/models.h"
#include "tests/support/raw_records.h"
#include "xbm/read/block_reader.h"
#include "xbm/read/header_reader.h"

namespace {

constexpr char kName[] = "input.xbm";
// Largest bitmap the host makes: 4096 pixels wide, 1 MB of rows.
constexpr int32_t kMaxWidth = 4096;
constexpr int64_t kMaxBytes = 1 << 20;
// Sniff reads this many bytes from the start.
constexpr int64_t kSniffSize = 1024;

struct Outcome {
  int32_t info = 0;
  int32_t width = 0, height = 0;
  int32_t load = 0;
  int32_t loadWidth = 0, loadHeight = 0; // the host bitmap's size
  std::vector<uint8_t> rows;             // every delivered row, back to back
  int32_t delivered = 0;
};

struct Host {
  raw::BitmapBytes bitmap;
  int32_t rowBytes = 0;
  int32_t height = 0;
  Outcome *out = nullptr;
};

bool isInfoResult(int32_t r) {
  return r == RESULT_OK || r == ERR_BAD_DATA || r == ERR_INVALID_FORMAT ||
         r == ERR_NO_MEMORY;
}

bool isLoadResult(int32_t r) {
  return r == RESULT_OK || r == ERR_BAD_DATA || r == ERR_INVALID_FORMAT ||
         r == ERR_BAD_BUFFER || r == ERR_NO_MEMORY;
}

constexpr int32_t kUserValue = 0x11223344, kPassThrough = 0x55667788;

int32_t XBM_CALL onRow(int32_t userValue, BitmapDesc *bitmap,
                       const uint8_t *row, int32_t flags, int32_t rowIndex,
                       int32_t rowCount, int32_t passThrough) {
  Host *host = reinterpret_cast<Host *>(bitmap);
  FUZZ_CHECK(reinterpret_cast<unsigned char *>(bitmap) == host->bitmap.bytes);
  FUZZ_CHECK(userValue == kUserValue && passThrough == kPassThrough);
  FUZZ_CHECK(rowCount == 1, rowCount);
  FUZZ_CHECK(rowIndex == host->out->delivered, rowIndex, host->out->delivered);
  FUZZ_CHECK(rowIndex < host->height, rowIndex, host->height);
  int32_t expected =
      3 | (rowIndex == 0 ? 4 : 0) | (rowIndex == host->height - 1 ? 8 : 0);
  FUZZ_CHECK(flags == expected, flags, expected);
  FUZZ_CHECK(host->rowBytes == 0 || row != nullptr);
  host->out->rows.insert(host->out->rows.end(), row, row + host->rowBytes);
  ++host->out->delivered;
  return RESULT_OK;
}

Outcome run(const uint8_t *data, size_t size, uint32_t readLimit) {
  fuzz_kernel::reset();
  fuzz_kernel::putView(kName, data, size);
  fuzz_kernel::setReadLimit(readLimit);
  Outcome out;

  const int32_t handle = fuzz_kernel::hostOpen(kName);
  raw::InfoRequestBytes request;
  raw::FileInfoBytes info;
  request.put<int32_t>(raw::kInfoHandle, handle);
  request.put<void *>(raw::kInfoFileInfo, info.bytes);
  out.info = fltInfo(reinterpret_cast<InfoRequest *>(request.bytes));
  const int64_t after = fuzz_kernel::position(handle);
  fuzz_kernel::hostClose(handle);
  fuzz_kernel::expectClean("fltInfo");
  FUZZ_CHECK(isInfoResult(out.info), out.info);

  const int64_t sniffed = size < kSniffSize ? int64_t(size) : kSniffSize;
  if (out.info == RESULT_OK) {
    out.width = info.get<int32_t>(raw::kFileInfoWidth);
    out.height = info.get<int32_t>(raw::kFileInfoHeight);
    FUZZ_CHECK(info.get<int32_t>(raw::kFileInfoFormat) == 110);
    FUZZ_CHECK(info.get<int32_t>(raw::kFileInfoBitsPerPixel) == 1);
    FUZZ_CHECK(out.width > 0 && out.height > 0, out.width, out.height);
    const int64_t padded = (int64_t(out.width) + 31) / 32 * 4 * out.height;
    FUZZ_CHECK(info.get<int32_t>(raw::kFileInfoImageSize) == padded,
               info.get<int32_t>(raw::kFileInfoImageSize), padded);
    FUZZ_CHECK(info.get<int32_t>(raw::kFileInfo64) == 1 &&
               info.get<int32_t>(raw::kFileInfo68) == 0);
    FUZZ_CHECK(after == sniffed, after, sniffed);
  } else {
    // Nothing written on a failure; the file is back at the start (a DXF
    // drawing) or where the sniff left it.
    FUZZ_CHECK(info.untouchedExcept({}));
    FUZZ_CHECK(after == 0 || after == sniffed, after, sniffed);
  }

  Host host;
  host.out = &out;
  int32_t width = 16, height = 2;
  if (out.info == RESULT_OK) {
    width = out.width < kMaxWidth ? out.width : kMaxWidth;
    const int64_t rowBytes = (width + 7) / 8;
    height = out.height < kMaxBytes / rowBytes
                 ? out.height
                 : static_cast<int32_t>(kMaxBytes / rowBytes);
  }
  host.bitmap.put<int32_t>(raw::kBitmapWidth, width);
  host.bitmap.put<int32_t>(raw::kBitmapHeight, height);
  host.bitmap.put<int32_t>(raw::kBitmapOrientation, 3);
  host.rowBytes = (width + 7) / 8;
  host.height = height;
  out.loadWidth = width;
  out.loadHeight = height;

  raw::LoadRequestBytes load;
  load.put<const char *>(raw::kLoadFileName, kName);
  load.put<void *>(raw::kLoadBitmap, host.bitmap.bytes);
  load.put<RowCallback>(raw::kLoadRowCallback, onRow);
  load.put<int32_t>(raw::kLoadPassThrough, kPassThrough);
  load.put<int32_t>(raw::kLoadUserValue, kUserValue);
  out.load = fltLoad(reinterpret_cast<LoadRequest *>(load.bytes));
  fuzz_kernel::expectClean("fltLoad");
  FUZZ_CHECK(isLoadResult(out.load), out.load);
  FUZZ_CHECK(out.load != RESULT_OK || out.delivered == height, out.delivered,
             height);
  // The query and the load read the same header.
  if (out.info == RESULT_OK)
    FUZZ_CHECK(out.load != ERR_INVALID_FORMAT, out.load);
  if (out.load == RESULT_OK || out.delivered > 0) {
    FUZZ_CHECK(host.bitmap.get<int32_t>(raw::kBitmapOrientation) == 1);
    FUZZ_CHECK(host.bitmap.get<int32_t>(raw::kBitmap40) == 2 &&
               host.bitmap.get<int32_t>(raw::kBitmap52) == 2);
  }
  FUZZ_CHECK(host.bitmap.untouchedExcept(
      {raw::kBitmapWidth, raw::kBitmapHeight, raw::kBitmap40,
       raw::kBitmapOrientation, raw::kBitmap52}));
  return out;
}

// The load as the row decoder's rules have it, from the header the reader
// finds: the result and the rows, back to back.
void expectModelRows(const uint8_t *data, size_t size, const Outcome &out) {
  fuzz_kernel::reset();
  fuzz_kernel::putView(kName, data, size);
  const int32_t handle = fuzz_kernel::hostOpen(kName);
  XbmHeader header;
  int32_t read;
  {
    XbmReader reader(handle, -1);
    read = reader.ok() ? xbmReadHeader(&reader, &header) : ERR_NO_MEMORY;
  }
  fuzz_kernel::hostClose(handle);
  fuzz_kernel::expectClean("xbmReadHeader");
  if (read != RESULT_OK) {
    FUZZ_CHECK(out.load == read, out.load, read);
    return;
  }
  const std::vector<uint8_t> file(data, data + size);
  size_t at = size_t(header.dataOffset);
  const int32_t rowBytes = (out.loadWidth + 7) / 8;
  std::vector<uint8_t> rows, row;
  int32_t result = RESULT_OK;
  for (int32_t i = 0; i < out.loadHeight && result == RESULT_OK; ++i) {
    result = model::modelReadRow(file, &at, header.width, &row, rowBytes,
                                 header.elementWidth == XBM_ELEMENT_WORD);
    if (result == RESULT_OK)
      rows.insert(rows.end(), row.begin(), row.end());
  }
  FUZZ_CHECK(out.load == result, out.load, result);
  FUZZ_CHECK(out.rows == rows, int64_t(out.rows.size()), int64_t(rows.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const Outcome whole = run(data, size, 0);
  const Outcome pieces = run(data, size, 1 + size % 7);
  FUZZ_CHECK(whole.info == pieces.info, whole.info, pieces.info);
  FUZZ_CHECK(whole.width == pieces.width && whole.height == pieces.height);
  FUZZ_CHECK(whole.load == pieces.load, whole.load, pieces.load);
  FUZZ_CHECK(whole.delivered == pieces.delivered);
  FUZZ_CHECK(whole.rows == pieces.rows);
  expectModelRows(data, size, whole);
  fuzz_kernel::reset();
  return 0;
}

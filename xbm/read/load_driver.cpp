// The load driver: opens the named file, reads its header, gives the host's
// bitmap a white/black palette and hands every decoded row to the host's
// RowCallback.
//
// The host sizes the bitmap; the row width and the number of rows come from
// it, not from the file. A bitmap of another width fails on the first row
// (the row decoder compares byte counts), a taller one runs into the end of
// the data after the rows that exist, a shorter one receives the first rows.
#include "xbm/read/load_driver.h"

#include <string.h>

#include "filter/record_access.h"
#include "filter/result_codes.h"
#include "kernel/guards.h"
#include "kernel/services.h"
#include "xbm/common/branch_hints.h"
#include "xbm/read/block_reader.h"
#include "xbm/read/header_reader.h"
#include "xbm/read/row_decoder.h"

namespace {

using namespace host_records;

// Entry 0 white, entry 1 black (4 bytes each: three colour bytes and a
// reserved one): XBM's set bit, pixel value 1, is black.
constexpr uint8_t kPalette[8] = {0xff, 0xff, 0xff, 0x00,
                                 0x00, 0x00, 0x00, 0x00};
constexpr int32_t kPaletteColours = 2;

constexpr int32_t kLoadField40 = 2;
constexpr int32_t kLoadField52 = 2;

// The callback receives one row per call.
constexpr int32_t kRowsPerCall = 1;

// Rows of up to kStagedRowBytes are decoded a run at a time into a stage of
// kStageBytes on the stack: a run decoded in one call keeps the decoder's
// state in registers from row to row, which for a narrow image is much of a
// row's cost. Wider rows gain little by it and are decoded one by one.
constexpr int32_t kStageBytes = 512;
constexpr int32_t kStagedRowBytes = 16;

// `n` bytes, at least sizeof(Word) and at most twice that, as two words
// that overlap.
template <typename Word>
inline void copyTwoWords(uint8_t *to, const uint8_t *from, size_t n) {
  Word head, tail;
  memcpy(&head, from, sizeof head);
  memcpy(&tail, from + n - sizeof tail, sizeof tail);
  memcpy(to, &head, sizeof head);
  memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// A staged row into the row buffer, with no call.
inline void copyRow(uint8_t *to, const uint8_t *from, int32_t bytes) {
  static_assert(kStagedRowBytes <= 16, "two words of 8 bytes");
  const size_t n = static_cast<size_t>(bytes);
  if (n >= 8) {
    copyTwoWords<uint64_t>(to, from, n);
  } else if (n >= 4) {
    copyTwoWords<uint32_t>(to, from, n);
  } else {
    for (size_t k = 0; k < n; ++k)
      to[k] = from[k];
  }
}

// (`index` is below the bitmap's height, so index + 1 cannot overflow.)
int32_t rowFlags(int32_t index, int32_t storedRows) {
  int32_t flags = XBM_ROW_FLAGS_ALWAYS;
  if (index == 0)
    flags |= XBM_ROW_FLAG_FIRST;
  if (index + 1 == storedRows)
    flags |= XBM_ROW_FLAG_LAST;
  return flags;
}

// What every row's callback is given besides the row's own flags and
// index.
struct Delivery {
  RowCallback deliver;
  BitmapDesc *bitmap;
  uint8_t *row; // the row buffer
  int32_t userValue;
  int32_t passThrough;
};

// Where deliverRows finds each row, and how it gets into the row buffer.
enum class RowSource {
  kStagedByte, // staged rows of one byte: one store
  kStagedRow,  // other staged rows: copyRow
  kRowBuffer,  // a row decoded into the row buffer itself: nothing to copy
};

// Hands the decoded rows *index up to `end` (the first at `from`, `bytes`
// apart) to the host, each in the row buffer, while the bitmap's height
// is above the index: the host may change its height, and its orientation
// code, during a callback, so both are read afresh for every row. Returns
// RESULT_OK or the callback's code.
template <RowSource source>
int32_t deliverRows(const Delivery &d, const uint8_t *from, int32_t bytes,
                    int32_t end, int32_t *index) {
  int32_t i = *index;
  for (; i < end && i < bitmapHeight(d.bitmap); ++i, from += bytes) {
    if (source == RowSource::kStagedByte)
      *d.row = *from;
    else if (source == RowSource::kStagedRow)
      copyRow(d.row, from, bytes);
    // Most rows are neither the first nor the last.
    const int32_t stored = bitmapStoredRows(d.bitmap);
    const int32_t flags = XBM_UNLIKELY(i == 0 || i + 1 == stored)
                              ? rowFlags(i, stored)
                              : XBM_ROW_FLAGS_ALWAYS;
    const int32_t result = d.deliver(d.userValue, d.bitmap, d.row, flags, i,
                                     kRowsPerCall, d.passThrough);
    if (XBM_UNLIKELY(result != RESULT_OK))
      return result;
  }
  *index = i;
  return RESULT_OK;
}

void prepareBitmap(BitmapDesc *bitmap) {
  setBitmapOrientation(bitmap, XBM_ORIENTATION_TOP_DOWN);
  setBitmapField52(bitmap, kLoadField52);
  setBitmapField40(bitmap, kLoadField40);
  SetBitmapPalette(bitmap, kPalette, kPaletteColours);
}

} // namespace

int32_t xbmLoad(LoadRequest *request) {
  const char *name = loadFileName(request);
  if (name == nullptr)
    return ERR_NO_FILE_NAME;
  BitmapDesc *bitmap = loadBitmap(request);
  const RowCallback deliver = loadRowCallback(request);
  // Nothing to load into, or no one to hand the rows to.
  if (bitmap == nullptr || deliver == nullptr)
    return ERR_BAD_BUFFER;

  // Declared before the block and the row buffer: the buffers go back
  // first.
  KernelFile file(name, KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  if (!file.ok())
    return ERR_FILE_OPEN;
  // A file just opened stands at its start.
  XbmReader reader(file.handle(), 0);
  if (!reader.ok())
    return ERR_NO_MEMORY;

  XbmHeader header{};
  int32_t result = xbmReadHeader(&reader, &header);
  if (result != RESULT_OK)
    return result;

  prepareBitmap(bitmap);

  // Widths below -14 give a negative size: the 32-bit kernel's allocator
  // refuses such a request, so it is refused here on every platform.
  const int64_t rowBytes = xbmRowBytes(bitmapWidth(bitmap));
  if (rowBytes < 0)
    return ERR_FAILURE;
  KernelBuffer row(static_cast<uint32_t>(rowBytes));
  if (!row.ok())
    return ERR_FAILURE;

  // Within the block this costs nothing; elsewhere the first row's read
  // seeks there (and a failure to is that row's ERR_FILE_SEEK). The data
  // offset follows a "{", so it is at least 1.
  reader.seek(header.dataOffset);

  // The header and the row buffer stay the same from row to row: the
  // decoder's check of them is made once, before the first row (a bitmap
  // with no row reads none, and so fails none).
  const int32_t bytes = static_cast<int32_t>(rowBytes);
  if (bitmapHeight(bitmap) > 0) {
    result = xbmCheckRow(&header, row.bytes(), bytes);
    if (result != RESULT_OK)
      return result;
  }
  const Delivery delivery{deliver, bitmap, row.bytes(), loadUserValue(request),
                          loadPassThrough(request)};
  // Narrow rows are decoded a run at a time into the stage, and each is
  // copied into the row buffer for its callback; others straight into it.
  XbmRowDecoder decoder(&reader);
  uint8_t stage[kStageBytes];
  const bool staged = bytes >= 1 && bytes <= kStagedRowBytes;
  const int32_t runRows = staged ? kStageBytes / bytes : 1;
  uint8_t *const decoded = staged ? stage : row.bytes();
  for (int32_t i = 0; i < bitmapHeight(bitmap);) {
    const int32_t left = bitmapHeight(bitmap) - i;
    int32_t ready = 0;
    result =
        xbmDecodeRows(&decoder, decoded, bytes, left < runRows ? left : runRows,
                      header.elementWidth, &ready);
    if (XBM_UNLIKELY(result != RESULT_OK))
      break;
    // (`ready` is at most `left`: the sum stays within the height.)
    const int32_t end = i + ready;
    result = bytes == 1 ? deliverRows<RowSource::kStagedByte>(delivery, decoded,
                                                              bytes, end, &i)
             : staged   ? deliverRows<RowSource::kStagedRow>(delivery, decoded,
                                                           bytes, end, &i)
                        : deliverRows<RowSource::kRowBuffer>(delivery, decoded,
                                                           bytes, end, &i);
    if (XBM_UNLIKELY(result != RESULT_OK))
      break;
  }
  return result;
}

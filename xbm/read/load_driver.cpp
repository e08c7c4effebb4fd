// The load driver: opens the named file, reads its header, gives the host's
// bitmap a white/black palette and hands every decoded row to the host's
// RowCallback.
//
// The host sizes the bitmap; the row width and the number of rows come from
// it, not from the file. A bitmap of another width fails on the first row
// (the row decoder compares byte counts), a taller one runs into the end of
// the data after the rows that exist, a shorter one receives the first rows.
#include "xbm/read/load_driver.h"

#include "filter/branch_hints.h"
#include "filter/record_access.h"
#include "filter/result_codes.h"
#include "kernel/guards.h"
#include "kernel/services.h"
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

int32_t rowFlags(int32_t index, int32_t storedRows) {
  int32_t flags = XBM_ROW_FLAGS_ALWAYS;
  if (index == 0)
    flags |= XBM_ROW_FLAG_FIRST;
  if (static_cast<int64_t>(index) == static_cast<int64_t>(storedRows) - 1)
    flags |= XBM_ROW_FLAG_LAST;
  return flags;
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
  // offset follows a "{", so it is at least 1 and the move itself cannot
  // fail; the check keeps to the reader's contract.
  if (reader.seek(header.dataOffset) != RESULT_OK)
    return ERR_FILE_SEEK;

  // The header and the row buffer stay the same from row to row: the
  // decoder's check of them is made once, before the first row (a bitmap
  // with no row reads none, and so fails none).
  const int32_t userValue = loadUserValue(request);
  const int32_t passThrough = loadPassThrough(request);
  if (bitmapHeight(bitmap) > 0) {
    result = xbmCheckRow(&header, row.bytes(), static_cast<int32_t>(rowBytes));
    if (result != RESULT_OK)
      return result;
  }
  for (int32_t i = 0; i < bitmapHeight(bitmap); ++i) {
    result = xbmDecodeRow(&reader, row.bytes(), static_cast<int32_t>(rowBytes),
                          header.elementWidth);
    if (XBM_UNLIKELY(result != RESULT_OK))
      break;
    // The host may change its orientation code during a callback: the
    // stored-row count is read afresh for every row.
    const int32_t flags = rowFlags(i, bitmapStoredRows(bitmap));
    result = deliver(userValue, bitmap, row.bytes(), flags, i, kRowsPerCall,
                     passThrough);
    if (XBM_UNLIKELY(result != RESULT_OK))
      break;
  }
  return result;
}

// The host's bitmap record as the filter's two adapters hand it over
// (xbm_source.cpp for a load, xbm_save.cpp for a save): the record the
// filter and the kernel see, the state of one load or save behind it, and
// one row's work run inside a callback. No exception crosses the filter: a
// callback keeps what it caught and answers with a failure code.
#ifndef XBM_HOST_CONVERT_FILTER_BITMAP_H
#define XBM_HOST_CONVERT_FILTER_BITMAP_H

#include <stdint.h>
#include <string.h>

#include <exception>
#include <string>
#include <vector>

#include "filter/record_access.h"
#include "filter/result_codes.h"
#include "host/convert/image.h"
#include "host/kernel/corvane_kernel.h"

namespace filter_bitmap {

// The host's bitmap: the record the filter and the kernel see, followed by
// the library's own state. The record comes first, so the BitmapDesc
// pointer a callback receives leads back to the whole object.
struct RowContext;
struct HostBitmap {
  alignas(8) unsigned char record[CORVANE_BITMAP_RECORD_SIZE];
  RowContext *context;
};

inline HostBitmap *hostBitmap(const BitmapDesc *desc) {
  return reinterpret_cast<HostBitmap *>(
      const_cast<void *>(static_cast<const void *>(desc)));
}
inline BitmapDesc *descOf(HostBitmap &bitmap) {
  return reinterpret_cast<BitmapDesc *>(bitmap.record);
}

// What the callbacks of one load or save share.
struct RowContext {
  std::string path;
  ImageSize size;
  const RowProgress *progress = nullptr;
  std::vector<uint8_t> row;
  int32_t rowsDone = 0;
  std::exception_ptr error;
};

inline void initBitmap(HostBitmap &bitmap, RowContext &context) {
  memset(bitmap.record, 0, sizeof bitmap.record);
  bitmap.context = &context;
  BitmapDesc *desc = descOf(bitmap);
  host_records::setBitmapWidth(desc, context.size.width);
  host_records::setBitmapHeight(desc, context.size.height);
  host_records::setBitmapOrientation(desc, 1); // row 0 is the top row
}

// Runs one row's work for a callback: counts the row and reports progress on
// success; keeps any exception for the tool (none may cross the filter) and
// answers with a failure code, which stops the filter.
template <typename Work> inline int32_t rowStep(RowContext &c, Work &&work) {
  try {
    work();
    ++c.rowsDone;
    if (*c.progress)
      (*c.progress)(c.rowsDone);
    return RESULT_OK;
  } catch (...) {
    c.error = std::current_exception();
    return ERR_FAILURE;
  }
}

// rowStep for a row with no progress to report.
template <typename Work>
inline int32_t quietRowStep(RowContext &c, Work &&work) {
  try {
    work();
  } catch (...) {
    c.error = std::current_exception();
    return ERR_FAILURE;
  }
  ++c.rowsDone;
  return RESULT_OK;
}

} // namespace filter_bitmap

#endif

// The save driver: carries out fltSave.
//
// The host owns the image and turns it into 1-bit rows: PrepareRows hands
// back a prepared bitmap, a row buffer, an updated value16 and a colour
// record; FetchRow fills the row buffer with one row of the prepared
// bitmap; ReleaseRows undoes the preparation. The driver creates the file,
// writes the header, then fetches and encodes the rows, closes the file and
// lets the host release its preparation, on every path after PrepareRows.
//
// Row order: the prepared bitmap gives the count N (its width for
// orientation codes 5 to 8, else its height), the source bitmap the
// direction (code 1: rows 0 up to N - 1, any other code: N - 1 down to 0).
#include "xbm/write/save_driver.h"

#include <string.h>

#include "filter/record_access.h"
#include "filter/result_codes.h"
#include "kernel/guards.h"
#include "xbm/common/image_size.h"
#include "xbm/write/base_name.h"
#include "xbm/write/block_writer.h"
#include "xbm/write/header_writer.h"
#include "xbm/write/row_encoder.h"

using namespace host_records;

namespace {

// Create or open for reading and writing, emptied; write permission.
constexpr int32_t kSaveOpenFlags =
    KERNEL_OPEN_READ_WRITE | KERNEL_OPEN_CREATE | KERNEL_OPEN_TRUNCATE;
constexpr int32_t kSaveOpenMode = KERNEL_MODE_WRITE;

// The only depth saved.
constexpr int32_t kSaveBitsPerPixel = 1;

// The constant arguments the host expects in PrepareRows and FetchRow.
constexpr int32_t kHostOne = 1;

// What PrepareRows hands back. Constructing this calls PrepareRows and
// writes the value it leaves in value16 back into the request; going out of
// scope gives everything back to ReleaseRows, whatever PrepareRows
// returned.
class Preparation {
public:
  Preparation(SaveRequest *request, BitmapDesc *source)
      : request_(request), source_(source), value16_(saveValue16(request)),
        value20_(saveValue20(request)), value24_(saveValue24(request)) {
    result_ = savePrepareRows(request_)(source_, &prepared_, kHostOne,
                                        &value16_, &rowBuffer_, kHostOne,
                                        value20_, value24_, &colours_);
    setSaveValue16(request_, value16_);
  }
  ~Preparation() {
    saveReleaseRows(request_)(source_, &prepared_, &value16_, &rowBuffer_,
                              &colours_);
  }
  Preparation(const Preparation &) = delete;
  Preparation &operator=(const Preparation &) = delete;

  // What PrepareRows returned.
  int32_t result() const { return result_; }
  // True when PrepareRows left every pointer the save goes on with.
  bool complete() const {
    return prepared_ != nullptr && rowBuffer_ != nullptr && colours_ != nullptr;
  }
  int32_t fetch(int32_t rowIndex) {
    return saveFetchRow(request_)(source_, prepared_, rowBuffer_, rowIndex,
                                  kHostOne, value16_, value20_, value24_,
                                  colours_);
  }

  const BitmapDesc *prepared() const { return prepared_; }
  const uint8_t *rowBuffer() const { return rowBuffer_; }
  const void *colours() const { return colours_; }

private:
  SaveRequest *request_;
  BitmapDesc *source_;
  BitmapDesc *prepared_ = nullptr;
  uint8_t *rowBuffer_ = nullptr;
  void *colours_ = nullptr;
  int32_t value16_;
  int32_t value20_;
  int32_t value24_;
  int32_t result_;
};

// Fetches and encodes every row in file order; stops at the first failure.
int32_t writeRows(XbmWriter *writer, Preparation &rows,
                  const BitmapDesc *source, const XbmSaveHeader &header) {
  const int64_t count = bitmapStoredRows(rows.prepared());
  if (count <= 0)
    return RESULT_OK;
  const bool topDown = bitmapOrientation(source) == XBM_ORIENTATION_TOP_DOWN;
  const int64_t first = topDown ? 0 : count - 1;
  const int64_t step = topDown ? 1 : -1;
  const int64_t final = topDown ? count - 1 : 0;
  const int32_t rowBytes = xbmSavedRowBytes(header.width);

  for (int64_t i = first;; i += step) {
    const int32_t index = static_cast<int32_t>(i);
    int32_t result = rows.fetch(index);
    if (result != RESULT_OK)
      return result;
    result = xbmWriteRow(writer, &header, rows.rowBuffer(), rowBytes,
                         i == final ? 1 : 0);
    if (result != RESULT_OK || i == final)
      return result;
  }
}

} // namespace

int32_t xbmSave(SaveRequest *request) {
  const char *name = saveFileName(request);
  if (name == nullptr)
    return ERR_NO_FILE_NAME;
  char identifier[kXbmIdentifierBufferSize];
  xbmBaseName(name, identifier);
  if (saveBitsPerPixel(request) != kSaveBitsPerPixel)
    return ERR_BITS_PER_PIXEL;

  // Nothing can be asked of a host without its functions, nor prepared from
  // no bitmap: refused before any host function is called.
  if (savePrepareRows(request) == nullptr || saveFetchRow(request) == nullptr ||
      saveReleaseRows(request) == nullptr)
    return ERR_FAILURE;
  BitmapDesc *source = saveBitmap(request);
  if (source == nullptr)
    return ERR_BAD_BUFFER;

  // Declared before the file, so that the file is closed before the host
  // releases its preparation.
  Preparation rows(request, source);
  int32_t result = rows.result();
  if (result != RESULT_OK)
    return result;
  if (!rows.complete())
    return ERR_BAD_BUFFER;
  // A size the information query refuses would make a file that reads as
  // no XBM: refused before the file is created.
  if (xbmImageSize(kSaveBitsPerPixel, bitmapWidth(rows.prepared()),
                   bitmapHeight(rows.prepared())) < 0)
    return ERR_INVALID_FORMAT;

  KernelFile file(name, kSaveOpenFlags, kSaveOpenMode);
  if (!file.ok())
    return ERR_FILE_OPEN;
  // Declared after the file: the block goes back before the file is closed.
  XbmWriter writer(file.handle());
  if (!writer.ok())
    return ERR_NO_MEMORY;

  XbmSaveHeader header;
  memset(&header, 0, sizeof header);
  header.baseName = identifier;
  header.width = bitmapWidth(rows.prepared());
  header.height = bitmapHeight(rows.prepared());
  result = xbmWriteHeader(&writer, &header);
  if (result != RESULT_OK)
    return result;
  header.invert =
      coloursInvertByte(rows.colours()) < XBM_COLOURS_INVERT_BELOW ? 1 : 0;

  result = writeRows(&writer, rows, source, header);
  // What was staged goes out on every way out of the rows, so that the file
  // holds the rows encoded so far; a write that failed, now or before,
  // fails the save whatever else happened after it was staged.
  if (!writer.flush())
    result = ERR_FILE_WRITE;
  // A kernel that buffers its writes reports a failed flush only here.
  const int32_t closed = file.close();
  if (result == RESULT_OK && closed < 0)
    result = ERR_FILE_WRITE;
  return result;
}

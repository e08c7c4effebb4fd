#include "host/convert/xbm_save.h"

#include <memory>
#include <string>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "host/convert/filter_bitmap.h"
#include "host/tool/platform.h"

using namespace host_records;
using namespace filter_bitmap;

namespace {

// The filter's save reads one byte of the colour record PrepareRows hands
// back: at or above XBM_COLOURS_INVERT_BELOW, pixel value 1 is written as a
// set bit (black, as the load reads it); below, every byte is inverted. The
// rest of the record is the host's and unused here.
constexpr size_t kColourRecordSize = 16;
static_assert(kColourRecordSize >= XBM_COLOURS_SIZE, "the colour record");
constexpr uint8_t kOneIsSetBit = 0xFF;

// A save: the filter pulls rows from the source through onFetchRow.
struct SaveContext : RowContext {
  RowSource *source = nullptr;
  unsigned char colours[kColourRecordSize] = {};
  int32_t prepared = 0;   // PrepareRows calls not yet released
  bool firstRead = false; // row 0 is in the buffer already
  bool reports = false;   // there is a progress line to keep up
};

SaveContext &saveContext(const BitmapDesc *desc) {
  return static_cast<SaveContext &>(*hostBitmap(desc)->context);
}

extern "C" int32_t XBM_CALL onPrepareRows(BitmapDesc *source,
                                          BitmapDesc **prepared, int32_t,
                                          int32_t *, uint8_t **rowBuffer,
                                          int32_t, int32_t, int32_t,
                                          void **colours) {
  SaveContext &c = saveContext(source);
  // The source is already 1-bit: it is its own prepared bitmap.
  *prepared = source;
  *rowBuffer = c.row.data();
  *colours = c.colours;
  ++c.prepared;
  return RESULT_OK;
}

// The row that is due into the buffer, unless it is the first one, read
// before the filter began.
void readDue(SaveContext &c, uint8_t *rowBuffer) {
  if (c.firstRead) {
    c.firstRead = false;
    return;
  }
  c.source->readRow(rowBuffer);
}

// A row onFetchRow cannot hand out at once: one out of order, into another
// buffer, or with progress to report.
__attribute__((noinline)) int32_t
fetchRowFully(SaveContext &c, uint8_t *rowBuffer, int32_t rowIndex) {
  return rowStep(c, [&] {
    // Rows come from a stream: top to bottom, each once.
    if (rowIndex != c.rowsDone || rowBuffer != c.row.data())
      throw ToolError(c.path, ERR_BAD_DATA,
                      "the filter asked for row " + std::to_string(rowIndex) +
                          " where row " + std::to_string(c.rowsDone) +
                          " was due");
    readDue(c, rowBuffer);
  });
}

extern "C" int32_t XBM_CALL onFetchRow(BitmapDesc *source, BitmapDesc *,
                                       uint8_t *rowBuffer, int32_t rowIndex,
                                       int32_t, int32_t, int32_t, int32_t,
                                       void *) {
  SaveContext &c = saveContext(source);
  // The common case: the row that is due, into the prepared buffer, with no
  // progress line.
  if (rowIndex == c.rowsDone && rowBuffer == c.row.data() && !c.reports)
    return quietRowStep(c, [&] { readDue(c, rowBuffer); });
  return fetchRowFully(c, rowBuffer, rowIndex);
}

extern "C" int32_t XBM_CALL onReleaseRows(BitmapDesc *source,
                                          BitmapDesc **prepared, int32_t *,
                                          uint8_t **rowBuffer, void **colours) {
  SaveContext &c = saveContext(source);
  *prepared = nullptr;
  *rowBuffer = nullptr;
  *colours = nullptr;
  --c.prepared;
  return RESULT_OK;
}

} // namespace

void saveXbm(const XbmFilter &filter, RowSource &source,
             const std::string &name, const std::string &shownName,
             const RowProgress &progress) {
  SaveContext context;
  context.path = shownName;
  context.size = source.size();
  context.source = &source;
  context.progress = &progress;
  // The first row is read before the filter is called, into a buffer that
  // grows as its bytes arrive: a header claiming a huge row over a short
  // stream fails before a whole row is made.
  if (context.size.height > 0)
    source.readRowInto(context.row);
  else
    context.row.resize(rowBytes(context.size.width) + 1);
  context.firstRead = context.size.height > 0;
  context.reports = static_cast<bool>(progress);
  context.colours[XBM_COLOURS_INVERT_BYTE] = kOneIsSetBit;
  std::unique_ptr<HostBitmap> bitmap(new HostBitmap);
  initBitmap(*bitmap, context);

  alignas(8) unsigned char request[kSaveRequestSize] = {};
  SaveRequest *r = reinterpret_cast<SaveRequest *>(request);
  setSaveFileName(r, name.c_str());
  setSaveBitmap(r, descOf(*bitmap));
  setSaveBitsPerPixel(r, 1);
  setSavePrepareRows(r, &onPrepareRows);
  setSaveReleaseRows(r, &onReleaseRows);
  setSaveFetchRow(r, &onFetchRow);

  const int32_t result = filter.save(r);
  // The system's reason for a failed write or create, as the kernel's
  // call left it.
  const std::string reason = platform::lastErrorText();
  if (context.error)
    std::rethrow_exception(context.error);
  if (result == ERR_FILE_WRITE || result == ERR_FILE_OPEN)
    throw ToolError(shownName, result,
                    std::string(resultWords(result)) + " (" + reason + ")");
  if (result != RESULT_OK)
    throw ToolError(shownName, result);
  if (context.rowsDone != context.size.height)
    throw ToolError(shownName, ERR_FILE_WRITE,
                    "the filter saved " + std::to_string(context.rowsDone) +
                        " of " + std::to_string(context.size.height) + " rows");
  if (context.prepared != 0)
    throw ToolError(shownName, ERR_FAILURE,
                    "the filter did not release its rows");
}

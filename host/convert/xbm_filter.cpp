#include "host/convert/xbm_filter.h"

#include <string.h>

#include <exception>
#include <memory>
#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "host/convert/bitmapper.h"
#include "host/convert/errors.h"
#include "host/convert/kernel_stream.h"
#include "host/kernel/corvane_kernel.h"
#include "host/tool/platform.h"
#include "host/tool/workspace.h"

using namespace host_records;

#ifndef XBM_TOOL_FILTER_DIRS
#define XBM_TOOL_FILTER_DIRS "../lib"
#endif

namespace {

// XBM_TOOL_FILTER_DIRS: folders relative to the tool's own, separated by "|".

// The filter's save reads one byte of the colour record PrepareRows hands
// back: at or above XBM_COLOURS_INVERT_BELOW, pixel value 1 is written as a
// set bit (black, as the load reads it); below, every byte is inverted. The
// rest of the record is the host's and unused here.
constexpr size_t kColourRecordSize = 16;
static_assert(kColourRecordSize >= XBM_COLOURS_SIZE, "the colour record");
constexpr uint8_t kOneIsSetBit = 0xFF;

std::vector<std::string> candidatePaths() {
  std::vector<std::string> paths;
  const std::string fromEnvironment = platform::environment("XBM_FILTER");
  if (!fromEnvironment.empty()) {
    paths.push_back(fromEnvironment);
    return paths;
  }
  const std::string folder = platform::executableFolder();
  const std::string name = platform::sharedLibraryName("xbmfilter");
  const std::string dirs = XBM_TOOL_FILTER_DIRS;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t stop = dirs.find('|', start);
    if (stop == std::string::npos)
      stop = dirs.size();
    const std::string dir = dirs.substr(start, stop - start);
    if (!dir.empty())
      paths.push_back(folder + platform::pathSeparator() + dir +
                      platform::pathSeparator() + name);
    start = stop + 1;
  }
  return paths;
}

XbmFilter loadFilter() {
  std::string reasons;
  for (const std::string &path : candidatePaths()) {
    if (!platform::fileExists(path)) {
      reasons += "\n  " + path + ": not found";
      continue;
    }
    std::string error;
    const platform::Library library = platform::loadLibrary(path, error);
    if (library.handle == nullptr) {
      reasons += "\n  " + path + ": " + error;
      continue;
    }
    XbmFilter filter;
    filter.path = path;
    filter.info = reinterpret_cast<InfoFunction>(
        platform::findSymbol(library, "fltInfo", XBM_ORDINAL_FLT_INFO));
    filter.load = reinterpret_cast<LoadFunction>(
        platform::findSymbol(library, "fltLoad", XBM_ORDINAL_FLT_LOAD));
    filter.save = reinterpret_cast<SaveFunction>(
        platform::findSymbol(library, "fltSave", XBM_ORDINAL_FLT_SAVE));
    if (filter.info == nullptr || filter.load == nullptr ||
        filter.save == nullptr) {
      reasons += "\n  " + path + ": lacks fltInfo, fltLoad or fltSave";
      continue;
    }
    return filter;
  }
  throw ToolError(platform::sharedLibraryName("xbmfilter"), ERR_FILE_OPEN,
                  "cannot load the XBM filter (set XBM_FILTER to its path)" +
                      reasons);
}

// The host's bitmap: the record the filter and the kernel see, followed by
// the tool's own state. The record comes first, so the BitmapDesc pointer a
// callback receives leads back to the whole object.
struct RowContext;
struct HostBitmap {
  alignas(8) unsigned char record[CORVANE_BITMAP_RECORD_SIZE];
  RowContext *context;
};

HostBitmap *hostBitmap(const BitmapDesc *desc) {
  return reinterpret_cast<HostBitmap *>(
      const_cast<void *>(static_cast<const void *>(desc)));
}
BitmapDesc *descOf(HostBitmap &bitmap) {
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

// A load: the filter pushes rows through onLoadRow into the sink.
struct LoadContext : RowContext {
  RowSink *sink = nullptr;
  bool paletteChecked = false;
  bool invertAsked = false; // the tool's --invert
  bool invert = false;      // rows are flipped on their way to the sink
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

// A save: the filter pulls rows from the source through onFetchRow.
struct SaveContext : RowContext {
  RowSource *source = nullptr;
  unsigned char colours[kColourRecordSize] = {};
  int32_t prepared = 0;   // PrepareRows calls not yet released
  bool firstRead = false; // row 0 is in the buffer already
  bool reports = false;   // there is a progress line to keep up
};

// Each callback knows which of the two its bitmap carries.
LoadContext &loadContext(const BitmapDesc *desc) {
  return static_cast<LoadContext &>(*hostBitmap(desc)->context);
}
SaveContext &saveContext(const BitmapDesc *desc) {
  return static_cast<SaveContext &>(*hostBitmap(desc)->context);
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

void initBitmap(HostBitmap &bitmap, RowContext &context) {
  memset(bitmap.record, 0, sizeof bitmap.record);
  bitmap.context = &context;
  BitmapDesc *desc = descOf(bitmap);
  setBitmapWidth(desc, context.size.width);
  setBitmapHeight(desc, context.size.height);
  setBitmapOrientation(desc, 1); // row 0 is the top row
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

// Runs one row's work for a callback: counts the row and reports progress on
// success; keeps any exception for the tool (none may cross the filter) and
// answers with a failure code, which stops the filter.
template <typename Work> int32_t rowStep(RowContext &c, Work &&work) {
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
template <typename Work> int32_t quietRowStep(RowContext &c, Work &&work) {
  try {
    work();
  } catch (...) {
    c.error = std::current_exception();
    return ERR_FAILURE;
  }
  ++c.rowsDone;
  return RESULT_OK;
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
      c.invert = oneIsLighter(desc) != c.invertAsked;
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

const XbmFilter &XbmFilter::get() {
  static const XbmFilter filter = loadFilter();
  return filter;
}

int32_t queryXbm(const XbmFilter &filter, const std::string &path,
                 XbmInfo &info) {
  KernelHandle file(path, KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  if (!file.ok())
    throw ToolError(path, ERR_FILE_OPEN,
                    "cannot open the file (" + platform::lastErrorText() + ")");
  alignas(8) unsigned char request[kInfoRequestSize] = {};
  alignas(8) unsigned char record[kFileInfoSize] = {};
  InfoRequest *r = reinterpret_cast<InfoRequest *>(request);
  FileInfo *f = reinterpret_cast<FileInfo *>(record);
  setInfoFileHandle(r, file.get());
  setInfoFileInfo(r, f);
  const int32_t result = filter.info(r);
  if (result == RESULT_OK) {
    info.format = fileInfoFormat(f);
    info.width = fileInfoWidth(f);
    info.height = fileInfoHeight(f);
    info.bitsPerPixel = fileInfoBitsPerPixel(f);
    info.imageSize = fileInfoImageSize(f);
    info.fileBytes = platform::regularFileSize(file.get());
  }
  return result;
}

XbmSource::XbmSource(const XbmFilter &filter, const std::string &path,
                     const std::string &shown, bool invert,
                     const platform::Folder *inside)
    : filter_(filter), path_(path), shown_(shown.empty() ? path : shown),
      inside_(inside), invert_(invert) {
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
  context.invertAsked = invert_;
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

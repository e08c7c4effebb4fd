// fltSave with a fuzzed image, then the saved file read back.
//
// The input gives the prepared bitmap's width and height, the source's and
// the prepared bitmap's orientation codes, the colour byte and the file
// name; the bytes after them fill the rows. The host records every row the
// save fetched. A negative size must be refused before any row or file;
// any other save must succeed (this host never fails) and fetch exactly the
// rows of the file order; the file, read back through fltInfo and fltLoad,
// must give the image's size and the fetched rows in file order, inverted
// where the colour byte asks for it.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "fuzz/fuzz_kernel.h"
#include "tests/support/raw_records.h"

namespace {

// Sizes kept small enough for many runs a second; negative ones included.
constexpr int32_t kMaxWidth = 300, kMinWidth = -12;
constexpr int32_t kMaxHeight = 24, kMinHeight = -2;
constexpr size_t kMaxName = 300;

struct Image {
  raw::BitmapBytes source;
  raw::BitmapBytes prepared;
  unsigned char colours[16];
  int32_t rowBytes = 0;
  int32_t storedRows = 0;
  std::vector<std::vector<uint8_t>> rows; // rows of the prepared bitmap
  std::vector<uint8_t> rowBuffer;
  std::vector<int32_t> fetched;
  int releases = 0;
};

Image *gImage = nullptr;

constexpr int32_t kValue16 = 0x16, kValue20 = 0x20, kValue24 = 0x24;

int32_t XBM_CALL prepareRows(BitmapDesc *source, BitmapDesc **prepared,
                             int32_t one, int32_t *value16, uint8_t **rowBuffer,
                             int32_t one2, int32_t value20, int32_t value24,
                             void **colours) {
  Image &im = *gImage;
  FUZZ_CHECK(reinterpret_cast<unsigned char *>(source) == im.source.bytes);
  FUZZ_CHECK(one == 1 && one2 == 1 && *value16 == kValue16 &&
             value20 == kValue20 && value24 == kValue24);
  *prepared = reinterpret_cast<BitmapDesc *>(im.prepared.bytes);
  *rowBuffer = im.rowBuffer.data();
  *colours = im.colours;
  *value16 = kValue16 + 1;
  return RESULT_OK;
}

int32_t XBM_CALL fetchRow(BitmapDesc *source, BitmapDesc *prepared,
                          uint8_t *rowBuffer, int32_t rowIndex, int32_t one,
                          int32_t value16, int32_t, int32_t, void *colours) {
  Image &im = *gImage;
  FUZZ_CHECK(reinterpret_cast<unsigned char *>(source) == im.source.bytes &&
             reinterpret_cast<unsigned char *>(prepared) == im.prepared.bytes &&
             colours == im.colours && one == 1 && value16 == kValue16 + 1);
  FUZZ_CHECK(rowIndex >= 0 && rowIndex < im.storedRows, rowIndex,
             im.storedRows);
  if (im.rowBytes > 0)
    memcpy(rowBuffer, im.rows[size_t(rowIndex)].data(), size_t(im.rowBytes));
  im.fetched.push_back(rowIndex);
  return RESULT_OK;
}

int32_t XBM_CALL releaseRows(BitmapDesc *, BitmapDesc **, int32_t *, uint8_t **,
                             void **) {
  ++gImage->releases;
  return RESULT_OK;
}

struct Reader {
  const uint8_t *p, *end;
  uint8_t byte() { return p < end ? *p++ : 0; }
  int32_t inRange(int32_t lo, int32_t hi) {
    const uint32_t v = uint32_t(byte()) | uint32_t(byte()) << 8;
    return lo + int32_t(v % uint32_t(hi - lo + 1));
  }
};

// The rows a load of the saved file delivers.
std::vector<std::vector<uint8_t>> *gLoaded = nullptr;
int32_t gLoadedRowBytes = 0;

int32_t XBM_CALL onRow(int32_t, BitmapDesc *, const uint8_t *row, int32_t,
                       int32_t rowIndex, int32_t, int32_t) {
  FUZZ_CHECK(size_t(rowIndex) == gLoaded->size(), rowIndex);
  gLoaded->emplace_back(row, row + gLoadedRowBytes);
  return RESULT_OK;
}

// Reads the saved file back: fltInfo's result and size, fltLoad's result
// and rows, into a bitmap of the saved size.
int32_t readBack(const std::string &name, int32_t *width, int32_t *height,
                 std::vector<std::vector<uint8_t>> *rows) {
  const int32_t handle = fuzz_kernel::hostOpen(name);
  FUZZ_CHECK(handle >= 0);
  raw::InfoRequestBytes request;
  raw::FileInfoBytes info;
  request.put<int32_t>(raw::kInfoHandle, handle);
  request.put<void *>(raw::kInfoFileInfo, info.bytes);
  const int32_t result =
      fltInfo(reinterpret_cast<InfoRequest *>(request.bytes));
  fuzz_kernel::hostClose(handle);
  fuzz_kernel::expectClean("fltInfo of the saved file");
  if (result != RESULT_OK)
    return result;
  *width = info.get<int32_t>(raw::kFileInfoWidth);
  *height = info.get<int32_t>(raw::kFileInfoHeight);

  raw::BitmapBytes bitmap;
  bitmap.put<int32_t>(raw::kBitmapWidth, *width);
  bitmap.put<int32_t>(raw::kBitmapHeight, *height);
  raw::LoadRequestBytes load;
  load.put<const char *>(raw::kLoadFileName, name.c_str());
  load.put<void *>(raw::kLoadBitmap, bitmap.bytes);
  load.put<RowCallback>(raw::kLoadRowCallback, onRow);
  gLoaded = rows;
  gLoadedRowBytes = (*width + 7) / 8;
  const int32_t loaded = fltLoad(reinterpret_cast<LoadRequest *>(load.bytes));
  fuzz_kernel::expectClean("fltLoad of the saved file");
  return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_kernel::reset();
  Reader in{data, data + size};
  Image im;
  gImage = &im;
  const int32_t width = in.inRange(kMinWidth, kMaxWidth);
  const int32_t height = in.inRange(kMinHeight, kMaxHeight);
  const int32_t sourceCode = in.byte() % 10;
  const int32_t preparedCode = in.byte() % 10;
  const uint8_t colour = in.byte();
  std::string name;
  const size_t nameLength = in.byte() % (kMaxName + 1);
  while (name.size() < nameLength && in.p < in.end && *in.p != 0)
    name.push_back(char(in.byte()));
  if (name.empty())
    name = "x";

  memset(im.colours, 0x33, sizeof im.colours);
  im.colours[10] = colour;
  for (raw::BitmapBytes *b : {&im.source, &im.prepared}) {
    b->put<int32_t>(raw::kBitmapWidth, width);
    b->put<int32_t>(raw::kBitmapHeight, height);
  }
  im.source.put<int32_t>(raw::kBitmapOrientation, sourceCode);
  im.prepared.put<int32_t>(raw::kBitmapOrientation, preparedCode);
  const bool transposed = preparedCode >= 5 && preparedCode <= 8;
  im.storedRows = transposed ? width : height;
  im.rowBytes = width < 0 ? 0 : (width + 7) / 8;
  if (im.storedRows > 0) {
    // Transposed images of the widest kind would make thousands of rows.
    if (int64_t(im.storedRows) * im.rowBytes > 2048)
      return 0;
    im.rows.resize(size_t(im.storedRows));
    for (auto &row : im.rows) {
      row.resize(size_t(im.rowBytes));
      for (auto &b : row)
        b = in.byte() ^ uint8_t(row.size() * 31 + size_t(&b - row.data()));
    }
  }
  // Exactly the row's bytes, so that a write past them shows; one byte for
  // rows of none.
  im.rowBuffer.resize(im.rowBytes > 0 ? size_t(im.rowBytes) : 1);

  raw::SaveRequestBytes request;
  request.put<const char *>(raw::kSaveFileName, name.c_str());
  request.put<void *>(raw::kSaveBitmap, im.source.bytes);
  request.put<int32_t>(raw::kSaveBitsPerPixel, 1);
  request.put<int32_t>(raw::kSaveValue16, kValue16);
  request.put<int32_t>(raw::kSaveValue20, kValue20);
  request.put<int32_t>(raw::kSaveValue24, kValue24);
  request.put<PrepareRows>(raw::kSavePrepareRows, prepareRows);
  request.put<ReleaseRows>(raw::kSaveReleaseRows, releaseRows);
  request.put<FetchRow>(raw::kSaveFetchRow, fetchRow);
  const int32_t saved = fltSave(reinterpret_cast<SaveRequest *>(request.bytes));
  fuzz_kernel::expectClean("fltSave");
  FUZZ_CHECK(im.releases == 1, im.releases);
  FUZZ_CHECK(request.get<int32_t>(raw::kSaveValue16) == kValue16 + 1);
  // A negative size reads as no image: it is refused before the file is
  // made or a row fetched.
  if (width < 0 || height < 0) {
    FUZZ_CHECK(saved == ERR_INVALID_FORMAT, saved);
    FUZZ_CHECK(im.fetched.empty() && !fuzz_kernel::hasFile(name));
    return 0;
  }
  FUZZ_CHECK(saved == RESULT_OK, saved);

  // The rows fetched: the file order, from the source's orientation code.
  std::vector<int32_t> order;
  for (int32_t i = 0; i < im.storedRows; ++i)
    order.push_back(sourceCode == 1 ? i : im.storedRows - 1 - i);
  FUZZ_CHECK(im.fetched == order, int64_t(im.fetched.size()),
             int64_t(order.size()));

  // Read back. A zero size reads as no XBM image at all (ERR_BAD_DATA when a
  // 0-wide image's closing text makes the array line longer than a line and
  // it holds no comma).
  int32_t readWidth = 0, readHeight = 0;
  std::vector<std::vector<uint8_t>> loaded;
  const int32_t back = readBack(name, &readWidth, &readHeight, &loaded);
  if (width <= 0 || height <= 0) {
    FUZZ_CHECK(back == ERR_INVALID_FORMAT || back == ERR_BAD_DATA, back);
    return 0;
  }
  FUZZ_CHECK(readWidth == width && readHeight == height, readWidth, readHeight);
  // The load asks for the header's height in rows; the file holds the
  // stored rows.
  const int32_t expectedRows = height < im.storedRows ? height : im.storedRows;
  FUZZ_CHECK(back == (height <= im.storedRows ? RESULT_OK : ERR_BAD_DATA), back,
             expectedRows);
  FUZZ_CHECK(loaded.size() == size_t(expectedRows), int64_t(loaded.size()),
             expectedRows);
  const uint8_t mask = colour < 0x7F ? 0xFF : 0x00;
  for (size_t k = 0; k < loaded.size(); ++k) {
    std::vector<uint8_t> want = im.rows[size_t(order[k])];
    for (auto &b : want)
      b ^= mask;
    FUZZ_CHECK(loaded[k] == want, int64_t(k), order[k]);
  }
  return 0;
}

// The save tests' host: see save_host.h.
#include "tests/api/save_host.h"

#include <stdio.h>
#include <string.h>

// Plays the program that calls fltSave, so that a save runs against known image data and has its
// arguments checked. SaveTest points gSaveHost at its own host, fillRequest puts that host's
// values and the three callbacks into the request, and fltSave calls them back. The callbacks find
// the host through gSaveHost, note what they were passed and return what the host's switches ask
// for. Mismatches gather in problems, which TearDown turns into a test failure. The two text
// builders at the end give the tests the file content to compare with.
SaveHost *gSaveHost = nullptr;

namespace {

// Only notes the mismatch and lets the callback run on; where an argument cannot be used at all,
// the callback itself returns early.
void check(bool ok, const char *what) {
  if (!ok)
    gSaveHost->problems.push_back(what);
}

} // namespace

// Codes 5 to 8 make the width the number of rows, while the row length comes from the width in
// either case: 32 x 536870911 with code 5 needs just 32 rows of 4 bytes. Tests that want other
// pixels replace rows afterwards.
void SaveHost::setImage(int32_t width, int32_t height,
                        int32_t sourceOrientation,
                        int32_t preparedOrientation) {
  for (raw::BitmapBytes *b : {&source, &prepared}) {
    b->put<int32_t>(raw::kBitmapWidth, width);
    b->put<int32_t>(raw::kBitmapHeight, height);
  }
  source.put<int32_t>(raw::kBitmapOrientation, sourceOrientation);
  prepared.put<int32_t>(raw::kBitmapOrientation, preparedOrientation);
  const bool transposed = preparedOrientation >= 5 && preparedOrientation <= 8;
  const int32_t count = transposed ? width : height;
  // The cast comes before the addition, so a width near the int32_t maximum does not overflow.
  // Width 9 gives (9 + 7) / 8 = 2 bytes; zero or less gives empty rows.
  const size_t bytes = width > 0 ? (static_cast<size_t>(width) + 7) / 8 : 0;
  rows.assign(count > 0 ? static_cast<size_t>(count) : 0,
              std::vector<uint8_t>(bytes, 0));
  // A little slack after the row, filled, so that reading past the row
  // shows as wrong bytes rather than as a crash.
  rowBuffer.assign(bytes + 16, 0xEE);
  // With byte 10 at 0xFF the text is not inverted, so tests can expect mask 0 unless they change
  // it.
  memset(colours, 0xFF, sizeof colours);
}

extern "C" {

int32_t XBM_CALL testPrepareRows(BitmapDesc *source, BitmapDesc **prepared,
                                 int32_t one, int32_t *value16,
                                 uint8_t **rowBuffer, int32_t one2,
                                 int32_t value20, int32_t value24,
                                 void **colours) {
  SaveHost &h = *gSaveHost;
  ++h.prepareCalls;
  h.openFilesAtPrepare = tkOpenHandles();
  check(source == reinterpret_cast<BitmapDesc *>(h.source.bytes),
        "prepare: source");
  check(one == 1 && one2 == 1, "prepare: constants");
  check(value20 == h.value20 && value24 == h.value24, "prepare: values");
  check(prepared != nullptr && rowBuffer != nullptr && colours != nullptr &&
            value16 != nullptr,
        "prepare: addresses");
  if (prepared == nullptr || rowBuffer == nullptr || colours == nullptr ||
      value16 == nullptr)
    return ERR_FAILURE;
  // The filter must clear its pointers before the call; otherwise one the host leaves unset could
  // not be told from a real one.
  check(*prepared == nullptr && *rowBuffer == nullptr && *colours == nullptr,
        "prepare: pointers not null on entry");
  check(*value16 == h.value16In, "prepare: value16 in");
  *value16 = h.value16FromPrepare;
  if (!h.nullPrepared)
    *prepared = reinterpret_cast<BitmapDesc *>(h.prepared.bytes);
  if (!h.nullRowBuffer)
    *rowBuffer = h.rowBuffer.data();
  if (!h.nullColours)
    *colours = h.colours;
  // Even a failing result comes after the outputs are set, so testReleaseRows can check for the
  // same values in both cases.
  return h.prepareResult;
}

int32_t XBM_CALL testFetchRow(BitmapDesc *source, BitmapDesc *prepared,
                              uint8_t *rowBuffer, int32_t rowIndex, int32_t one,
                              int32_t value16, int32_t value20, int32_t value24,
                              void *colours) {
  SaveHost &h = *gSaveHost;
  // Taken before the push, so it is the zero-based number of this call. A failing fetch is
  // therefore still listed: failFetchAt = 1 on a top-down image leaves 0 and 1 in fetched.
  const int call = static_cast<int>(h.fetched.size());
  h.fetched.push_back(rowIndex);
  check(source == reinterpret_cast<BitmapDesc *>(h.source.bytes),
        "fetch: source");
  check(prepared == reinterpret_cast<BitmapDesc *>(h.prepared.bytes),
        "fetch: prepared");
  check(rowBuffer == h.rowBuffer.data(), "fetch: row buffer");
  check(colours == h.colours, "fetch: colours");
  check(one == 1, "fetch: constant");
  check(value16 == h.value16FromPrepare, "fetch: value16");
  check(value20 == h.value20 && value24 == h.value24, "fetch: values");
  if (call == h.failFetchAt)
    return h.fetchFailure;
  if (rowIndex < 0 || rowIndex >= h.storedRows()) {
    check(false, "fetch: row index out of range");
    return ERR_FAILURE;
  }
  const std::vector<uint8_t> &row = h.rows[static_cast<size_t>(rowIndex)];
  if (!row.empty()) // a 0-wide row has no bytes, and no data pointer
    memcpy(rowBuffer, row.data(), row.size());
  return RESULT_OK;
}

int32_t XBM_CALL testReleaseRows(BitmapDesc *source, BitmapDesc **prepared,
                                 int32_t *value16, uint8_t **rowBuffer,
                                 void **colours) {
  SaveHost &h = *gSaveHost;
  ++h.releaseCalls;
  // Both counts are taken on entry, which lets a test prove that the file was closed before the
  // release and not after it.
  h.openFilesAtRelease = tkOpenHandles();
  h.closesAtRelease = tkCallCount(TK_FILE_CLOSE);
  check(source == reinterpret_cast<BitmapDesc *>(h.source.bytes),
        "release: source");
  if (prepared == nullptr || value16 == nullptr || rowBuffer == nullptr ||
      colours == nullptr) {
    check(false, "release: addresses");
    return ERR_FAILURE;
  }
  // Release must receive just what prepare left behind, including a null where the host withheld a
  // pointer.
  check(*prepared == (h.nullPrepared
                          ? nullptr
                          : reinterpret_cast<BitmapDesc *>(h.prepared.bytes)),
        "release: prepared");
  check(*rowBuffer == (h.nullRowBuffer ? nullptr : h.rowBuffer.data()),
        "release: row buffer");
  check(*colours == (h.nullColours ? nullptr : h.colours), "release: colours");
  // The value stored next differs from prepare's, so a test that still finds prepare's value in
  // the request knows that release was not given the request's own field.
  check(*value16 == h.value16FromPrepare, "release: value16");
  *value16 = h.value16FromRelease;
  return RESULT_OK;
}

} // extern "C"

void SaveTest::SetUp() {
  KernelTest::SetUp();
  gSaveHost = &host;
}

void SaveTest::TearDown() {
  EXPECT_TRUE(host.problems.empty())
      << "first problem: " << (host.problems.empty() ? "" : host.problems[0]);
  gSaveHost = nullptr;
  KernelTest::TearDown();
}

// The request points into host and fileName, so it must be filled again after either changes.
// Refilling also puts back value16In, which an earlier save may have replaced.
void SaveTest::fillRequest(int32_t bitsPerPixel) {
  request.put<const char *>(raw::kSaveFileName, fileName.c_str());
  request.put<void *>(raw::kSaveBitmap, host.source.bytes);
  request.put<int32_t>(raw::kSaveBitsPerPixel, bitsPerPixel);
  request.put<int32_t>(raw::kSaveValue16, host.value16In);
  request.put<int32_t>(raw::kSaveValue20, host.value20);
  request.put<int32_t>(raw::kSaveValue24, host.value24);
  request.put(raw::kSavePrepareRows, &testPrepareRows);
  request.put(raw::kSaveReleaseRows, &testReleaseRows);
  request.put(raw::kSaveFetchRow, &testFetchRow);
}

std::vector<int64_t> SaveTest::writeCounts() {
  std::vector<int64_t> out;
  for (const TkCall &c : calls())
    if (c.service == TK_FILE_WRITE)
      out.push_back(c.c);
  return out;
}

namespace {

// Bit k moves to bit 7 - k, so 0x01 becomes 0x80.
uint8_t reversed(uint8_t b) {
  uint8_t r = 0;
  for (int k = 0; k < 8; ++k)
    if (b & (1u << k))
      r = static_cast<uint8_t>(r | (0x80u >> k));
  return r;
}

} // namespace

std::string expectedRowsText(const std::vector<std::vector<uint8_t>> &rows,
                             uint8_t mask) {
  std::string text;
  for (const std::vector<uint8_t> &row : rows) {
    text += '\n';
    for (uint8_t b : row) {
      char token[16];
      snprintf(token, sizeof token, " 0x%02x ,",
               static_cast<unsigned>(reversed(b) ^ mask));
      text += token;
    }
  }
  // The last character is the final comma, or the line end if the last row has no bytes: three
  // empty rows give two line ends and then the closing text. Without rows there is no closing
  // text.
  if (!text.empty()) {
    text.pop_back();
    text += "}; \n";
  }
  return text;
}

std::string expectedHeaderText(const std::string &identifier, int32_t width,
                               int32_t height) {
  return "#define " + identifier + "_width " + std::to_string(width) +
         " \n#define " + identifier + "_height " + std::to_string(height) +
         " \nstatic unsigned char " + identifier + "_bits[] = { ";
}

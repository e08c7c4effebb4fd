// Images saved with fltSave read back with fltInfo and fltLoad unchanged.
#include <random>
#include <string>
#include <vector>

#include "tests/api/save_host.h"

namespace {

// Rows delivered by the load, by index.
std::vector<std::vector<uint8_t>> *gLoadedRows = nullptr;
// Bytes collectRow copies from each row. readBack sets it together with gLoadedRows before it
// calls fltLoad, because the callback finds its target through these globals and not through its
// arguments.
int32_t gLoadRowBytes = 0;

// Accepts rows only in order from 0: with two rows stored, index 2 is taken, while a repeated 1 or
// a skipped-to 3 returns ERR_FAILURE. The bytes are copied, so the stored rows do not depend on
// the filter's buffer after the call.
extern "C" int32_t XBM_CALL collectRow(int32_t, BitmapDesc *,
                                       const uint8_t *row, int32_t,
                                       int32_t rowIndex, int32_t, int32_t) {
  if (rowIndex < 0 || static_cast<size_t>(rowIndex) != gLoadedRows->size())
    return ERR_FAILURE;
  gLoadedRows->emplace_back(row, row + gLoadRowBytes);
  return RESULT_OK;
}

class RoundTripTest : public SaveTest {
protected:
  // The fixed seed gives the same images on each run. The fixture is built anew for each test, but
  // within one test the sequence runs on from image to image.
  std::mt19937 random{20240607};

  // A prepared image of random pixels; the bits past the width are clear.
  void randomImage(int32_t width, int32_t height) {
    host.setImage(width, height);
    // Pixels fill a byte from the high bit down. Width 19 leaves 3 pixels in the last byte: 0xFF
    // << 5, cut to 8 bits, is 0xE0. The rows are later compared as whole bytes, so the unused bits
    // need a known value.
    const uint8_t lastMask =
        width % 8 == 0 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - width % 8));
    for (auto &row : host.rows) {
      for (uint8_t &b : row)
        b = static_cast<uint8_t>(random());
      // Calling back() on an empty vector is undefined.
      if (!row.empty())
        row.back() &= lastMask;
    }
  }

  // Reads the saved file back: the size fltInfo reports, then the rows
  // fltLoad delivers into a bitmap of that size.
  int32_t readBack(int32_t *width, int32_t *height,
                   std::vector<std::vector<uint8_t>> *rows) {
    raw::FileInfoBytes info;
    raw::InfoRequestBytes query;
    // fltInfo works on a handle that the caller opens and closes, while fltLoad below is given the
    // file name. If the open or fltInfo fails, the three outputs are left as they were.
    const int32_t handle = tkHostOpen(fileName.c_str());
    if (handle < 0)
      return ERR_FILE_OPEN;
    query.put<int32_t>(raw::kInfoHandle, handle);
    query.put<void *>(raw::kInfoFileInfo, info.bytes);
    const int32_t found = fltInfo(reinterpret_cast<InfoRequest *>(query.bytes));
    // Closed before the result is looked at, so a failed query leaves no open handle.
    tkHostClose(handle);
    if (found != RESULT_OK)
      return found;
    *width = info.get<int32_t>(raw::kFileInfoWidth);
    *height = info.get<int32_t>(raw::kFileInfoHeight);

    raw::BitmapBytes bitmap;
    bitmap.put<int32_t>(raw::kBitmapWidth, *width);
    bitmap.put<int32_t>(raw::kBitmapHeight, *height);
    raw::LoadRequestBytes load;
    load.put<const char *>(raw::kLoadFileName, fileName.c_str());
    load.put<void *>(raw::kLoadBitmap, bitmap.bytes);
    load.put(raw::kLoadRowCallback, &collectRow);
    load.put<int32_t>(raw::kLoadPassThrough, 0);
    load.put<int32_t>(raw::kLoadUserValue, 0);
    // collectRow takes the vector's size as the next expected index, so leftover rows would make
    // it refuse row 0.
    rows->clear();
    gLoadedRows = rows;
    gLoadRowBytes = (*width + 7) / 8;
    const int32_t result = fltLoad(reinterpret_cast<LoadRequest *>(load.bytes));
    // The vector belongs to the caller, so the global must not keep pointing at it.
    gLoadedRows = nullptr;
    return result;
  }

  // Saves the host's image, reads it back and compares.
  void roundTrip(int32_t width, int32_t height) {
    SCOPED_TRACE(testing::Message()
                 << width << " x " << height << " as " << fileName);
    // A failed ASSERT leaves only roundTrip, not the test that called it.
    ASSERT_EQ(save(), RESULT_OK);
    int32_t w = 0, h = 0;
    std::vector<std::vector<uint8_t>> rows;
    ASSERT_EQ(readBack(&w, &h, &rows), RESULT_OK);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    // Compared inside EXPECT_TRUE so that a mismatch prints this short text and not the full
    // contents of both images.
    EXPECT_TRUE(rows == host.rows) << "rows differ";
  }
};

TEST_F(RoundTripTest, SmallImagesOfEveryWidthReadBackIdentical) {
  // Widths 1 to 70 meet each remainder of 8 several times, with rows of 1 to 9 bytes.
  for (int32_t width = 1; width <= 70; ++width)
    for (int32_t height = 1; height <= 5; ++height) {
      tkReset();
      newHost();
      randomImage(width, height);
      roundTrip(width, height);
      // Stops at the first bad image, as roundTrip cannot end this loop itself.
      if (HasFailure())
        return;
    }
}

TEST_F(RoundTripTest, LargeAndTallImagesReadBackIdentical) {
  // In bytes per row: 146, 147, 292 with 3 unused bits, 512, 1250, 2 and 1.
  const struct {
    int32_t width, height;
  } sizes[] = {{146 * 8, 3}, {147 * 8, 2}, {292 * 8 - 3, 2},
               {4096, 4},    {10000, 2},   {9, 3000},
               {1, 1}};
  for (const auto &s : sizes) {
    tkReset();
    newHost();
    randomImage(s.width, s.height);
    roundTrip(s.width, s.height);
  }
}

TEST_F(RoundTripTest, AllSetAndAllClearRowsReadBackUnderInversion) {
  host.setImage(24, 2);
  // roundTrip would fail here, since loading does not undo the inversion: 0xff is saved as 0x00
  // and comes back as 0x00.
  host.rows = {{0xff, 0xff, 0xff}, {0x00, 0x00, 0x00}};
  host.colours[10] = 0x00; // inverted: the file holds the opposite bits
  ASSERT_EQ(save(), RESULT_OK);
  int32_t w = 0, h = 0;
  std::vector<std::vector<uint8_t>> rows;
  ASSERT_EQ(readBack(&w, &h, &rows), RESULT_OK);
  EXPECT_EQ(rows, (std::vector<std::vector<uint8_t>>{{0x00, 0x00, 0x00},
                                                     {0xff, 0xff, 0xff}}));
}

TEST_F(RoundTripTest, ImagesWithoutRowsSaveButDoNotReadBack) {
  // The reader refuses a zero height or width: there is nothing to load.
  host.setImage(16, 0);
  ASSERT_EQ(save(), RESULT_OK);
  int32_t w = 0, h = 0;
  std::vector<std::vector<uint8_t>> rows;
  EXPECT_EQ(readBack(&w, &h, &rows), ERR_INVALID_FORMAT);
}

TEST_F(RoundTripTest, EveryIdentifierTheSaveWritesReadsBack) {
  // An XBM file is C source text, so these names include pieces of its own syntax, such as
  // #define, braces and _bits, besides blanks, control characters and non-ASCII bytes.
  std::vector<std::string> names = {"C:\\img\\a.b c.xbm",
                                    "pic.xbm",
                                    "dir/pic.xbm",
                                    "C:\\out\\two words.xbm",
                                    "tab\there.xbm",
                                    "caf\xc3\xa9.xbm",
                                    "ctl\x01\x1f\x7f.xbm",
                                    "x#define y.xbm",
                                    "#define",
                                    "short{char}.xbm",
                                    "a_bits_x.xbm",
                                    "C:\\dir\\"}; // an empty identifier
  for (size_t length : {1u, 219u, 220u, 221u, 259u, 300u})
    names.push_back("C:\\long\\" + std::string(length, 'n'));
  for (const std::string &name : names) {
    tkReset();
    newHost();
    fileName = name;
    randomImage(19, 3);
    roundTrip(19, 3);
  }
}

} // namespace

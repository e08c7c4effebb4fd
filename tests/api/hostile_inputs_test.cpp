// A catalogue of hostile inputs: every entry goes through fltInfo (the
// host's open file) and fltLoad (a bitmap of the size the query reported,
// capped as a host would cap it, or 16 x 2 when the query gave none), and
// must give its code through each, leave nothing allocated or open, and
// deliver no row but in order. The big ones are also checked for work
// linear in their size: the bytes read and the kernel calls made for ten
// times the input stay within ten times (and a little) those for the input.
//
// The name of a directory or of a missing file is the kernel's matter: with
// the test kernel a missing file fails to open (ERR_FILE_OPEN), and a query
// on a handle the host could not open fails its first seek (ERR_FILE_SEEK).
// The POSIX stand-in kernel opens a directory and fails its first read
// (ERR_FILE_READ); a Windows kernel refuses to open it (ERR_FILE_OPEN).
// tests/stress/stand_in_names_test.cpp runs both names on the stand-in.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "tests/support/raw_records.h"

namespace {

std::string header(const std::string &width, const std::string &height,
                   const std::string &type = "unsigned char") {
  return "#define t_width " + width + "\n#define t_height " + height +
         "\nstatic " + type + " t_bits[] = {";
}

// 16 x 2 with the given width and height texts and data.
std::string xbm(const std::string &width, const std::string &height,
                const std::string &data = " 0x01, 0x80, 0xff, 0x00 };\n") {
  return header(width, height) + data;
}

const std::string kGood = xbm("16", "2");

std::string repeat(const std::string &piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

// The big inputs, by a scale (1 for the catalogue, 10 for the linearity
// check).
std::string longLineWithoutComma(size_t scale) {
  return header("16", "2") + "\n" + std::string(scale << 20, '1') + "\n";
}
std::string longLineOfCommas(size_t scale) {
  return header("16", "2") + "\n" + std::string(scale << 20, ',') +
         " 0x01, 0x80, 0xff, 0x00 };\n";
}
std::string emptyElements(size_t scale) {
  return header("16", "2") + repeat(" ,", scale * 100000) +
         " 0x01, 0x80, 0xff, 0x00 };\n";
}
std::string longHeaderLine(size_t scale) {
  return repeat("/* comment, */", scale * 70000) + "\n" + kGood;
}
std::string manyDefines(size_t scale) {
  return repeat("#define t_width 16\n", scale * 50000) + kGood;
}

// A 0-wide image saved with the longest identifier: the closing text takes
// the place of the array line's end, which makes that line longer than a
// line buffer and leaves it without a comma (found by fuzz_save).
std::string zeroWideLongIdentifier() {
  const std::string id(219, 'i');
  return "#define " + id + "_width 0 \n#define " + id +
         "_height 1 \nstatic unsigned char " + id + "_bits[] = { }; \n";
}

struct Case {
  const char *name;
  std::function<std::string()> text;
  int32_t info; // fltInfo's result
  int32_t load; // fltLoad's result
  int32_t rows; // rows delivered by the load
};

const std::vector<Case> &catalogue() {
  using S = std::string;
  static const std::vector<Case> cases = {
      {"empty file", [] { return S(); }, ERR_BAD_DATA, ERR_BAD_DATA, 0},
      {"defines only",
       [] { return S("#define t_width 16\n#define t_height 2\n"); },
       ERR_BAD_DATA, ERR_BAD_DATA, 0},
      {"blank lines only", [] { return S("\n\r\n \t \r\r\n"); }, ERR_BAD_DATA,
       ERR_BAD_DATA, 0},
      {"width 0", [] { return xbm("0", "2"); }, ERR_INVALID_FORMAT,
       ERR_INVALID_FORMAT, 0},
      {"height 0", [] { return xbm("16", "0"); }, ERR_INVALID_FORMAT,
       ERR_INVALID_FORMAT, 0},
      {"width not a number", [] { return xbm("abc", "2"); }, ERR_INVALID_FORMAT,
       ERR_INVALID_FORMAT, 0},
      // A negative width reads, but makes no image: the 16-wide bitmap's
      // rows are not the file's.
      {"width negative", [] { return xbm("-16", "2"); }, ERR_INVALID_FORMAT,
       ERR_BAD_BUFFER, 0},
      // The rows come from the bitmap: the file's height is not used.
      {"height negative", [] { return xbm("16", "-2"); }, ERR_INVALID_FORMAT,
       RESULT_OK, 2},
      {"width -2147483648", [] { return xbm("-2147483648", "2"); },
       ERR_INVALID_FORMAT, ERR_BAD_BUFFER, 0},
      // 2147483647 x 1 is 268435456 bytes: reported, and the host's capped
      // bitmap is not the file's width.
      {"width 2147483647", [] { return xbm("2147483647", "1"); }, RESULT_OK,
       ERR_BAD_BUFFER, 0},
      {"width 0xffffffff reads as 2147483647",
       [] { return xbm("0xffffffff", "1"); }, RESULT_OK, ERR_BAD_BUFFER, 0},
      {"width beyond 64 bits",
       [] { return xbm("99999999999999999999999", "1"); }, RESULT_OK,
       ERR_BAD_BUFFER, 0},
      // The query refuses them; the host's 16 x 2 bitmap takes the rows.
      {"height 2147483647", [] { return xbm("16", "2147483647"); },
       ERR_INVALID_FORMAT, RESULT_OK, 2},
      {"height 0xffffffff", [] { return xbm("16", "0xffffffff"); },
       ERR_INVALID_FORMAT, RESULT_OK, 2},
      {"size 2147483647 squared",
       [] { return xbm("2147483647", "2147483647"); }, ERR_INVALID_FORMAT,
       ERR_BAD_BUFFER, 0},
      // 65536 x 32768 is 2^28 bytes; 65536 x 262144 is 2^31, one too many.
      {"size just within 32 bits", [] { return xbm("65536", "32768"); },
       RESULT_OK, ERR_BAD_BUFFER, 0},
      {"size overflowing 32 bits", [] { return xbm("65536", "262144"); },
       ERR_INVALID_FORMAT, ERR_BAD_BUFFER, 0},
      {"array line without a brace",
       [] {
         return S(
             "#define t_width 16\n#define t_height 2\n"
             "static unsigned char t_bits[] =\n0x01, 0x80, 0xff, 0x00 ;\n");
       },
       ERR_BAD_DATA, ERR_BAD_DATA, 0},
      {"brace on a later line",
       [] {
         return S("#define t_width 16\n#define t_height 2\n"
                  "static unsigned char t_bits[] =\n\n{0x01,0x80,0xff,0};");
       },
       RESULT_OK, RESULT_OK, 2},
      {"array of neither char nor short",
       [] {
         return S("#define t_width 16\n#define t_height 2\n"
                  "static int t_bits[] = { 1, 2, 3, 4 };\n");
       },
       ERR_INVALID_FORMAT, ERR_INVALID_FORMAT, 0},
      {"array under another name",
       [] {
         return S("#define t_width 16\n#define t_height 2\n"
                  "static char u_bits[] = { 1, 2, 3, 4 };\n");
       },
       ERR_BAD_DATA, ERR_BAD_DATA, 0},
      {"NUL in the first line",
       [] { return S("#define\0t_width 16\n", 19) + kGood; }, ERR_BAD_DATA,
       ERR_BAD_DATA, 0},
      {"NUL in the data",
       [] {
         return xbm("16", "2", S("\n 0x01, 0x80,\n 0x\0ff, 0x00 };\n", 29));
       },
       RESULT_OK, ERR_BAD_DATA, 1},
      {"byte 0x80 in the first line", [] { return "\x80" + kGood; },
       ERR_BAD_DATA, ERR_BAD_DATA, 0},
      {"byte 0xff in the first line",
       [] { return "#define t_width 16\xff\n" + kGood; }, ERR_BAD_DATA,
       ERR_BAD_DATA, 0},
      {"byte 0xc3 deep in the data",
       [] {
         return xbm("16", "2",
                    "\n" + repeat("  ,\n", 3000) +
                        " 0x01, 0x80,\n 0xff, \xc3 };\n");
       },
       RESULT_OK, ERR_BAD_DATA, 1},
      {"bytes 0x80 and up after the last row",
       [] { return kGood + "\x80\x81\xfe\xff garbage\n"; }, RESULT_OK,
       RESULT_OK, 2},
      {"control byte in the data",
       [] { return xbm("16", "2", " 1, 128,\n\x1b 255, 0 };"); }, RESULT_OK,
       ERR_BAD_DATA, 1},
      {"CR-only line ends",
       [] {
         return S("#define t_width 16\r#define t_height 2\rstatic char "
                  "t_bits[] = {\r"
                  "0x01,\r0x80,\r0xff,\r0x00\r};\r");
       },
       RESULT_OK, RESULT_OK, 2},
      {"1 MB line without a comma in the header",
       [] { return std::string(1 << 20, 'a') + "\n" + kGood; }, ERR_BAD_DATA,
       ERR_BAD_DATA, 0},
      {"1 MB line without a comma in the data",
       [] { return longLineWithoutComma(1); }, RESULT_OK, ERR_BAD_DATA, 0},
      {"10 MB line without a comma in the data",
       [] { return longLineWithoutComma(10); }, RESULT_OK, ERR_BAD_DATA, 0},
      {"10 MB line of commas before the values",
       [] { return longLineOfCommas(10); }, RESULT_OK, RESULT_OK, 2},
      {"1 000 000 empty elements", [] { return emptyElements(10); }, RESULT_OK,
       RESULT_OK, 2},
      {"long header line cut at its commas", [] { return longHeaderLine(1); },
       RESULT_OK, RESULT_OK, 2},
      {"50 000 defines", [] { return manyDefines(1); }, RESULT_OK, RESULT_OK,
       2},
      {"value cut by the end of the file",
       [] { return xbm("16", "2", " 0x01, 0x80, 0xff, 0x"); }, RESULT_OK,
       ERR_BAD_DATA, 1},
      {"last value ends the file",
       [] { return xbm("16", "2", " 1, 128, 255, 0"); }, RESULT_OK, RESULT_OK,
       2},
      {"data ends after the brace", [] { return header("16", "2"); }, RESULT_OK,
       ERR_BAD_DATA, 0},
      {"fewer values than rows", [] { return xbm("16", "2", " 1, 128 };"); },
       RESULT_OK, ERR_BAD_DATA, 1},
      {"only words that are no numbers",
       [] { return xbm("16", "2", " a, b, c, d, e };"); }, RESULT_OK,
       ERR_BAD_DATA, 0},
      {"DXF comment group", [] { return "999\n" + kGood; }, ERR_INVALID_FORMAT,
       RESULT_OK, 2},
      {"DXF section, mixed case and blanks",
       [] { return " \t0 \r\n\t sEcTiOn\n" + kGood; }, ERR_INVALID_FORMAT,
       RESULT_OK, 2},
      {"DXF section after 1024 bytes is not seen",
       [] { return "0" + repeat(" ,", 550) + "\nSECTION\n" + kGood; },
       RESULT_OK, RESULT_OK, 2},
      {"0 then another word is not DXF", [] { return "0\nSECTIONS\n" + kGood; },
       RESULT_OK, RESULT_OK, 2},
      {"0-wide image with the longest identifier",
       [] { return zeroWideLongIdentifier(); }, ERR_BAD_DATA, ERR_BAD_DATA, 0},
      {"word array of an odd row length",
       [] {
         return S("#define t_width 24\n#define t_height 1\n"
                  "static short t_bits[] = { 0x0001, 0x0080 };\n");
       },
       RESULT_OK, RESULT_OK, 1},
      {"values far beyond a byte",
       [] { return xbm("16", "2", " 0x1ff, -1, 99999999999, -0x80000001 };"); },
       RESULT_OK, RESULT_OK, 2},
  };
  return cases;
}

constexpr int32_t kMaxWidth = 4096;
constexpr int32_t kMaxHeight = 256;

struct Delivered {
  std::vector<int32_t> indexes;
};

Delivered *gDelivered = nullptr;

int32_t XBM_CALL onRow(int32_t, BitmapDesc *, const uint8_t *row, int32_t,
                       int32_t rowIndex, int32_t, int32_t) {
  EXPECT_NE(row, nullptr);
  gDelivered->indexes.push_back(rowIndex);
  return RESULT_OK;
}

class HostileInputsTest : public KernelTest {
protected:
  struct Result {
    int32_t info = 0;
    int32_t load = 0;
    int32_t rows = 0;
    int64_t bytesRead = 0; // by both calls
    size_t calls = 0;      // kernel calls of both
  };

  Result run(const std::string &text) {
    tkReset();
    putFile("h.xbm", text);
    Result r;
    const int32_t handle = tkHostOpen("h.xbm");
    raw::InfoRequestBytes request;
    raw::FileInfoBytes info;
    request.put<int32_t>(raw::kInfoHandle, handle);
    request.put<void *>(raw::kInfoFileInfo, info.bytes);
    r.info = fltInfo(reinterpret_cast<InfoRequest *>(request.bytes));
    tkHostClose(handle);
    if (r.info != RESULT_OK) {
      EXPECT_TRUE(info.untouchedExcept({})) << "FileInfo written on failure";
    }

    int32_t width = 16, height = 2;
    if (r.info == RESULT_OK) {
      width = std::min(info.get<int32_t>(raw::kFileInfoWidth), kMaxWidth);
      height = std::min(info.get<int32_t>(raw::kFileInfoHeight), kMaxHeight);
    }
    raw::BitmapBytes bitmap;
    bitmap.put<int32_t>(raw::kBitmapWidth, width);
    bitmap.put<int32_t>(raw::kBitmapHeight, height);
    raw::LoadRequestBytes load;
    load.put<const char *>(raw::kLoadFileName, "h.xbm");
    load.put<void *>(raw::kLoadBitmap, bitmap.bytes);
    load.put(raw::kLoadRowCallback, &onRow);
    Delivered delivered;
    gDelivered = &delivered;
    r.load = fltLoad(reinterpret_cast<LoadRequest *>(load.bytes));
    gDelivered = nullptr;
    r.rows = static_cast<int32_t>(delivered.indexes.size());
    for (int32_t i = 0; i < r.rows; ++i)
      EXPECT_EQ(delivered.indexes[static_cast<size_t>(i)], i);

    for (const TkCall &c : calls())
      if (c.service == TK_FILE_READ && c.result > 0)
        r.bytesRead += c.result;
    r.calls = tkLogCount();
    EXPECT_EQ(tkLiveAllocations(), 0u);
    EXPECT_EQ(tkOpenHandles(), 0u);
    return r;
  }
};

TEST_F(HostileInputsTest, EveryEntryGivesItsCodes) {
  size_t n = 0;
  for (const Case &c : catalogue()) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.text());
    EXPECT_EQ(r.info, c.info) << "fltInfo";
    EXPECT_EQ(r.load, c.load) << "fltLoad";
    EXPECT_EQ(r.rows, c.rows) << "rows delivered";
    ++n;
  }
  EXPECT_GE(n, 40u);
}

// A missing file as the name; a handle the host failed to open (-1) for
// the query. Through the test kernel, which has no directories.
TEST_F(HostileInputsTest, AMissingFileOrAFailedHandle) {
  raw::BitmapBytes bitmap;
  bitmap.put<int32_t>(raw::kBitmapWidth, 16);
  bitmap.put<int32_t>(raw::kBitmapHeight, 2);
  raw::LoadRequestBytes load;
  load.put<const char *>(raw::kLoadFileName, "missing.xbm");
  load.put<void *>(raw::kLoadBitmap, bitmap.bytes);
  load.put(raw::kLoadRowCallback, &onRow);
  EXPECT_EQ(fltLoad(reinterpret_cast<LoadRequest *>(load.bytes)),
            ERR_FILE_OPEN);
  EXPECT_TRUE(bitmap.untouchedExcept({raw::kBitmapWidth, raw::kBitmapHeight}));

  raw::InfoRequestBytes request;
  raw::FileInfoBytes info;
  request.put<int32_t>(raw::kInfoHandle, -1);
  request.put<void *>(raw::kInfoFileInfo, info.bytes);
  EXPECT_EQ(fltInfo(reinterpret_cast<InfoRequest *>(request.bytes)),
            ERR_FILE_SEEK);
  EXPECT_TRUE(info.untouchedExcept({}));
}

// Ten times the input costs at most ten times the reading, and a little.
TEST_F(HostileInputsTest, WorkIsLinearInTheSize) {
  const struct {
    const char *name;
    std::string (*make)(size_t);
  } inputs[] = {{"line without a comma", longLineWithoutComma},
                {"line of commas", longLineOfCommas},
                {"empty elements", emptyElements},
                {"long header line", longHeaderLine},
                {"many defines", manyDefines}};
  for (const auto &in : inputs) {
    SCOPED_TRACE(in.name);
    const std::string small = in.make(1), big = in.make(10);
    const Result once = run(small);
    const Result tenfold = run(big);
    EXPECT_EQ(once.info, tenfold.info);
    EXPECT_EQ(once.load, tenfold.load);
    EXPECT_LE(tenfold.bytesRead, 10 * once.bytesRead + 4096);
    EXPECT_LE(tenfold.calls, 10 * once.calls + 64);
  }
}

} // namespace

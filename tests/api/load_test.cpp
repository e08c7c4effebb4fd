// fltLoad through the exported entry against the test kernel: the rows the
// host receives, the flags and values passed with them, the kernel calls in
// their order, and what every failure releases and leaves set.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "tests/support/raw_records.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char kFile[] = "icon.xbm";
constexpr int32_t kUserValue = 0x5eed0001;
constexpr int32_t kPassThrough = -77;
const Bytes kWhiteBlack = {0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00};

// What the host's RowCallback saw on one call.
struct Delivery {
  int32_t user;
  const void *bitmap;
  const uint8_t *buffer;
  Bytes row;
  int32_t flags, index, count, pass;
  size_t kernelCallsBefore; // kernel calls logged before this one
  size_t liveAllocations, openHandles;
};

// The host behind the callback: records every row and can refuse one or
// change the bitmap's orientation code while rows are delivered.
struct Host {
  std::vector<Delivery> deliveries;
  int32_t refuseIndex = -1;
  int32_t refusal = 0;
  int32_t reorientIndex = -1;
  int32_t newOrientation = 0;
  int32_t resizeIndex = -1;
  int32_t newHeight = 0;
};

Host *gHost = nullptr;

int32_t readInt(const void *record, size_t position) {
  int32_t v;
  memcpy(&v, static_cast<const unsigned char *>(record) + position, sizeof v);
  return v;
}

extern "C" int32_t XBM_CALL recordRow(int32_t user, BitmapDesc *bitmap,
                                      const uint8_t *row, int32_t flags,
                                      int32_t index, int32_t count,
                                      int32_t pass) {
  const int32_t width = readInt(bitmap, raw::kBitmapWidth);
  const size_t bytes = width > 0 ? (static_cast<size_t>(width) + 7) / 8 : 0;
  gHost->deliveries.push_back(
      Delivery{user, bitmap, row, Bytes(row, row + bytes), flags, index, count,
               pass, tkLogCount(), tkLiveAllocations(), tkOpenHandles()});
  if (index == gHost->reorientIndex) {
    const int32_t code = gHost->newOrientation;
    memcpy(reinterpret_cast<unsigned char *>(bitmap) + raw::kBitmapOrientation,
           &code, sizeof code);
  }
  if (index == gHost->resizeIndex) {
    const int32_t height = gHost->newHeight;
    memcpy(reinterpret_cast<unsigned char *>(bitmap) + raw::kBitmapHeight,
           &height, sizeof height);
  }
  return index == gHost->refuseIndex ? gHost->refusal : RESULT_OK;
}

// An XBM file of the given size whose array starts with `data` right after
// the "{".
std::string xbmFile(int32_t width, int32_t height, const std::string &data,
                    const char *type = "char") {
  return "#define icon_width " + std::to_string(width) +
         "\n#define icon_height " + std::to_string(height) +
         "\nstatic unsigned " + type + " icon_bits[] = {" + data;
}

int32_t dataOffsetOf(const std::string &file) {
  return static_cast<int32_t>(file.find('{') + 1);
}

// A 16 x 2 byte array whose second row starts in the middle of a line.
const std::string kSmall = xbmFile(16, 2, "\n 0x01, 0x80, 0xff,\n 0x00 };\n");
const std::vector<Bytes> kSmallRows = {{0x80, 0x01}, {0xff, 0x00}};
// The same image after a header longer than the block the file is read in:
// the data is no longer in the block when the header has been read.
const std::string kLongHeader =
    "#define icon_width 16\n#define icon_height 2\n" +
    [] {
      std::string comment;
      for (int i = 0; i < 1200; ++i)
        comment += "/* " + std::string(56, 'x') + " */\n";
      return comment;
    }() +
    "static unsigned char icon_bits[] = {" +
    kSmall.substr(static_cast<size_t>(dataOffsetOf(kSmall)));

class LoadTest : public KernelTest {
protected:
  void SetUp() override {
    KernelTest::SetUp();
    gHost = &host_;
    request_.put<const char *>(raw::kLoadFileName, kFile);
    request_.put<void *>(raw::kLoadBitmap, bitmap_.bytes);
    request_.put(raw::kLoadRowCallback, &recordRow);
    request_.put(raw::kLoadPassThrough, kPassThrough);
    request_.put(raw::kLoadUserValue, kUserValue);
    setBitmap(16, 2);
  }
  void TearDown() override {
    gHost = nullptr;
    KernelTest::TearDown();
  }

  void setBitmap(int32_t width, int32_t height) {
    bitmap_.put(raw::kBitmapWidth, width);
    bitmap_.put(raw::kBitmapHeight, height);
  }
  int32_t load() {
    return fltLoad(reinterpret_cast<LoadRequest *>(request_.bytes));
  }
  // A clean kernel holding `file` as the named file, a clean host, and the
  // bitmap as the host sized it, every other byte unwritten.
  void reset(const std::string &file) {
    tkReset();
    host_ = Host{};
    const int32_t width = bitmap_.get<int32_t>(raw::kBitmapWidth);
    const int32_t height = bitmap_.get<int32_t>(raw::kBitmapHeight);
    bitmap_ = raw::BitmapBytes{};
    setBitmap(width, height);
    putFile(kFile, file);
  }
  int32_t load(const std::string &file) {
    reset(file);
    return load();
  }

  std::vector<Bytes> rows() const {
    std::vector<Bytes> out;
    for (const Delivery &d : host_.deliveries)
      out.push_back(d.row);
    return out;
  }
  std::vector<int32_t> flags() const {
    std::vector<int32_t> out;
    for (const Delivery &d : host_.deliveries)
      out.push_back(d.flags);
    return out;
  }
  // The palette the kernel holds for the bitmap; empty when none was set.
  Bytes palette() const {
    Bytes colours(64);
    const int32_t n =
        tkPaletteOf(bitmap_.bytes, colours.data(), colours.size());
    colours.resize(n < 0 ? 0 : static_cast<size_t>(n) * 4);
    return colours;
  }
  // The bitmap as a load leaves it: palette and the three fields set, the
  // rest of the record as the host left it.
  void expectBitmapPrepared() const {
    EXPECT_EQ(palette(), kWhiteBlack);
    EXPECT_EQ(bitmap_.get<int32_t>(raw::kBitmapOrientation), 1);
    EXPECT_EQ(bitmap_.get<int32_t>(raw::kBitmap40), 2);
    EXPECT_EQ(bitmap_.get<int32_t>(raw::kBitmap52), 2);
    EXPECT_TRUE(bitmap_.untouchedExcept(
        {raw::kBitmapWidth, raw::kBitmapHeight, raw::kBitmap40,
         raw::kBitmapOrientation, raw::kBitmap52}));
  }
  void expectBitmapUntouched() const {
    EXPECT_TRUE(palette().empty());
    EXPECT_TRUE(
        bitmap_.untouchedExcept({raw::kBitmapWidth, raw::kBitmapHeight}));
  }
  // Index in the log of the only SetBitmapPalette call, or -1 without one.
  static long paletteCallIndex() {
    const std::vector<TkCall> log = calls();
    long at = -1;
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].service == TK_SET_BITMAP_PALETTE) {
        EXPECT_EQ(at, -1) << "palette set twice";
        at = static_cast<long>(i);
      }
    }
    return at;
  }
  // Calls of `service` made before the palette is set, in a clean load of
  // `file`.
  size_t callsBeforePalette(int32_t service, const std::string &file = kSmall) {
    reset(file);
    EXPECT_EQ(load(), RESULT_OK);
    const long p = paletteCallIndex();
    EXPECT_GE(p, 0);
    size_t n = 0;
    for (long i = 0; i < p; ++i)
      n += tkLogAt(static_cast<size_t>(i)).service == service;
    return n;
  }
  // Whether the log from `from` on holds a call of `service`.
  static bool calledFrom(size_t from, int32_t service) {
    const std::vector<TkCall> log = calls();
    for (size_t i = from; i < log.size(); ++i)
      if (log[i].service == service)
        return true;
    return false;
  }

  raw::LoadRequestBytes request_;
  raw::BitmapBytes bitmap_;
  Host host_;
};

TEST_F(LoadTest, SixteenByTwoDeliversBothRowsWithTheirFlagsAndValues) {
  putFile(kFile, kSmall);
  const raw::LoadRequestBytes before = request_;
  ASSERT_EQ(load(), RESULT_OK);

  ASSERT_EQ(host_.deliveries.size(), 2u);
  EXPECT_EQ(rows(), kSmallRows);
  EXPECT_EQ(flags(), (std::vector<int32_t>{7, 11}));
  for (int32_t i = 0; i < 2; ++i) {
    const Delivery &d = host_.deliveries[static_cast<size_t>(i)];
    EXPECT_EQ(d.index, i);
    EXPECT_EQ(d.count, 1);
    EXPECT_EQ(d.user, kUserValue);
    EXPECT_EQ(d.pass, kPassThrough);
    EXPECT_EQ(d.bitmap, bitmap_.bytes);
    // The row buffer, the block and the file are live while the host has
    // the row.
    EXPECT_EQ(d.liveAllocations, 2u);
    EXPECT_EQ(d.openHandles, 1u);
  }
  EXPECT_EQ(host_.deliveries[0].buffer, host_.deliveries[1].buffer)
      << "one row buffer, reused";
  expectBitmapPrepared();
  EXPECT_EQ(memcmp(before.bytes, request_.bytes, sizeof before.bytes), 0)
      << "the request is not written";
}

TEST_F(LoadTest, OneRowImageGetsFirstAndLastFlags) {
  setBitmap(16, 1);
  ASSERT_EQ(load(xbmFile(16, 1, " 0x01, 0x80 };\n")), RESULT_OK);
  EXPECT_EQ(rows(), (std::vector<Bytes>{{0x80, 0x01}}));
  EXPECT_EQ(flags(), (std::vector<int32_t>{15}));
}

TEST_F(LoadTest, KernelCallsComeInTheirOrder) {
  putFile(kFile, kSmall);
  ASSERT_EQ(load(), RESULT_OK);
  const std::vector<TkCall> log = calls();
  ASSERT_GE(log.size(), 8u);

  const TkCall &open = log.front();
  EXPECT_EQ(open.service, TK_FILE_OPEN);
  EXPECT_EQ(open.a, static_cast<int64_t>(reinterpret_cast<uintptr_t>(kFile)));
  EXPECT_EQ(open.b, 0x0000);
  EXPECT_EQ(open.c, 0x0100);
  const int64_t handle = open.result;
  ASSERT_GE(handle, 0);
  // The block the file is read through.
  EXPECT_EQ(log[1].service, TK_MEM_ALLOC);
  const int64_t block = log[1].result;

  // The header is read between the block's allocation and the palette.
  const long p = paletteCallIndex();
  ASSERT_GT(p, 1);
  const size_t at = static_cast<size_t>(p);
  ASSERT_GE(log.size(), at + 5);
  EXPECT_EQ(log[at].a,
            static_cast<int64_t>(reinterpret_cast<uintptr_t>(bitmap_.bytes)));
  EXPECT_EQ(log[at].c, 2);

  EXPECT_EQ(log[at + 1].service, TK_MEM_ALLOC);
  EXPECT_EQ(log[at + 1].a, 2) << "row bytes of a 16-pixel row";
  const int64_t buffer = log[at + 1].result;

  // Rows are decoded with reads and seeks of this file alone (here none:
  // the whole file came in with the header).
  for (size_t i = at + 2; i + 3 < log.size(); ++i) {
    EXPECT_TRUE(log[i].service == TK_FILE_READ ||
                log[i].service == TK_FILE_SEEK)
        << "call " << i << " is service " << log[i].service;
    EXPECT_EQ(log[i].a, handle);
  }
  EXPECT_EQ(log[log.size() - 3].service, TK_MEM_FREE);
  EXPECT_EQ(log[log.size() - 3].a, buffer);
  EXPECT_EQ(log[log.size() - 2].service, TK_MEM_FREE);
  EXPECT_EQ(log[log.size() - 2].a, block);
  EXPECT_EQ(log.back().service, TK_FILE_CLOSE);
  EXPECT_EQ(log.back().a, handle);

  // Each row is decoded before its callback, the second after the first
  // callback, and the buffers go back after the last one.
  ASSERT_EQ(host_.deliveries.size(), 2u);
  EXPECT_GE(host_.deliveries[0].kernelCallsBefore, at + 2);
  EXPECT_GE(host_.deliveries[1].kernelCallsBefore,
            host_.deliveries[0].kernelCallsBefore);
  EXPECT_EQ(host_.deliveries[1].kernelCallsBefore, log.size() - 3);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(host_.deliveries[0].buffer),
            static_cast<uintptr_t>(buffer));
}

// A file of many blocks is read a block at a time: its kernel calls stay
// within one per 16 KiB of text and a few more, for a load and for a query
// (whose position the host gets back).
TEST_F(LoadTest, KernelCallsOfAFileOfManyBlocksAreBounded) {
  struct Shape {
    int32_t width, height;
    const char *separator; // after each value
  };
  const Shape shapes[] = {{8, 60000, ",\n"},   // a row per line
                          {8, 60000, ", "},    // many rows per line
                          {4000, 120, ", "},   // lines cut after a comma
                          {160, 3000, ",\n"}}; // many lines per row
  for (const Shape &shape : shapes) {
    SCOPED_TRACE(::testing::Message() << shape.width << "x" << shape.height
                                      << " " << shape.separator);
    std::string data;
    std::vector<Bytes> expected;
    const int32_t rowBytes = (shape.width + 7) / 8;
    for (int32_t r = 0; r < shape.height; ++r) {
      Bytes row;
      for (int32_t b = 0; b < rowBytes; ++b) {
        const unsigned v = static_cast<unsigned>(r * 31 + b * 7) & 0xFF;
        data += " " + std::to_string(v) + shape.separator;
        unsigned rev = 0;
        for (int k = 0; k < 8; ++k)
          if (v & (1u << k))
            rev |= 0x80u >> k;
        row.push_back(static_cast<uint8_t>(rev));
      }
      expected.push_back(row);
    }
    const std::string file = xbmFile(shape.width, shape.height, data + " };\n");
    ASSERT_GT(file.size(), 4u * 64 * 1024);
    setBitmap(shape.width, shape.height);
    ASSERT_EQ(load(file), RESULT_OK);
    EXPECT_EQ(rows(), expected);
    EXPECT_LE(tkLogCount(), file.size() / (16 * 1024) + 32);
    // Blocks refilled from reads of a few bytes: the same rows.
    reset(file);
    tkSetReadLimit(7);
    ASSERT_EQ(load(), RESULT_OK);
    EXPECT_EQ(rows(), expected);
  }
}

// --- Decoding through the whole load ---------------------------------------

struct FileCase {
  const char *name;
  std::string file;
  int32_t width;
  int32_t height;
  std::vector<Bytes> rows;
};

void PrintTo(const FileCase &c, std::ostream *os) {
  *os << c.name;
}

// A data line of 302 characters (two spaces, 60 values of 5), which the
// line reader cuts after the last comma within its first 255 bytes, in the
// middle of the next value; as rows of 3 bytes.
std::string longDataLine(std::vector<Bytes> *rows) {
  // Values and their bit reversals.
  const uint8_t kPairs[][2] = {{0x01, 0x80}, {0x02, 0x40}, {0x0f, 0xf0},
                               {0xf0, 0x0f}, {0x3c, 0x3c}, {0x13, 0xc8},
                               {0xff, 0xff}, {0x00, 0x00}};
  std::string line = "  ";
  Bytes row;
  for (int i = 0; i < 60; ++i) {
    const uint8_t *pair = kPairs[(i * 3) % 8];
    char value[8];
    snprintf(value, sizeof value, "0x%02x,", pair[0]);
    line += value;
    row.push_back(pair[1]);
    if (row.size() == 3) {
      rows->push_back(row);
      row.clear();
    }
  }
  return line;
}

std::vector<FileCase> fileCases() {
  std::vector<FileCase> cases = {
      {"ByteArrayOneLine",
       xbmFile(16, 2, " 0x01, 0x80, 0xff, 0x00 };\n"),
       16,
       2,
       {{0x80, 0x01}, {0xff, 0x00}}},
      {"DecimalAndOctal",
       xbmFile(16, 2, " 1, 0200, 255, 00 };\n"),
       16,
       2,
       {{0x80, 0x01}, {0xff, 0x00}}},
      {"WordArray",
       xbmFile(16, 2, "\n 0x0001, 0x8000 };\n", "short"),
       16,
       2,
       {{0x80, 0x00}, {0x00, 0x01}}},
      {"WordArrayOddRowLength",
       xbmFile(24, 2, " 0x0001, 0x0080,\n 0x8001, 0x00ff };\n", "short"),
       24,
       2,
       {{0x80, 0x00, 0x01}, {0x80, 0x01, 0xff}}},
      {"WordArrayOneByteRows",
       xbmFile(5, 3, " 0x1234, 0x00f0, 0xff01 };\n", "short"),
       5,
       3,
       {{0x2c}, {0x0f}, {0x80}}},
      {"ValuesOverSeveralLinesAndMidLineRowEnds",
       xbmFile(24, 3,
               "\n 0x01,\n 0x02, 0x03, 0x04,\n 0x05, 0x06, 0x07, 0x08, 0x09 "
               "};\n"),
       24,
       3,
       {{0x80, 0x40, 0xc0}, {0x20, 0xa0, 0x60}, {0xe0, 0x10, 0x90}}},
      {"BraceOnItsOwnLine",
       "#define icon_width 8\n#define icon_height 2\n"
       "static unsigned char icon_bits[] =\n{\n0x01, 0x02};\n",
       8,
       2,
       {{0x80}, {0x40}}},
      {"CrLfLineEnds",
       "#define icon_width 8\r\n#define icon_height 2\r\n"
       "static unsigned char icon_bits[] = {\r\n 0x01,\r\n 0x02 };\r\n",
       8,
       2,
       {{0x80}, {0x40}}},
      {"JunkAndEmptyElements",
       xbmFile(8, 3, " 0x04 junk, , /* gone: 0x05 */, 0x06, 0x07 };\n"),
       8,
       3,
       {{0x20}, {0x60}, {0xe0}}},
      {"BareHexPrefix",
       xbmFile(8, 2, " 0x, 0x01, 0x02 };\n"),
       8,
       2,
       {{0x80}, {0x40}}},
      {"ValuesOverEightBits",
       xbmFile(8, 3, " 0x1ff, 0x180, 0x7fffffff };\n"),
       8,
       3,
       {{0xff}, {0x01}, {0xff}}},
      // A reader that looks for "char" first takes this for bytes.
      {"BothTypeWordsBeforeTheName",
       "#define a_width 16\n#define a_height 1\n"
       "/* char */ static unsigned short a_bits[] = { 0x0102 };\n",
       16,
       1,
       {{0x40, 0x80}}},
      {"NoLineEndAfterTheLastValue",
       xbmFile(8, 2, "0x01,0x02"),
       8,
       2,
       {{0x80}, {0x40}}},
  };
  FileCase longLine{"DataLineOf300Characters", "", 24, 20, {}};
  longLine.file = xbmFile(24, 20, longDataLine(&longLine.rows) + "};\n");
  cases.push_back(longLine);
  return cases;
}

class LoadFileCases : public LoadTest,
                      public ::testing::WithParamInterface<FileCase> {};

TEST_P(LoadFileCases, DeliversEveryRow) {
  const FileCase &c = GetParam();
  setBitmap(c.width, c.height);
  ASSERT_EQ(load(c.file), RESULT_OK);
  EXPECT_EQ(rows(), c.rows);
  std::vector<int32_t> expectedFlags(c.rows.size(), 3);
  expectedFlags.front() |= 4;
  expectedFlags.back() |= 8;
  EXPECT_EQ(flags(), expectedFlags);
}

TEST_P(LoadFileCases, SameRowsWhenTheKernelReadsOneOrThreeBytesAtATime) {
  const FileCase &c = GetParam();
  for (uint32_t limit : {1u, 3u}) {
    setBitmap(c.width, c.height);
    reset(c.file);
    tkSetReadLimit(limit);
    ASSERT_EQ(load(), RESULT_OK) << limit;
    EXPECT_EQ(rows(), c.rows) << limit;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadFileCases, ::testing::ValuesIn(fileCases()),
                         [](const ::testing::TestParamInfo<FileCase> &info) {
                           return std::string(info.param.name);
                         });

// --- Narrow rows ---------------------------------------------------------

uint8_t reversed(unsigned v) {
  unsigned r = 0;
  for (int k = 0; k < 8; ++k)
    if (v & (1u << k))
      r |= 0x80u >> k;
  return static_cast<uint8_t>(r);
}

// A tall image of `width` pixels over several blocks, in the spellings
// writers use and a few they seldom do, which the decoder reads by its
// general rules: "0X" and a space before the comma, decimal and octal,
// comments and empty elements between values, tabs, blank lines, CR LF,
// a line end in the middle of a row, and a line longer than the line
// reader's window. Values of `elementBytes` (1, or 2 for a short array).
struct NarrowImage {
  std::string file;
  std::vector<Bytes> rows;
};

NarrowImage narrowImage(int32_t width, int32_t height, int elementBytes) {
  const int32_t rowBytes = (width + 7) / 8;
  const int32_t perRow = (rowBytes + elementBytes - 1) / elementBytes;
  NarrowImage image;
  std::string data = "\n ";
  unsigned seed = 12345;
  int onLine = 0;
  for (int32_t r = 0; r < height; ++r) {
    Bytes row;
    for (int32_t e = 0; e < perRow; ++e) {
      seed = seed * 1103515245u + 12345u;
      const unsigned v = (seed >> 8) & (elementBytes == 1 ? 0xFFu : 0xFFFFu);
      const int32_t n = r * perRow + e;
      char text[32];
      if (n % 97 == 5)
        snprintf(text, sizeof text, "0X%0*X ,", 2 * elementBytes, v);
      else if (n % 113 == 7)
        snprintf(text, sizeof text, "%u,", v);
      else if (n % 127 == 9)
        snprintf(text, sizeof text, "0%o,", v);
      else if (n % 331 == 11)
        snprintf(text, sizeof text, "\t0x%0*x,", 2 * elementBytes, v);
      else
        snprintf(text, sizeof text, "0x%0*x,", 2 * elementBytes, v);
      data += text;
      if (n % 139 == 13)
        data += " /* not a value */,";
      if (n % 151 == 17)
        data += " ,";
      // Lines of 15 values, as most writers give them, with other line
      // ends here and there, and one line well beyond the window.
      const bool longLine = n >= 3000 && n < 3100;
      if (!longLine && ++onLine == 15) {
        onLine = 0;
        data += n % 7 == 3 ? "\r\n " : n % 11 == 4 ? "\n\n\n " : "\n ";
      }
      row.push_back(reversed(v & 0xFF));
      if (elementBytes == 2 && static_cast<int32_t>(row.size()) < rowBytes)
        row.push_back(reversed(v >> 8));
    }
    image.rows.push_back(row);
  }
  image.file = xbmFile(width, height, data + "};\n",
                       elementBytes == 1 ? "char" : "short");
  return image;
}

// The kernel calls of a load, without the addresses of buffers.
std::vector<std::string> callTrace() {
  std::vector<std::string> out;
  for (size_t i = 0, n = tkLogCount(); i < n; ++i) {
    const TkCall c = tkLogAt(i);
    std::string call = std::to_string(c.service);
    if (c.service == TK_FILE_READ)
      call += " " + std::to_string(c.c) + " -> " + std::to_string(c.result);
    if (c.service == TK_FILE_SEEK)
      call += " " + std::to_string(c.b) + " " + std::to_string(c.c) + " -> " +
              std::to_string(c.result);
    if (c.service == TK_MEM_ALLOC)
      call += " " + std::to_string(c.a);
    out.push_back(call);
  }
  return out;
}

// Rows of a few bytes are decoded a run at a time and copied into the row
// buffer: every row reaches the host in that one buffer, in order, for
// byte and short arrays and rows of one to several elements.
TEST_F(LoadTest, NarrowRowsArriveInTheOneRowBufferInOrder) {
  struct Shape {
    int32_t width, height, elementBytes;
  };
  const Shape shapes[] = {{8, 40000, 1},  {5, 30000, 1},  {24, 12000, 1},
                          {128, 3000, 1}, {16, 20000, 2}, {24, 12000, 2},
                          {136, 2000, 1}};
  for (const Shape &shape : shapes) {
    SCOPED_TRACE(::testing::Message() << shape.width << "x" << shape.height
                                      << " of " << shape.elementBytes);
    const NarrowImage image =
        narrowImage(shape.width, shape.height, shape.elementBytes);
    ASSERT_GT(image.file.size(), 2u * 64 * 1024);
    setBitmap(shape.width, shape.height);
    ASSERT_EQ(load(image.file), RESULT_OK);
    ASSERT_EQ(rows().size(), image.rows.size());
    EXPECT_EQ(rows(), image.rows);
    const long p = paletteCallIndex();
    ASSERT_GE(p, 0);
    const TkCall rowBuffer = tkLogAt(static_cast<size_t>(p) + 1);
    ASSERT_EQ(rowBuffer.service, TK_MEM_ALLOC);
    EXPECT_EQ(rowBuffer.a, (shape.width + 7) / 8);
    for (size_t i = 0; i < host_.deliveries.size(); ++i) {
      const Delivery &d = host_.deliveries[i];
      ASSERT_EQ(reinterpret_cast<uintptr_t>(d.buffer),
                static_cast<uintptr_t>(rowBuffer.result))
          << "row " << i;
      ASSERT_EQ(d.index, static_cast<int32_t>(i));
      ASSERT_EQ(d.flags,
                3 | (i == 0 ? 4 : 0) | (i + 1 == image.rows.size() ? 8 : 0));
    }
    // Reads of a byte at a time give the same rows.
    reset(image.file);
    tkSetReadLimit(1);
    ASSERT_EQ(load(), RESULT_OK);
    EXPECT_EQ(rows(), image.rows);
  }
}

// A host that stops the load at row r, by refusing it or by making its
// bitmap r + 1 rows high during its callback, has the file read exactly as
// far as a load of a bitmap r + 1 rows high reads it: rows decoded ahead
// in the block cost no kernel call, and none is made after row r.
TEST_F(LoadTest, StoppingAtARowReadsNoFurtherThanABitmapEndingThere) {
  const NarrowImage image = narrowImage(8, 40000, 1);
  setBitmap(8, 40000);
  ASSERT_EQ(load(image.file), RESULT_OK);
  // Rows around the first and second block boundaries: those delivered
  // just before and after a read.
  std::vector<int32_t> stops = {0, 1, 14, 15, 16, 510, 511, 512, 513, 39999};
  size_t reads = 0;
  for (const Delivery &d : host_.deliveries) {
    size_t n = 0;
    for (size_t i = 0; i < d.kernelCallsBefore; ++i)
      n += tkLogAt(i).service == TK_FILE_READ;
    if (n != reads && d.index > 0)
      for (int32_t k = d.index - 3; k <= d.index + 2; ++k)
        stops.push_back(k);
    reads = n;
  }
  ASSERT_GT(stops.size(), 16u) << "the file spans several blocks";

  for (const int32_t r : stops) {
    SCOPED_TRACE(r);
    setBitmap(8, r + 1);
    reset(image.file);
    ASSERT_EQ(load(), RESULT_OK);
    const std::vector<std::string> shorter = callTrace();

    setBitmap(8, 40000);
    reset(image.file);
    host_.refuseIndex = r;
    host_.refusal = -42;
    ASSERT_EQ(load(), -42);
    EXPECT_EQ(host_.deliveries.size(), static_cast<size_t>(r) + 1);
    EXPECT_EQ(callTrace(), shorter) << "refused";

    reset(image.file);
    host_.resizeIndex = r;
    host_.newHeight = r + 1;
    ASSERT_EQ(load(), RESULT_OK);
    EXPECT_EQ(rows(), std::vector<Bytes>(image.rows.begin(),
                                         image.rows.begin() + r + 1));
    EXPECT_EQ(callTrace(), shorter) << "made shorter";
  }
}

// A host that makes its bitmap shorter during a callback gets no row past
// the new height, wherever in a run of staged rows that falls: for rows of
// one byte, of several, of words, and rows too wide to be staged.
TEST_F(LoadTest, BitmapMadeShorterDuringACallbackGetsNoFurtherRow) {
  const struct {
    int32_t width, height, elementBytes;
  } shapes[] = {{8, 3000, 1}, {24, 2000, 1}, {16, 2000, 2}, {136, 500, 1}};
  for (const auto &shape : shapes) {
    const NarrowImage image =
        narrowImage(shape.width, shape.height, shape.elementBytes);
    // Shortened during row r to end there, or a row later: that row is
    // the last one delivered, and the only one flagged last (the height is
    // read afresh for every row, within a staged run too).
    for (const int32_t r : {0, 1, 20, 100, 400})
      for (const int32_t kept : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << shape.width << " wide, row " << r
                                          << ", " << kept << " kept");
        setBitmap(shape.width, shape.height);
        reset(image.file);
        host_.resizeIndex = r;
        host_.newHeight = r + kept;
        ASSERT_EQ(load(), RESULT_OK);
        EXPECT_EQ(rows(), std::vector<Bytes>(image.rows.begin(),
                                             image.rows.begin() + r + kept));
        const std::vector<int32_t> f = flags();
        for (size_t k = 0; k < f.size(); ++k)
          EXPECT_EQ((f[k] & XBM_ROW_FLAG_LAST) != 0,
                    kept == 2 && k + 1 == f.size())
              << "row " << k;
      }
  }
}

// A host that makes its bitmap taller during a callback gets the rows the
// file holds beyond the height it started with.
TEST_F(LoadTest, BitmapMadeTallerDuringTheLoadGetsTheFurtherRows) {
  const NarrowImage image = narrowImage(8, 3000, 1);
  setBitmap(8, 1000);
  reset(image.file);
  host_.resizeIndex = 10;
  host_.newHeight = 3000;
  ASSERT_EQ(load(), RESULT_OK);
  EXPECT_EQ(rows(), image.rows);
}

// --- The bitmap decides the row size and count --------------------------

TEST_F(LoadTest, BitmapOfAnotherRowSizeFailsOnTheFirstRow) {
  for (int32_t width : {8, 17, 24, 0, -14}) {
    setBitmap(width, 2);
    EXPECT_EQ(load(kSmall), ERR_BAD_BUFFER) << width;
    EXPECT_TRUE(host_.deliveries.empty()) << width;
    EXPECT_EQ(palette(), kWhiteBlack) << width;
    EXPECT_EQ(tkLiveAllocations(), 0u);
    EXPECT_EQ(tkOpenHandles(), 0u);
  }
}

TEST_F(LoadTest, BitmapWidthWithTheSameRowSizeLoads) {
  // Rows are compared by their byte count: 9 to 16 pixels take 2 bytes.
  setBitmap(9, 2);
  ASSERT_EQ(load(kSmall), RESULT_OK);
  EXPECT_EQ(rows(), kSmallRows);
}

TEST_F(LoadTest, TallerBitmapGetsTheRowsThatExistThenBadData) {
  setBitmap(16, 3);
  EXPECT_EQ(load(kSmall), ERR_BAD_DATA);
  EXPECT_EQ(rows(), kSmallRows);
  EXPECT_EQ(flags(), (std::vector<int32_t>{7, 3}));
  expectBitmapPrepared();
}

TEST_F(LoadTest, ShorterBitmapGetsTheFirstRows) {
  setBitmap(16, 1);
  EXPECT_EQ(load(kSmall), RESULT_OK);
  EXPECT_EQ(rows(), (std::vector<Bytes>{kSmallRows[0]}));
  EXPECT_EQ(flags(), (std::vector<int32_t>{15}));
}

// A bitmap of no rows reads none and so fails none, whatever its width.
TEST_F(LoadTest, EmptyOrNegativeHeightReadsNoRow) {
  for (int32_t height : {0, -1, INT32_MIN})
    for (int32_t width : {16, 8, 24}) {
      SCOPED_TRACE(width);
      setBitmap(width, height);
      EXPECT_EQ(load(kSmall), RESULT_OK) << height;
      EXPECT_TRUE(host_.deliveries.empty()) << height;
      // After the palette nothing is read: the row buffer comes and goes with
      // the block, and the file is closed.
      const std::vector<TkCall> log = calls();
      const long p = paletteCallIndex();
      ASSERT_GE(p, 0);
      std::vector<int32_t> after;
      for (size_t i = static_cast<size_t>(p) + 1; i < log.size(); ++i)
        after.push_back(log[i].service);
      EXPECT_EQ(after, (std::vector<int32_t>{TK_MEM_ALLOC, TK_MEM_FREE,
                                             TK_MEM_FREE, TK_FILE_CLOSE}))
          << height;
      EXPECT_EQ(palette(), kWhiteBlack) << height;
    }
}

TEST_F(LoadTest, OrientationIsSetToTopDown) {
  bitmap_.put(raw::kBitmapOrientation, 6);
  putFile(kFile, kSmall);
  ASSERT_EQ(load(), RESULT_OK);
  EXPECT_EQ(flags(), (std::vector<int32_t>{7, 11}))
      << "rows counted by the height once the code is 1";
  expectBitmapPrepared();
}

TEST_F(LoadTest, StoredRowCountIsReadAfreshForEveryRow) {
  // A host that turns its bitmap to code 8 during row 0: from then on the
  // width (2) is the stored-row count, so row 1 is the last; the loop still
  // runs over the height.
  setBitmap(2, 4);
  host_.reorientIndex = 0;
  host_.newOrientation = 8;
  putFile(kFile, xbmFile(2, 4, " 1, 2, 3, 0 };\n"));
  ASSERT_EQ(load(), RESULT_OK);
  EXPECT_EQ(rows(), (std::vector<Bytes>{{0x80}, {0x40}, {0xc0}, {0x00}}));
  EXPECT_EQ(flags(), (std::vector<int32_t>{7, 11, 3, 3}));
}

// --- Failures: what is released and what stays set ----------------------

TEST_F(LoadTest, NoFileNameTouchesNothing) {
  request_.put<const char *>(raw::kLoadFileName, nullptr);
  putFile(kFile, kSmall);
  EXPECT_EQ(load(), ERR_NO_FILE_NAME);
  EXPECT_EQ(tkLogCount(), 0u);
  EXPECT_TRUE(host_.deliveries.empty());
  expectBitmapUntouched();
}

TEST_F(LoadTest, NullBitmapOrCallbackIsBadBufferBeforeAnyKernelCall) {
  putFile(kFile, kSmall);
  request_.put<void *>(raw::kLoadBitmap, nullptr);
  EXPECT_EQ(load(), ERR_BAD_BUFFER);
  EXPECT_EQ(tkLogCount(), 0u);

  request_.put<void *>(raw::kLoadBitmap, bitmap_.bytes);
  request_.put<void *>(raw::kLoadRowCallback, nullptr);
  EXPECT_EQ(load(), ERR_BAD_BUFFER);
  EXPECT_EQ(tkLogCount(), 0u);
  expectBitmapUntouched();
}

TEST_F(LoadTest, FileThatCannotBeOpenedTouchesNothing) {
  EXPECT_EQ(load(), ERR_FILE_OPEN);
  EXPECT_EQ(serviceSequence(), (std::vector<int32_t>{TK_FILE_OPEN}));
  expectBitmapUntouched();
}

TEST_F(LoadTest, HeaderFailureClosesTheFileAndLeavesThePaletteUntouched) {
  struct Case {
    std::string file;
    int32_t result;
  };
  const Case cases[] = {
      {"", ERR_BAD_DATA},
      {"P4\n16 2\n\x01\x80\xff\x00", ERR_BAD_DATA},
      {"#define icon_width 16\n#define icon_height 2\n", ERR_BAD_DATA},
      {xbmFile(0, 2, " 0x01 };\n"), ERR_INVALID_FORMAT},
      {"#define icon_width 8\n#define icon_height 1\n"
       "static unsigned long icon_bits[] = { 0x01 };\n",
       ERR_INVALID_FORMAT},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(load(c.file), c.result) << c.file;
    expectBitmapUntouched();
    EXPECT_TRUE(host_.deliveries.empty());
    EXPECT_EQ(calls().back().service, TK_FILE_CLOSE) << c.file;
    EXPECT_EQ(tkOpenHandles(), 0u);
    EXPECT_EQ(tkLiveAllocations(), 0u);
  }
}

TEST_F(LoadTest, RefusedRowBufferIsFailureWithThePaletteSet) {
  // The row buffer is the first allocation after the palette.
  const size_t allocsBefore = callsBeforePalette(TK_MEM_ALLOC);
  reset(kSmall);
  tkFailCall(TK_MEM_ALLOC, allocsBefore + 1, 0);
  EXPECT_EQ(load(), ERR_FAILURE);
  expectBitmapPrepared();
  EXPECT_TRUE(host_.deliveries.empty());
  const std::vector<TkCall> log = calls();
  EXPECT_EQ(log[log.size() - 3].service, TK_MEM_ALLOC);
  EXPECT_EQ(log[log.size() - 2].service, TK_MEM_FREE) << "the block";
  EXPECT_EQ(log.back().service, TK_FILE_CLOSE) << "no read of the data";
}

TEST_F(LoadTest, NegativeRowSizeIsFailureWithoutAnAllocation) {
  // Widths below -14 make (width + 7) / 8 negative: no allocation is asked
  // for, the palette stays set and the file is closed.
  for (int32_t width : {-15, -16, -1000, INT32_MIN}) {
    setBitmap(width, 2);
    EXPECT_EQ(load(kSmall), ERR_FAILURE) << width;
    const long p = paletteCallIndex();
    ASSERT_GE(p, 0) << width;
    EXPECT_FALSE(calledFrom(static_cast<size_t>(p), TK_MEM_ALLOC)) << width;
    EXPECT_EQ(calls().back().service, TK_FILE_CLOSE) << width;
    expectBitmapPrepared();
    EXPECT_TRUE(host_.deliveries.empty());
    EXPECT_EQ(tkOpenHandles(), 0u);
  }
}

// Data beyond the block the header was read in: the first row's read seeks
// there, and when it cannot, the load ends with ERR_FILE_SEEK, the buffers
// released and the file closed.
TEST_F(LoadTest, FailedSeekToTheDataReleasesTheBufferAndTheFile) {
  ASSERT_EQ(load(kLongHeader), RESULT_OK);
  EXPECT_EQ(rows(), kSmallRows);
  // The seek to the data is the first seek after the palette. It fails, or
  // lands somewhere else: before the data, or past it.
  const size_t seeksBefore = callsBeforePalette(TK_FILE_SEEK, kLongHeader);
  for (int32_t landing : {-1, 0, 1000}) {
    SCOPED_TRACE(landing);
    reset(kLongHeader);
    tkSetSeekFailure(landing);
    tkFailCall(TK_FILE_SEEK, seeksBefore + 1, 0);
    EXPECT_EQ(load(), ERR_FILE_SEEK);
    EXPECT_TRUE(host_.deliveries.empty());
    expectBitmapPrepared();
    const std::vector<TkCall> log = calls();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[log.size() - 4].service, TK_FILE_SEEK);
    EXPECT_EQ(log[log.size() - 4].b, dataOffsetOf(kLongHeader));
    EXPECT_EQ(log[log.size() - 3].service, TK_MEM_FREE);
    EXPECT_EQ(log[log.size() - 2].service, TK_MEM_FREE);
    EXPECT_EQ(log.back().service, TK_FILE_CLOSE);
  }
}

TEST_F(LoadTest, RowThatCannotBeDecodedEndsTheLoadAfterEarlierRows) {
  setBitmap(8, 3);
  EXPECT_EQ(load(xbmFile(8, 3, " 0x01,\n 0x02,\n \x80 };\n")), ERR_BAD_DATA);
  EXPECT_EQ(rows(), (std::vector<Bytes>{{0x80}, {0x40}}));
  expectBitmapPrepared();
}

TEST_F(LoadTest, RefusedRowStopsTheLoadWithTheCallbacksCode) {
  for (int32_t refused : {0, 1}) {
    reset(kSmall);
    host_.refuseIndex = refused;
    host_.refusal = -42;
    EXPECT_EQ(load(), -42) << refused;
    ASSERT_EQ(host_.deliveries.size(), static_cast<size_t>(refused) + 1);
    // Nothing is read after the refusal: the buffers go back and the file
    // is closed.
    const std::vector<TkCall> log = calls();
    EXPECT_EQ(host_.deliveries.back().kernelCallsBefore, log.size() - 3);
    EXPECT_EQ(log[log.size() - 3].service, TK_MEM_FREE);
    EXPECT_EQ(log[log.size() - 2].service, TK_MEM_FREE);
    EXPECT_EQ(log.back().service, TK_FILE_CLOSE);
    expectBitmapPrepared();
  }
}

TEST_F(LoadTest, AnyResultOtherThanOkStopsTheLoad) {
  // RESULT_OK is 1; 0 and positive codes are refusals too.
  for (int32_t refusal : {0, 2, int32_t{ERR_BAD_DATA}}) {
    reset(kSmall);
    host_.refuseIndex = 0;
    host_.refusal = refusal;
    EXPECT_EQ(load(), refusal);
    EXPECT_EQ(host_.deliveries.size(), 1u) << refusal;
  }
}

TEST_F(LoadTest, PaletteAndCloseResultsAreNotLookedAt) {
  putFile(kFile, kSmall);
  tkFailCall(TK_SET_BITMAP_PALETTE, 1, 1);
  tkFailCall(TK_FILE_CLOSE, 1, 1);
  EXPECT_EQ(load(), RESULT_OK);
  EXPECT_EQ(rows(), kSmallRows);
  EXPECT_EQ(tkOpenHandles(), 0u);
}

// --- Fault injection ------------------------------------------------------

// Every call of the allocator, the open, the reads and the seeks of a small
// load, and of one whose data lies beyond the first block, fails in turn,
// once and from then on: the load reports that service's failure, delivers
// only correct rows, and leaves nothing allocated or open.
TEST_F(LoadTest, EveryKernelFailureIsReportedAndReleasesEverything) {
  for (const std::string &file : {kSmall, kLongHeader}) {
    const size_t allocsBeforePalette = callsBeforePalette(TK_MEM_ALLOC, file);

    struct Service {
      int32_t service;
      int32_t result;
    };
    const Service services[] = {{TK_MEM_ALLOC, ERR_NO_MEMORY},
                                {TK_FILE_OPEN, ERR_FILE_OPEN},
                                {TK_FILE_READ, ERR_FILE_READ},
                                {TK_FILE_SEEK, ERR_FILE_SEEK}};
    for (const Service &s : services) {
      reset(file);
      ASSERT_EQ(load(), RESULT_OK);
      const size_t count = tkCallCount(s.service);
      // A file read whole with its header needs no seek.
      ASSERT_TRUE(count > 0 || (s.service == TK_FILE_SEEK && file == kSmall))
          << s.service;

      for (size_t nth = 1; nth <= count; ++nth) {
        for (int persistent = 0; persistent < 2; ++persistent) {
          SCOPED_TRACE(::testing::Message()
                       << "service " << s.service << " call " << nth
                       << (persistent ? " onwards" : " once"));
          reset(file);
          tkFailCall(s.service, nth, persistent);
          const int32_t result = load();
          int32_t expected = s.result;
          // The row buffer is the allocation after the palette.
          if (s.service == TK_MEM_ALLOC && nth > allocsBeforePalette)
            expected = ERR_FAILURE;
          EXPECT_EQ(result, expected);
          EXPECT_EQ(tkLiveAllocations(), 0u);
          EXPECT_EQ(tkOpenHandles(), 0u);
          ASSERT_LE(host_.deliveries.size(), kSmallRows.size());
          for (size_t r = 0; r < host_.deliveries.size(); ++r)
            EXPECT_EQ(host_.deliveries[r].row, kSmallRows[r]) << "row " << r;
          // The palette is set exactly when the header was read.
          const bool headerRead = paletteCallIndex() >= 0;
          EXPECT_EQ(palette().empty(), !headerRead);
          if (!headerRead)
            expectBitmapUntouched();
        }
      }
    }
  }
}

} // namespace

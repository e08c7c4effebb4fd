// The information query through fltInfo, with host records laid out at the
// literal positions of the binary interface.
#include <cstring>
#include <string>
#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "tests/support/raw_records.h"

namespace {

std::string xbm(const std::string &width, const std::string &height) {
  return "#define t_width " + width + "\n#define t_height " + height +
         "\nstatic unsigned char t_bits[] = {\n0x01, 0x80, 0xff, 0x00 };\n";
}

const std::string kSixteenByTwo = xbm("16", "2");

// Every field the query writes.
const std::initializer_list<size_t> kWritten = {
    raw::kFileInfoFormat,    raw::kFileInfoWidth,
    raw::kFileInfoHeight,    raw::kFileInfoBitsPerPixel,
    raw::kFileInfoImageSize, raw::kFileInfo64,
    raw::kFileInfo68};

class InfoTest : public KernelTest {
protected:
  // Runs fltInfo on `text` in a file the host opened and positioned at
  // `entry`; `result` and `position` (the host's file position afterwards)
  // are kept, and the request record must come back unchanged.
  int32_t query(const std::string &text, int32_t entry = 0) {
    putFile("q.xbm", text);
    const int32_t handle = tkHostOpen("q.xbm");
    EXPECT_GE(handle, 0);
    if (entry != 0) {
      EXPECT_EQ(FileSeek(handle, entry, KERNEL_SEEK_SET), entry);
    }
    result = run(handle);
    position = tkPosition(handle);
    tkHostClose(handle);
    return result;
  }

  int32_t run(int32_t handle) {
    request = raw::InfoRequestBytes();
    info = raw::FileInfoBytes();
    request.put<int32_t>(raw::kInfoHandle, handle);
    request.put<void *>(raw::kInfoFileInfo, info.bytes);
    const raw::InfoRequestBytes before = request;
    const int32_t r = fltInfo(reinterpret_cast<InfoRequest *>(request.bytes));
    EXPECT_EQ(memcmp(before.bytes, request.bytes, sizeof request.bytes), 0)
        << "the request was written to";
    return r;
  }

  void expectDescribed(int32_t width, int32_t height, int32_t size) {
    EXPECT_EQ(result, RESULT_OK);
    EXPECT_EQ(info.get<int32_t>(raw::kFileInfoFormat), 110);
    EXPECT_EQ(info.get<int32_t>(raw::kFileInfoWidth), width);
    EXPECT_EQ(info.get<int32_t>(raw::kFileInfoHeight), height);
    EXPECT_EQ(info.get<int32_t>(raw::kFileInfoBitsPerPixel), 1);
    EXPECT_EQ(info.get<int32_t>(raw::kFileInfoImageSize), size);
    EXPECT_EQ(info.get<int32_t>(raw::kFileInfo64), 1);
    EXPECT_EQ(info.get<int32_t>(raw::kFileInfo68), 0);
    EXPECT_TRUE(info.untouchedExcept(kWritten));
  }

  void expectUntouched() {
    EXPECT_TRUE(info.untouchedExcept({})) << "FileInfo written on a failure";
  }

  raw::InfoRequestBytes request;
  raw::FileInfoBytes info;
  int32_t result = 0;
  int64_t position = -1;
};

TEST_F(InfoTest, DescribesSixteenByTwo) {
  query(kSixteenByTwo);
  expectDescribed(16, 2, 8);
  // The sniff read the whole (short) file; the header reader put the
  // position back where the sniff left it.
  EXPECT_EQ(position, static_cast<int64_t>(kSixteenByTwo.size()));
}

TEST_F(InfoTest, StartsFromAnyHostPosition) {
  query(kSixteenByTwo, 30);
  expectDescribed(16, 2, 8);
  EXPECT_EQ(position, static_cast<int64_t>(kSixteenByTwo.size()));
}

TEST_F(InfoTest, PositionIsAfterTheSniffsReadOfALongFile) {
  const std::string text = kSixteenByTwo + std::string(2000, ' ');
  query(text, 1500);
  expectDescribed(16, 2, 8);
  EXPECT_EQ(position, 1024);
}

TEST_F(InfoTest, NullFileInfoIsABadBufferWithoutAKernelCall) {
  putFile("q.xbm", kSixteenByTwo);
  const int32_t handle = tkHostOpen("q.xbm");
  raw::InfoRequestBytes req;
  req.put<int32_t>(raw::kInfoHandle, handle);
  req.put<void *>(raw::kInfoFileInfo, nullptr);
  EXPECT_EQ(fltInfo(reinterpret_cast<InfoRequest *>(req.bytes)),
            ERR_BAD_BUFFER);
  EXPECT_EQ(tkLogCount(), 0u);
  tkHostClose(handle);
}

// --- Sizes -----------------------------------------------------------------

struct SizeCase {
  const char *width;
  const char *height;
  int32_t result;
  int32_t w, h, size; // when described
};

class InfoSizeTest : public InfoTest,
                     public ::testing::WithParamInterface<SizeCase> {};

TEST_P(InfoSizeTest, SizeOrRejection) {
  const SizeCase &c = GetParam();
  const std::string text = xbm(c.width, c.height);
  query(text);
  // Described or not, the file is where the sniff's read left it.
  EXPECT_EQ(position, static_cast<int64_t>(text.size()));
  if (c.result == RESULT_OK) {
    expectDescribed(c.w, c.h, c.size);
  } else {
    EXPECT_EQ(result, c.result);
    expectUntouched();
  }
}

const SizeCase kSizes[] = {
    {"16", "2", RESULT_OK, 16, 2, 8},
    {"33", "1", RESULT_OK, 33, 1, 8},
    {"32", "1", RESULT_OK, 32, 1, 4},
    {"1", "1", RESULT_OK, 1, 1, 4},
    {"0x10", "020", RESULT_OK, 16, 16, 64},
    {"+7", "3", RESULT_OK, 7, 3, 12},
    {"2147483647", "1", RESULT_OK, INT32_MAX, 1, 268435456},
    {"0xffffffff", "1", RESULT_OK, INT32_MAX, 1, 268435456}, // saturates
    {"65536", "32767", RESULT_OK, 65536, 32767, 268427264},
    {"65536", "262143", RESULT_OK, 65536, 262143, 2147475456},
    {"1", "536870911", RESULT_OK, 1, 536870911, 2147483644},
    // Not images this library can describe.
    {"65536", "262144", ERR_INVALID_FORMAT, 0, 0, 0}, // exactly 2^31 bytes
    {"2147483647", "8", ERR_INVALID_FORMAT, 0, 0, 0},
    {"2147483647", "2147483647", ERR_INVALID_FORMAT, 0, 0, 0},
    {"1", "536870912", ERR_INVALID_FORMAT, 0, 0, 0},
    {"-1", "5", ERR_INVALID_FORMAT, 0, 0, 0},
    {"5", "-1", ERR_INVALID_FORMAT, 0, 0, 0},
    {"-2147483648", "-2147483648", ERR_INVALID_FORMAT, 0, 0, 0},
    {"0", "2", ERR_INVALID_FORMAT, 0, 0, 0},
    {"16", "0", ERR_INVALID_FORMAT, 0, 0, 0},
    {"abc", "2", ERR_INVALID_FORMAT, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Dimensions, InfoSizeTest, ::testing::ValuesIn(kSizes));

// --- The DXF sniff -----------------------------------------------------------

struct SniffCase {
  const char *name;
  std::string prefix; // put before a valid 16 x 2 XBM text
  bool dxf;
};

class InfoSniffTest : public InfoTest,
                      public ::testing::WithParamInterface<SniffCase> {};

TEST_P(InfoSniffTest, RejectsDxfWhateverFollows) {
  const SniffCase &c = GetParam();
  const std::string text = c.prefix + kSixteenByTwo;
  query(text, 5);
  if (c.dxf) {
    EXPECT_EQ(result, ERR_INVALID_FORMAT);
    expectUntouched();
    EXPECT_EQ(position, 0);
  } else {
    expectDescribed(16, 2, 8);
    EXPECT_EQ(position, static_cast<int64_t>(text.size()));
  }
}

const SniffCase kSniffs[] = {
    {"Comment", "999\n", true},
    {"CommentWithText", "999 drawn by hand\n", true},
    {"Section", "0\nSECTION\n", true},
    {"SectionCrLf", "  0\r\nSECTION\r\n", true},
    {"SectionLowerCase", "0 section\n", true},
    {"SectionMixedCase", "\t0\t\tSeCtIoN\n", true},
    {"LeadingBlankLines", "\n\r\n \t999\n", true},
    {"ZeroThenOtherWord", "0 ENTITIES\n", false},
    {"ZeroAlone", "0\n", false},
    {"SectionWithoutZero", "SECTION\n", false},
    {"LongerSectionWord", "0 SECTIONS\n", false},
    {"LongerComment", "9990\n", false},
    {"ShorterComment", "99\n", false},
    {"CommentNotFirst", "1 999\n", false},
    {"SectionAfterCommaToken", "0, SECTION\n", false},
    {"ZeroNotFirst", "x 0 SECTION\n", false},
    {"CommentInsideWord", "/*999*/\n", false},
};

INSTANTIATE_TEST_SUITE_P(Starts, InfoSniffTest, ::testing::ValuesIn(kSniffs),
                         [](const ::testing::TestParamInfo<SniffCase> &i) {
                           return i.param.name;
                         });

// The sniff examines exactly the 1024 bytes it reads. Line ends as padding
// separate tokens for the sniff, but 255 of them in a row are bad data for
// the header reader, which tells the two answers apart by the result and
// the position.
TEST_F(InfoTest, SniffSeesExactlyTheFirst1024Bytes) {
  struct Case {
    std::string text;
    bool dxf;
  } cases[] = {
      {std::string(1021, '\n') + "999", true},
      {std::string(1021, '\n') + "999\n", true},
      {std::string(1022, '\n') + "999", false}, // "99" is what was read
      {std::string(1024, '\n') + "999", false},
      {std::string(1016, '\n') + "0 SECTION", false}, // "SECTIO"
      {std::string(1015, '\n') + "0 SECTION", true},
      {std::string(1023, '\n') + "0 SECTION", false},
  };
  for (const Case &c : cases) {
    query(c.text);
    if (c.dxf) {
      EXPECT_EQ(result, ERR_INVALID_FORMAT) << c.text.size();
      EXPECT_EQ(position, 0) << c.text.size();
    } else {
      EXPECT_EQ(result, ERR_BAD_DATA) << c.text.size();
      EXPECT_EQ(position, 1024) << c.text.size();
    }
    expectUntouched();
  }
}

TEST_F(InfoTest, EmptyFileIsNotDxfAndBadData) {
  query("");
  EXPECT_EQ(result, ERR_BAD_DATA);
  EXPECT_EQ(position, 0);
  expectUntouched();
}

// --- Header failures through the query ---------------------------------------

struct FailureCase {
  const char *name;
  std::string text;
  int32_t result;
};

class InfoFailureTest : public InfoTest,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InfoFailureTest, ReturnsTheHeaderReadersCodeAndWritesNothing) {
  const FailureCase &c = GetParam();
  query(c.text, 3);
  EXPECT_EQ(result, c.result);
  expectUntouched();
  EXPECT_EQ(position,
            static_cast<int64_t>(std::min<size_t>(c.text.size(), 1024)));
}

const FailureCase kFailures[] = {
    {"NoDefine", "static unsigned char t_bits[] = { 0x00 };\n", ERR_BAD_DATA},
    {"EndBeforeArrayLine", "#define t_width 8\n#define t_height 1\n",
     ERR_BAD_DATA},
    {"EndBeforeBrace",
     "#define t_width 8\n#define t_height 1\nstatic char t_bits[] =\n",
     ERR_BAD_DATA},
    {"BinaryFirstLine", "\x89PNG\r\n\x1a\n" + kSixteenByTwo, ERR_BAD_DATA},
    {"ControlByte", "#define t_width 8\x01\n" + kSixteenByTwo, ERR_BAD_DATA},
    {"DeleteByte", kSixteenByTwo.substr(0, 40) + "\x7f" + kSixteenByTwo,
     ERR_BAD_DATA},
    {"LongLineWithoutComma", std::string(255, 'x') + "\n" + kSixteenByTwo,
     ERR_BAD_DATA},
    {"ArrayOfInts",
     "#define t_width 8\n#define t_height 1\nstatic int t_bits[] = {0};\n",
     ERR_INVALID_FORMAT},
    {"ZeroHeight", xbm("8", "0"), ERR_INVALID_FORMAT},
    {"NoHeight", "#define t_width 8\nstatic unsigned char t_bits[] = {0};\n",
     ERR_INVALID_FORMAT},
    {"ArrayNamedForAnotherBase",
     "#define a_x_hot 3\n#define a_width 8\n#define a_height 1\n"
     "static char a_bits[] = {0};\n",
     ERR_BAD_DATA},
};

INSTANTIATE_TEST_SUITE_P(Header, InfoFailureTest,
                         ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase> &i) {
                           return i.param.name;
                         });

// --- Header variants the query describes -------------------------------------

struct VariantCase {
  const char *name;
  std::string text;
  int32_t width, height;
};

class InfoVariantTest : public InfoTest,
                        public ::testing::WithParamInterface<VariantCase> {};

TEST_P(InfoVariantTest, Describes) {
  const VariantCase &c = GetParam();
  query(c.text);
  const int64_t w = c.width, h = c.height;
  expectDescribed(c.width, c.height,
                  static_cast<int32_t>((w + 31) / 32 * 4 * h));
}

const VariantCase kVariants[] = {
    {"CrLf",
     "#define t_width 16\r\n#define t_height 2\r\n"
     "static unsigned char t_bits[] = {\r\n0x01, 0x80, 0xff, 0x00 };\r\n",
     16, 2},
    {"CrOnly",
     "#define t_width 16\r#define t_height 2\r"
     "static unsigned char t_bits[] = {\r0x01, 0x80 };\r",
     16, 2},
    {"TabsAndBlankLines",
     "\n\n#define\tt_width\t16\n\n\n#define t_height\t\t2\n\n"
     "static\tunsigned\tchar\tt_bits[]\t=\t{\n0x01 };",
     16, 2},
    {"ShortArray",
     "#define t_width 16\n#define t_height 2\n"
     "static unsigned short t_bits[] = {\n0x0180, 0xff00 };\n",
     16, 2},
    {"BraceOnALaterLine",
     "#define t_width 16\n#define t_height 2\n"
     "static unsigned char t_bits[] =\n\n{\n0x01, 0x80, 0xff, 0x00 };\n",
     16, 2},
    {"HotSpotFirst",
     "#define a_x_hot 3\n#define a_y_hot 1\n#define a_width 8\n"
     "#define a_height 4\nstatic char a_x_bits[] = {0};\n",
     8, 4},
    {"SuffixOnlyCounts",
     "#define a_width 8\n#define b_height 4\nstatic char a_bits[] = {0};\n", 8,
     4},
    {"LaterDefineOverrides",
     "#define a_width 8\n#define a_height 4\n#define a_width 24\n"
     "static char a_bits[] = {0};\n",
     24, 4},
    {"NoBlankAfterDefine",
     "#definet_width 16\n#definet_height 2\nstatic char t_bits[] = {0};\n", 16,
     2},
    {"LastLineWithoutLineEnd",
     "#define t_width 9\n#define t_height 3\nstatic char t_bits[] = {", 9, 3},
    {"LongCommaLineBeforeTheHeader",
     std::string(100, ' ') + std::string(100, ',') + std::string(100, ' ') +
         "\n" + kSixteenByTwo,
     16, 2},
};

INSTANTIATE_TEST_SUITE_P(Texts, InfoVariantTest, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<VariantCase> &i) {
                           return i.param.name;
                         });

// --- Kernel faults
// -------------------------------------------------------------

// Fails, one at a time, every call of one service that a clean query of the
// 16 x 2 file makes. The query's block comes first (ERR_NO_MEMORY without
// it); then the sniff seeks to the start and fills the block. The sniff's
// reads only decide whether the file is DXF, and a failed one counts as no
// bytes, so the query still succeeds; every later failure is the query's
// failure. Nothing is left allocated or open.
class InfoFaultTest : public InfoTest,
                      public ::testing::WithParamInterface<int32_t> {
protected:
  struct Call {
    int32_t service;
    size_t nth; // 1-based among the service's calls
    bool inSniff;
  };

  // The calls of a clean run; the sniff's are its seek and the reads that
  // follow it.
  std::vector<Call> cleanRun(const std::string &text) {
    tkReset();
    query(text);
    EXPECT_EQ(result, RESULT_OK);
    std::vector<Call> out;
    size_t counts[TK_SERVICE_COUNT] = {};
    bool sniff = false, sniffDone = false;
    for (const TkCall &c : calls()) {
      const bool file = c.service == TK_FILE_SEEK || c.service == TK_FILE_READ;
      if (!sniffDone && !sniff && c.service == TK_FILE_SEEK)
        sniff = true;
      else if (sniff && !file)
        sniff = false, sniffDone = true;
      out.push_back({c.service, ++counts[c.service], sniff});
    }
    return out;
  }
};

TEST_P(InfoFaultTest, EveryCallOfTheService) {
  const int32_t service = GetParam();
  const int32_t code = service == TK_FILE_SEEK   ? ERR_FILE_SEEK
                       : service == TK_FILE_READ ? ERR_FILE_READ
                                                 : ERR_NO_MEMORY;
  // The second file is longer than the sniff: the host's position is put
  // back after it with a seek of its own.
  size_t tried = 0;
  for (const std::string &text :
       {kSixteenByTwo, kSixteenByTwo + std::string(2000, ' ') + "\n"}) {
    for (const Call &c : cleanRun(text)) {
      if (c.service != service)
        continue;
      ++tried;
      tkReset();
      tkFailCall(service, c.nth, 0);
      query(text);
      if (c.inSniff && service != TK_FILE_SEEK) {
        expectDescribed(16, 2, 8);
      } else {
        EXPECT_EQ(result, code) << "call " << c.nth;
        expectUntouched();
      }
      EXPECT_EQ(tkLiveAllocations(), 0u) << "call " << c.nth;
      EXPECT_EQ(tkOpenHandles(), 0u) << "call " << c.nth;
    }
  }
  EXPECT_GE(tried, 3u);
}

INSTANTIATE_TEST_SUITE_P(Services, InfoFaultTest,
                         ::testing::Values(TK_FILE_SEEK, TK_FILE_READ,
                                           TK_MEM_ALLOC),
                         [](const ::testing::TestParamInfo<int32_t> &i) {
                           return std::string(i.param == TK_FILE_SEEK ? "Seek"
                                              : i.param == TK_FILE_READ
                                                  ? "Read"
                                                  : "Alloc");
                         });

// A DXF file that is also valid XBM text: when the sniff cannot read it, it
// is not taken for DXF and is described. (A sniff that cannot seek to the
// start fails the query with ERR_FILE_SEEK, and a query without its block
// with ERR_NO_MEMORY.) A kernel that then cannot tell where the failed read
// left the file fails the query with ERR_FILE_SEEK, and the file is moved
// nowhere else.
TEST_F(InfoTest, SniffThatCannotReadLetsTheQueryGoOn) {
  const std::string text = "999\n" + kSixteenByTwo;
  tkFailCall(TK_FILE_READ, 1, 0);
  query(text);
  expectDescribed(16, 2, 8);
  EXPECT_EQ(tkLiveAllocations(), 0u);

  tkReset();
  tkFailCall(TK_FILE_READ, 1, 0);
  tkFailCall(TK_FILE_SEEK, 2, 0);
  query(text);
  EXPECT_EQ(result, ERR_FILE_SEEK);
  expectUntouched();
  EXPECT_EQ(tkCallCount(TK_FILE_SEEK), 2u); // the sniff's and the failed one
  EXPECT_EQ(tkLiveAllocations(), 0u);

  tkReset();
  tkFailCall(TK_MEM_ALLOC, 1, 0);
  query(text);
  EXPECT_EQ(result, ERR_NO_MEMORY);
  expectUntouched();
  EXPECT_EQ(tkCallCount(TK_FILE_SEEK) + tkCallCount(TK_FILE_READ), 0u);
}

TEST_F(InfoTest, DxfThatCannotBeRewoundIsASeekFailure) {
  tkFailCall(TK_FILE_SEEK, 2, 0);
  query("999\n" + kSixteenByTwo);
  EXPECT_EQ(result, ERR_FILE_SEEK);
  expectUntouched();
}

// A kernel that returns fewer bytes than asked changes nothing.
TEST_F(InfoTest, ShortReads) {
  const std::string longLine =
      std::string(200, ' ') + "0x1, 0x2, 0x3," + std::string(100, ' ') + "\n";
  const std::string text = longLine + kSixteenByTwo;
  for (uint32_t limit : {1u, 2u, 3u, 7u, 64u, 255u, 256u, 1000u}) {
    tkReset();
    tkSetReadLimit(limit);
    query(text);
    expectDescribed(16, 2, 8);
    EXPECT_EQ(position, static_cast<int64_t>(text.size())) << limit;

    tkReset();
    tkSetReadLimit(limit);
    query("0\r\nSECTION\n" + kSixteenByTwo);
    EXPECT_EQ(result, ERR_INVALID_FORMAT) << limit;
    EXPECT_EQ(position, 0) << limit;
  }
}

} // namespace

#include <string>

#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "xbm/write/base_name.h"
#include "xbm/write/header_writer.h"

namespace {

class HeaderWriterTest : public KernelTest {
protected:
  int32_t handle = -1;
  XbmHeader header{};
  char name[kXbmIdentifierBufferSize] = "t_xbm";

  void SetUp() override {
    KernelTest::SetUp();
    handle = FileOpen("out.xbm", 0x0302, 0x0080);
    ASSERT_GE(handle, 0);
    header.baseName = name;
    header.width = 16;
    header.height = 2;
    tkClearLog();
  }
  void TearDown() override {
    FileClose(handle);
    KernelTest::TearDown();
  }
};

TEST_F(HeaderWriterTest, WritesTheThreeLinesAtOffsetZeroInOneWrite) {
  ASSERT_EQ(FileWrite(handle, "junk", 4), 4); // the position is not 0
  tkClearLog();
  ASSERT_EQ(xbmWriteHeader(handle, &header), RESULT_OK);
  EXPECT_EQ(fileBytes("out.xbm"), "#define t_xbm_width 16 \n"
                                  "#define t_xbm_height 2 \n"
                                  "static unsigned char t_xbm_bits[] = { ");
  EXPECT_EQ(serviceSequence(),
            (std::vector<int32_t>{TK_MEM_ALLOC, TK_FILE_SEEK, TK_FILE_WRITE,
                                  TK_MEM_FREE}));
  EXPECT_EQ(calls()[0].a, 1024);
  EXPECT_EQ(calls()[2].c, 86);
}

TEST_F(HeaderWriterTest, ExtremeSizesAndTheLongestIdentifierFit) {
  const std::string id(kXbmMaxIdentifierLength, 'w');
  memcpy(name, id.c_str(), id.size() + 1);
  header.width = -2147483647 - 1;
  header.height = 2147483647;
  ASSERT_EQ(xbmWriteHeader(handle, &header), RESULT_OK);
  const std::string expected = "#define " + id + "_width -2147483648 \n" +
                               "#define " + id + "_height 2147483647 \n" +
                               "static unsigned char " + id + "_bits[] = { ";
  EXPECT_EQ(fileBytes("out.xbm"), expected);
}

TEST_F(HeaderWriterTest, ANameTooLongForALineIsRefusedUnwritten) {
  // Callers pass identifiers from xbmBaseName; a longer one would be cut
  // by the line's scratch buffer, whichever of the three lines is the first
  // that does not fit its 255 characters.
  const struct {
    size_t length;
    int32_t width, height;
  } cases[] = {
      {kXbmIdentifierBufferSize - 1, 16, 2}, // the width line
      {238, 1, 2147483647},                  // the height line: 238 + 27
      {223, 16, 2},                          // the array line: 223 + 33
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    const std::string id(c.length, 'w');
    memcpy(name, id.c_str(), id.size() + 1);
    header.width = c.width;
    header.height = c.height;
    EXPECT_EQ(xbmWriteHeader(handle, &header), ERR_BAD_BUFFER);
  }
  header.baseName = nullptr;
  EXPECT_EQ(xbmWriteHeader(handle, &header), ERR_BAD_BUFFER);
  EXPECT_EQ(xbmWriteHeader(handle, nullptr), ERR_BAD_BUFFER);
  EXPECT_EQ(tkCallCount(TK_FILE_WRITE), 0u);
  EXPECT_EQ(tkLiveAllocations(), 0u);
}

TEST_F(HeaderWriterTest, KernelFailuresReleaseTheBuffer) {
  tkFailCall(TK_MEM_ALLOC, 1, 0);
  EXPECT_EQ(xbmWriteHeader(handle, &header), ERR_NO_MEMORY);
  tkFailCall(TK_FILE_SEEK, 1, 0);
  EXPECT_EQ(xbmWriteHeader(handle, &header), ERR_FILE_SEEK);
  EXPECT_EQ(tkCallCount(TK_FILE_WRITE), 0u);
  tkFailCall(TK_FILE_WRITE, 1, 0);
  EXPECT_EQ(xbmWriteHeader(handle, &header), ERR_FILE_WRITE);
  tkSetWriteLimit(85);
  EXPECT_EQ(xbmWriteHeader(handle, &header), ERR_FILE_WRITE);
}

} // namespace

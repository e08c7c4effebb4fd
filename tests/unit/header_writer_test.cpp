#include <memory>
#include <string>

#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "xbm/write/base_name.h"
#include "xbm/write/block_writer.h"
#include "xbm/write/header_writer.h"

namespace {

class HeaderWriterTest : public KernelTest {
protected:
  int32_t handle = -1;
  XbmSaveHeader header{};
  char name[kXbmIdentifierBufferSize] = "t_xbm";

  void SetUp() override {
    KernelTest::SetUp();
    handle = FileOpen("out.xbm", 0x0302, 0x0080);
    ASSERT_GE(handle, 0);
    header.baseName = name;
    header.width = 16;
    header.height = 2;
    writer = std::make_unique<XbmWriter>(handle);
    ASSERT_TRUE(writer->ok());
    tkClearLog();
  }
  void TearDown() override {
    writer.reset();
    FileClose(handle);
    KernelTest::TearDown();
  }
  // Stages the header and writes what was staged.
  int32_t write() {
    const int32_t result = xbmWriteHeader(writer.get(), &header);
    if (result == RESULT_OK && !writer->flush())
      return ERR_FILE_WRITE;
    return result;
  }

  std::unique_ptr<XbmWriter> writer;
};

// The header is staged: the file is positioned at its start, and the 86
// bytes go out in one write when the block is written.
TEST_F(HeaderWriterTest, StagesTheThreeLinesAtOffsetZero) {
  ASSERT_EQ(FileWrite(handle, "junk", 4), 4); // the position is not 0
  tkClearLog();
  ASSERT_EQ(xbmWriteHeader(writer.get(), &header), RESULT_OK);
  EXPECT_EQ(serviceSequence(), (std::vector<int32_t>{TK_FILE_SEEK}));
  ASSERT_TRUE(writer->flush());
  EXPECT_EQ(fileBytes("out.xbm"), "#define t_xbm_width 16 \n"
                                  "#define t_xbm_height 2 \n"
                                  "static unsigned char t_xbm_bits[] = { ");
  EXPECT_EQ(serviceSequence(),
            (std::vector<int32_t>{TK_FILE_SEEK, TK_FILE_WRITE}));
  EXPECT_EQ(calls()[1].c, 86);
}

TEST_F(HeaderWriterTest, ExtremeSizesAndTheLongestIdentifierFit) {
  const std::string id(kXbmMaxIdentifierLength, 'w');
  memcpy(name, id.c_str(), id.size() + 1);
  header.width = -2147483647 - 1;
  header.height = 2147483647;
  ASSERT_EQ(write(), RESULT_OK);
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
    EXPECT_EQ(xbmWriteHeader(writer.get(), &header), ERR_BAD_BUFFER);
    EXPECT_EQ(writer->length, 0u); // nothing staged
  }
  header.baseName = nullptr;
  EXPECT_EQ(xbmWriteHeader(writer.get(), &header), ERR_BAD_BUFFER);
  EXPECT_EQ(xbmWriteHeader(writer.get(), nullptr), ERR_BAD_BUFFER);
  EXPECT_EQ(writer->length, 0u);
  EXPECT_TRUE(writer->flush());
  EXPECT_EQ(tkCallCount(TK_FILE_WRITE), 0u);
  EXPECT_EQ(tkLiveAllocations(), 1u); // the writer's block alone
}

// A failed seek stages nothing; a failed or short write of the block fails
// the write and every later one.
TEST_F(HeaderWriterTest, KernelFailures) {
  tkFailCall(TK_FILE_SEEK, 1, 0);
  EXPECT_EQ(xbmWriteHeader(writer.get(), &header), ERR_FILE_SEEK);
  EXPECT_EQ(writer->length, 0u);
  EXPECT_EQ(tkCallCount(TK_FILE_WRITE), 0u);
  tkFailCall(TK_FILE_WRITE, 1, 0);
  EXPECT_EQ(write(), ERR_FILE_WRITE);
  EXPECT_FALSE(writer->flush());
  for (uint32_t limit : {1u, 85u}) {
    writer.reset();
    FileClose(handle);
    tkReset();
    tkSetWriteLimit(limit);
    handle = FileOpen("out.xbm", 0x0302, 0x0080);
    writer = std::make_unique<XbmWriter>(handle);
    EXPECT_EQ(write(), ERR_FILE_WRITE) << limit;
  }
}

} // namespace

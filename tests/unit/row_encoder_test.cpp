#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "xbm/write/header_writer.h"
#include "xbm/write/row_encoder.h"

namespace {

class RowEncoderTest : public KernelTest {
protected:
  int32_t handle = -1;
  XbmHeader header{};

  void SetUp() override {
    KernelTest::SetUp();
    handle = FileOpen("out.xbm", 0x0302, 0x0080);
    ASSERT_GE(handle, 0);
    tkClearLog();
  }
  void TearDown() override {
    FileClose(handle);
    KernelTest::TearDown();
  }
  int32_t row(std::vector<uint8_t> bytes, int32_t width, bool last,
              int32_t rowBytes = -1) {
    header.width = width;
    return xbmWriteRow(handle, &header, bytes.data(),
                       rowBytes < 0 ? static_cast<int32_t>(bytes.size())
                                    : rowBytes,
                       last ? 1 : 0);
  }
  std::string written() const { return fileBytes("out.xbm"); }
};

TEST_F(RowEncoderTest, TokensAreBitReversedAndOptionallyInverted) {
  ASSERT_EQ(row({0x01, 0x80}, 16, false), RESULT_OK);
  EXPECT_EQ(written(), "\n 0x80 , 0x01 ,");
  header.invert = 1;
  ASSERT_EQ(row({0x01, 0x80}, 16, false), RESULT_OK);
  EXPECT_EQ(written(), "\n 0x80 , 0x01 ,\n 0x7f , 0xfe ,");
  header.invert = 0;
  ASSERT_EQ(row({0xff, 0x00}, 16, true), RESULT_OK);
  EXPECT_EQ(written(), "\n 0x80 , 0x01 ,\n 0x7f , 0xfe ,\n 0xff , 0x00 }; \n");
}

TEST_F(RowEncoderTest, OnlyTheBytesTheWidthNeedsAreWritten) {
  ASSERT_EQ(row({0x0f, 0xaa, 0x55}, 8, false), RESULT_OK);
  EXPECT_EQ(written(), "\n 0xf0 ,");
  EXPECT_EQ(row({0x0f}, 9, false), ERR_BAD_BUFFER);
  EXPECT_EQ(row({0x0f, 0x01}, 16, false, 1), ERR_BAD_BUFFER);
  EXPECT_EQ(xbmWriteRow(handle, &header, nullptr, 2, 0), ERR_BAD_BUFFER);
  const uint8_t bytes[2] = {0x0f, 0x01};
  EXPECT_EQ(xbmWriteRow(handle, nullptr, bytes, 2, 0), ERR_BAD_BUFFER);
  EXPECT_EQ(written(), "\n 0xf0 ,"); // nothing more written
}

TEST_F(RowEncoderTest, AZeroWidthRowIsItsLineEndAndTheLastOneTheClosing) {
  ASSERT_EQ(row({}, 0, false), RESULT_OK);
  ASSERT_EQ(row({}, 0, true), RESULT_OK);
  EXPECT_EQ(written(), "\n}; \n");
}

TEST_F(RowEncoderTest, WidthsNearTheLimitNeedNoOverflowingSize) {
  EXPECT_EQ(xbmSavedRowBytes(2147483647), 268435456);
  EXPECT_EQ(xbmSavedRowBytes(2147483641), 268435456);
  EXPECT_EQ(xbmSavedRowBytes(-1), 0);
  EXPECT_EQ(xbmSavedRowBytes(-2147483647 - 1), 0);
  // A row too short for a huge width is refused before anything is written.
  EXPECT_EQ(row({1, 2, 3}, 2147483647, true), ERR_BAD_BUFFER);
  EXPECT_EQ(written(), "");
}

TEST_F(RowEncoderTest, EachCallTakesAndReturnsOneStagingBuffer) {
  ASSERT_EQ(row(std::vector<uint8_t>(300, 0x11), 2400, true), RESULT_OK);
  EXPECT_EQ(tkCallCount(TK_MEM_ALLOC), 1u);
  EXPECT_EQ(tkCallCount(TK_MEM_FREE), 1u);
  EXPECT_EQ(calls()[0].a, static_cast<int64_t>(kXbmStagingSize));
  tkFailCall(TK_MEM_ALLOC, 2, 0);
  EXPECT_EQ(row({1}, 8, false), ERR_NO_MEMORY);
}

TEST_F(RowEncoderTest, AFailedWriteAtAnyPointFailsTheRow) {
  // A 146-byte last row takes two writes: the tokens and the closing text.
  for (size_t nth : {1u, 2u}) {
    SCOPED_TRACE(nth);
    tkReset();
    handle = FileOpen("out.xbm", 0x0302, 0x0080);
    tkFailCall(TK_FILE_WRITE, nth, 0);
    EXPECT_EQ(row(std::vector<uint8_t>(146, 0), 146 * 8, true), ERR_FILE_WRITE);
    EXPECT_EQ(tkCallCount(TK_FILE_WRITE), nth);
  }
}

} // namespace

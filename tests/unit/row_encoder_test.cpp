#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "xbm/write/block_writer.h"
#include "xbm/write/row_encoder.h"

namespace {

class RowEncoderTest : public KernelTest {
protected:
  int32_t handle = -1;
  XbmSaveHeader header{};

  void SetUp() override {
    KernelTest::SetUp();
    reopen();
  }
  void TearDown() override {
    close();
    KernelTest::TearDown();
  }
  void close() {
    writer.reset();
    FileClose(handle);
  }
  void reopen() {
    handle = FileOpen("out.xbm", 0x0302, 0x0080);
    ASSERT_GE(handle, 0);
    writer = std::make_unique<XbmWriter>(handle);
    ASSERT_TRUE(writer->ok());
    tkClearLog();
  }
  int32_t row(std::vector<uint8_t> bytes, int32_t width, bool last,
              int32_t rowBytes = -1) {
    header.width = width;
    return xbmWriteRow(writer.get(), &header, bytes.data(),
                       rowBytes < 0 ? static_cast<int32_t>(bytes.size())
                                    : rowBytes,
                       last ? 1 : 0);
  }
  // The file's bytes once what was staged is written.
  std::string written() {
    EXPECT_TRUE(writer->flush());
    return fileBytes("out.xbm");
  }

  std::unique_ptr<XbmWriter> writer;
};

// The text of rows as the format has it, from the rules: every row on a new
// line, each byte bit-reversed as " 0x%02x ,", the last comma given way to
// "}; " and LF.
std::string expectedText(const std::vector<std::vector<uint8_t>> &rows) {
  std::string text;
  for (const std::vector<uint8_t> &r : rows) {
    text += '\n';
    for (uint8_t b : r) {
      unsigned v = 0;
      for (int k = 0; k < 8; ++k)
        if (b & (1u << k))
          v |= 0x80u >> k;
      char token[8];
      snprintf(token, sizeof token, " 0x%02x ,", v);
      text += token;
    }
  }
  text.pop_back();
  return text + "}; \n";
}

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
  EXPECT_EQ(xbmWriteRow(writer.get(), &header, nullptr, 2, 0), ERR_BAD_BUFFER);
  const uint8_t bytes[2] = {0x0f, 0x01};
  EXPECT_EQ(xbmWriteRow(writer.get(), nullptr, bytes, 2, 0), ERR_BAD_BUFFER);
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

// Rows are staged across calls in the block: no allocation, and a write
// only when the block is full (all but the last write fill it to within a
// token) and when the writer is flushed.
TEST_F(RowEncoderTest, RowsAreWrittenABlockAtATime) {
  std::vector<std::vector<uint8_t>> rows;
  for (int i = 0; i < 100; ++i) {
    rows.emplace_back(300, static_cast<uint8_t>(i));
    ASSERT_EQ(row(rows.back(), 2400, i == 99), RESULT_OK);
  }
  EXPECT_EQ(tkCallCount(TK_MEM_ALLOC), 0u);
  const std::string text = written();
  EXPECT_EQ(text, expectedText(rows));
  const size_t writes = tkCallCount(TK_FILE_WRITE);
  EXPECT_LE(writes, text.size() / (kXbmBlockSize - 6) + 1);
  const std::vector<TkCall> log = calls();
  for (size_t i = 0; i + 1 < log.size(); ++i) {
    if (log[i].service == TK_FILE_WRITE) {
      EXPECT_GT(log[i].c, kXbmBlockSize - 7);
    }
  }
}

// The closing text where the last row's final comma falls at every place
// near the end of the block: at its last byte, before it, or past it. Rows
// of one byte before the 63 rows of 146 move the last row's tokens through
// every position modulo a token's length.
TEST_F(RowEncoderTest, TheClosingTextAtEveryPlaceNearTheBlocksEnd) {
  for (int ones = 0; ones < 7; ++ones) {
    for (int more = 0; more < 2; ++more) {
      SCOPED_TRACE(::testing::Message() << ones << " " << more);
      close();
      tkReset();
      reopen();
      std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(ones),
                                             std::vector<uint8_t>{0x01});
      rows.insert(rows.end(), 63, std::vector<uint8_t>(146, 0x80));
      // Tokens of the last row that fit the block: its comma at most 6
      // bytes before the block's end; one more crosses it.
      const int32_t staged = 8 * ones + 63 * 1023 + 1;
      rows.emplace_back(
          static_cast<size_t>((kXbmBlockSize - staged) / 7 + more), 0x3c);
      for (size_t r = 0; r < rows.size(); ++r) {
        header.width = static_cast<int32_t>(rows[r].size() * 8);
        ASSERT_EQ(xbmWriteRow(writer.get(), &header, rows[r].data(),
                              static_cast<int32_t>(rows[r].size()),
                              r + 1 == rows.size() ? 1 : 0),
                  RESULT_OK);
      }
      EXPECT_EQ(written(), expectedText(rows));
    }
  }
}

// Rows of one byte, eight characters each, fill the block exactly: the row
// after them finds no room for its line end and starts a new block.
TEST_F(RowEncoderTest, ARowAfterAFullBlockStartsTheNextOne) {
  const size_t full = kXbmBlockSize / 8;
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    close();
    tkReset();
    reopen();
    if (fail)
      tkFailCall(TK_FILE_WRITE, 1, 0);
    std::vector<std::vector<uint8_t>> rows;
    for (size_t r = 0; r < full; ++r) {
      rows.push_back({static_cast<uint8_t>(r)});
      ASSERT_EQ(row(rows.back(), 8, false), RESULT_OK);
    }
    EXPECT_EQ(tkCallCount(TK_FILE_WRITE), 0u);
    rows.push_back({0x01});
    if (fail) {
      EXPECT_EQ(row(rows.back(), 8, true), ERR_FILE_WRITE);
      EXPECT_FALSE(writer->flush());
      continue;
    }
    ASSERT_EQ(row(rows.back(), 8, true), RESULT_OK);
    ASSERT_EQ(tkCallCount(TK_FILE_WRITE), 1u);
    EXPECT_EQ(calls()[0].c, kXbmBlockSize);
    EXPECT_EQ(written(), expectedText(rows));
  }
}

TEST_F(RowEncoderTest, AFailedWriteAtAnyPointFailsTheRowAndTheRest) {
  const struct {
    size_t bytes;
    size_t nth;
  } cases[] = {
      // A row of 20000 bytes fills the block twice before it ends.
      {20000, 1},
      {20000, 2},
      // 9362 tokens after the line end leave 2 bytes once the final comma
      // is dropped: the closing text needs a write first.
      {9362, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bytes << " " << c.nth);
    close();
    tkReset();
    reopen();
    tkFailCall(TK_FILE_WRITE, c.nth, 0);
    const int32_t width = static_cast<int32_t>(c.bytes * 8);
    EXPECT_EQ(row(std::vector<uint8_t>(c.bytes, 0), width, true),
              ERR_FILE_WRITE);
    EXPECT_EQ(tkCallCount(TK_FILE_WRITE), c.nth);
    EXPECT_FALSE(writer->flush());
    EXPECT_EQ(tkCallCount(TK_FILE_WRITE), c.nth);
  }
}

} // namespace

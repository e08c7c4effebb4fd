// The row decoder on its own: the test places a block reader at the first
// value itself and passes a header of its own, then checks each row's bytes,
// the reader's position between rows and the result codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "xbm/read/block_reader.h"
#include "xbm/read/row_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char kName[] = "rows.xbm";
constexpr uint8_t kMarker = 0x77;
constexpr size_t kGuard = 4;

class RowDecoderTest : public KernelTest {
protected:
  void TearDown() override {
    close();
    KernelTest::TearDown();
  }

  // Holds `text` as the open file, read through a block reader from its
  // start; the log starts afresh.
  void open(const std::string &text, int32_t position = 0) {
    putFile(kName, text);
    handle_ = tkHostOpen(kName);
    ASSERT_GE(handle_, 0);
    reader_ = std::make_unique<XbmReader>(handle_, position);
    ASSERT_TRUE(reader_->ok());
    decoder_ = std::make_unique<XbmRowDecoder>(reader_.get());
    tkClearLog();
  }
  void close() {
    decoder_.reset();
    reader_.reset();
    if (handle_ >= 0)
      tkHostClose(handle_);
    handle_ = -1;
  }

  // Decodes one row of `width` pixels into a buffer of the matching size,
  // pre-filled with a marker so that bytes left unwritten show, and followed
  // by guard bytes that must stay untouched.
  int32_t decode(int32_t width, uint8_t element, Bytes *row) {
    XbmHeader header{};
    header.width = width;
    const size_t size = static_cast<size_t>((width + 7) / 8);
    Bytes buffer(size + kGuard, kMarker);
    const int32_t result = xbmReadRow(decoder_.get(), &header, buffer.data(),
                                      static_cast<int32_t>(size), element);
    EXPECT_EQ(Bytes(buffer.begin() + static_cast<long>(size), buffer.end()),
              Bytes(kGuard, kMarker))
        << "written beyond the row";
    row->assign(buffer.begin(), buffer.begin() + static_cast<long>(size));
    return result;
  }

  int64_t position() const {
    int32_t at = -1;
    EXPECT_EQ(reader_->tell(&at), RESULT_OK);
    return at;
  }

  int32_t handle_ = -1;
  std::unique_ptr<XbmReader> reader_;
  std::unique_ptr<XbmRowDecoder> decoder_;
};

// One decode case: the text, the row width and element width, and for
// each row its bytes and the file position after it, given as the text up
// to which the file has been consumed (its first occurrence).
struct RowCase {
  const char *name;
  std::string text;
  int32_t width;
  uint8_t element;
  std::vector<Bytes> rows;
  std::vector<std::string> consumedThrough;
};

void PrintTo(const RowCase &c, std::ostream *os) {
  *os << c.name;
}

// Byte `v` with its bit order reversed, done bit by bit.
uint8_t reversed(unsigned v) {
  uint8_t r = 0;
  for (int k = 0; k < 8; ++k)
    if (v & (1u << k))
      r = static_cast<uint8_t>(r | (0x80u >> k));
  return r;
}

// Offset right after the `n`th comma of the text.
size_t offsetAfterComma(const std::string &text, size_t n) {
  size_t at = 0;
  for (size_t i = 0; i < n; ++i)
    at = text.find(',', at) + 1;
  return at;
}

int64_t offsetAfter(const std::string &text, const std::string &marker) {
  const size_t at = text.find(marker);
  return at == std::string::npos ? -1
                                 : static_cast<int64_t>(at + marker.size());
}

std::vector<RowCase> rowCases() {
  std::vector<RowCase> cases = {
      {"HexBytes",
       " 0x01, 0x80, 0xff, 0x00 };\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x01}, {0xff, 0x00}},
       {" 0x01, 0x80,", "};\n"}},
      {"DecimalBytes",
       " 1, 128, 255, 0 };\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x01}, {0xff, 0x00}},
       {" 1, 128,", "};\n"}},
      {"OctalBytes",
       "01, 0200, 0377, 00\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x01}, {0xff, 0x00}},
       {"01, 0200,", "00\n"}},
      {"UpperCaseHexAndSigns",
       "0X0F, +0x10, -1, 0\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0xf0}, {0x08}, {0xff}, {0x00}},
       {"0X0F,", "+0x10,", "-1,", "0\n"}},
      {"OneValuePerRowMidLine",
       "0x01,0x02,0x03,0x04",
       8,
       XBM_ELEMENT_BYTE,
       {{0x80}, {0x40}, {0xc0}, {0x20}},
       {"0x01,", "0x02,", "0x03,", "0x04"}},
      {"WordsTwoRows",
       "0x0102, 0x8040,\n 0xffff, 0x0001 };\n",
       32,
       XBM_ELEMENT_WORD,
       {{0x40, 0x80, 0x02, 0x01}, {0xff, 0xff, 0x80, 0x00}},
       {"0x8040,", "};\n"}},
      {"WordsOddRowLengthDropsTheLastHighByte",
       "0x0001, 0x0080, 0x8001, 0x00ff,\n",
       24,
       XBM_ELEMENT_WORD,
       {{0x80, 0x00, 0x01}, {0x80, 0x01, 0xff}},
       {"0x0080,", "0x00ff,"}},
      {"WordsOfOneByteRow",
       "0x1234, 0x00f0\n",
       5,
       XBM_ELEMENT_WORD,
       {{0x2c}, {0x0f}},
       {"0x1234,", "0x00f0\n"}},
      {"ValuesOverSeveralLines",
       "0x01,\n0x02,\n  0x03, 0x04,\n0x05\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x40}, {0xc0, 0x20}},
       {"0x02,", "0x04,"}},
      {"RowEndsMidLineAndTheNextContinuesThere",
       "0x01, 0x02, 0x03,\n0x04, 0x05, 0x06\n",
       24,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x40, 0xc0}, {0x20, 0xa0, 0x60}},
       {"0x03,", "0x06\n"}},
      // Rows after the first that start in the line the last one ended in,
      // with a value in them that is not written 0xHH: the whole row is
      // read as any other.
      {"RowsWithinALineAndOneOfThemNotAllHex",
       "0x01,0x02,0x03,0x04,0x05,9,0x07,0x08,\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x40}, {0xc0, 0x20}, {0xa0, 0x90}, {0xe0, 0x10}},
       {"0x02,", "0x04,", "9,", "0x08,"}},
      {"WordRowsWithinALineAndOneOfThemNotAllHex",
       "0x0102,0x0304,0x0506,7,\n",
       32,
       XBM_ELEMENT_WORD,
       {{0x40, 0x80, 0x20, 0xc0}, {0x60, 0xa0, 0xe0, 0x00}},
       {"0x0304,", "7,"}},
      {"RowEndsMidLineInsideALaterLine",
       "0x01,\n0x02, 0x03, 0x04,\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x40}, {0xc0, 0x20}},
       {"0x02,", "0x04,"}},
      {"CrLfLineEnds",
       "0x01,\r\n0x02,\r\n\r\n0x03, 0x04\r\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x40}, {0xc0, 0x20}},
       {"0x02,", "0x04\r"}},
      {"RowsOnLinesOfTheirOwnIndentedWithTabs",
       "\t0x01,\n\t0x02,\n\t\t0x03,\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0x80}, {0x40}, {0xc0}},
       {"0x01,", "0x02,", "0x03,"}},
      {"LastRowOnALastLineWithoutALineEnd",
       "0x01,\n0x02",
       8,
       XBM_ELEMENT_BYTE,
       {{0x80}, {0x40}},
       {"0x01,", "0x02"}},
      {"AValueWithoutACommaEndsItsLine",
       "0x01\n0x02,\n0x03\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0x80}, {0x40}, {0xc0}},
       {"0x01\n", "0x02,", "0x03\n"}},
      {"TabsBetweenValues",
       "\t0x01,\t0x02,\t\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x40}},
       {"0x02,"}},
      {"ClosingBraceAfterTheLastValueLeavesTheFileAfterTheLine",
       "0x01, 0x02 };\nint after;\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x40}},
       {"};\n"}},
      {"TextAfterAValueUpToTheCommaIsIgnored",
       "0x04 0x05, 0x06\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x20, 0x60}},
       {"0x06\n"}},
      {"EmptyElementsArePassedOver",
       ", , 0x07\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0xe0}},
       {"0x07\n"}},
      {"BareHexPrefixIsNoNumber",
       "0x, 0x01\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0x80}},
       {"0x01\n"}},
      // The second row starts at a line end with too little text after it
      // for the common path: the general path takes the next line.
      {"ShortDecimalRowAfterALineEnd",
       "0x01,0x02,\n1,2\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x40}, {0x80, 0x40}},
       {"0x02,", "2\n"}},
      {"HexPrefixBeforeLettersThatAreNoDigitsIsNoNumber",
       "0x01,0xzz,0x02, 0xg1 ,0x03,0x04,\n",
       16,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x40}, {0xc0, 0x20}},
       {"0x02,", "0x04,"}},
      {"AValueBehindJunkGoesWithIt",
       "/* c */ 0x01, 0x02\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0x40}},
       {"0x02\n"}},
      {"JunkLineWithoutACommaIsSkipped",
       "0x01,\n/* no comma here */\n0x02,\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0x80}, {0x40}},
       {"0x01,", "0x02,"}},
      {"BytesKeepOnlyTheLowEightBits",
       "0x1ff, 0x180, 256\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0xff}, {0x01}, {0x00}},
       {"0x1ff,", "0x180,", "256\n"}},
      {"WordsKeepOnlyTheLowSixteenBits",
       "0x1ff, 0x12345\n",
       16,
       XBM_ELEMENT_WORD,
       {{0xff, 0x80}, {0xa2, 0xc4}},
       {"0x1ff,", "0x12345\n"}},
      {"SaturatedValue",
       "0xffffffff, -99999999999\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0xff}, {0x00}},
       {"0xffffffff,", "-99999999999\n"}},
      // Eight digits are beyond the short literals' fast path; the
      // saturated value's low bits are all set, where 0x80000000's are not.
      {"EightHexDigitsSaturate",
       "0x80000000\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0xff}},
       {"0x80000000\n"}},
      {"PartialLastByte",
       "0x01, 0x0f, 0x1f,\n",
       12,
       XBM_ELEMENT_BYTE,
       {{0x80, 0xf0}},
       {"0x0f,"}},
      // The fast paths' rules, in rows after the first (which the fast
      // paths take from the line the first row found) and at the starts of
      // lines: a hex value of one digit before a space or a letter is one
      // digit, whatever the word read at once holds after it.
      {"OneHexDigitBeforeASpaceOrALetter",
       "0x01,0x1 ,0x02,0x1g,0x03, 0x1 ,0x04, 0x1g,0x05,\n 0x1 ,\n0x1g,\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0x80},
        {0x80},
        {0x40},
        {0x80},
        {0xc0},
        {0x80},
        {0x20},
        {0x80},
        {0xa0},
        {0x80},
        {0x80}},
       {"0x01,", "0x1 ,", "0x02,", "0x1g,", "0x03,", " 0x1 ,", "0x04,",
        " 0x1g,", "0x05,", "\n 0x1 ,", "\n0x1g,"}},
      {"WordsOfOneToFiveHexDigitsBeforeASpaceOrALetter",
       "0x0102,0x1 ,0x12 ,0x123,0x1g,0x12g,0x1234 ,0x12345,\n",
       16,
       XBM_ELEMENT_WORD,
       {{0x40, 0x80},
        {0x80, 0x00},
        {0x48, 0x00},
        {0xc4, 0x80},
        {0x80, 0x00},
        {0x48, 0x00},
        {0x2c, 0x48},
        {0xa2, 0xc4}},
       {"0x0102,", "0x1 ,", "0x12 ,", "0x123,", "0x1g,", "0x12g,", "0x1234 ,",
        "0x12345,"}},
      {"BytesOfOtherLengthsAndCases",
       "0x01,0x123,0xabc ,0x1234,0x12345,0XaB,0xAb ,\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0x80}, {0xc4}, {0x3d}, {0x2c}, {0xa2}, {0xd5}, {0xd5}},
       {"0x01,", "0x123,", "0xabc ,", "0x1234,", "0x12345,", "0XaB,",
        "0xAb ,"}},
      // Rows that go on across line ends, after tabs, CR LF and spaces.
      {"RowsAcrossLineEndsTabsAndCrLf",
       "0x01,0x02,0x03,\n\t0x04,\r\n0x05,\t0x06,\n  0x07, 0x08 ,0x09,\n",
       24,
       XBM_ELEMENT_BYTE,
       {{0x80, 0x40, 0xc0}, {0x20, 0xa0, 0x60}, {0xe0, 0x10, 0x90}},
       {"0x03,", "0x06,", "0x09,"}},
      {"AValueWithoutACommaInARunEndsItsLine",
       "0x01,0x02,0x03\n0x04,0x05\n",
       8,
       XBM_ELEMENT_BYTE,
       {{0x80}, {0x40}, {0xc0}, {0x20}, {0xa0}},
       {"0x01,", "0x02,", "0x03\n", "0x04,", "0x05\n"}},
  };

  // A data line of 300 characters: the line reader cuts it after its last
  // comma within 255 bytes, and no value is lost or split at the cut. Rows of
  // 7 bytes make row ends fall on both sides of the cut.
  {
    RowCase c{"DataLineOf300Characters", "", 56, XBM_ELEMENT_BYTE, {}, {}};
    std::string line;
    Bytes all;
    for (int i = 0; line.size() < 300; ++i) {
      char value[16];
      const unsigned v = static_cast<unsigned>(i * 37 + 11) & 0xFF;
      snprintf(value, sizeof value, "%s0x%02x,", i % 3 ? " " : "  ", v);
      line += value;
      all.push_back(reversed(v));
    }
    c.text = line + "\n";
    for (size_t r = 0; (r + 1) * 7 <= all.size(); ++r) {
      c.rows.emplace_back(all.begin() + static_cast<long>(r * 7),
                          all.begin() + static_cast<long>(r * 7 + 7));
      // The file is after the comma of the row's last value.
      c.consumedThrough.push_back(
          c.text.substr(0, offsetAfterComma(c.text, (r + 1) * 7)));
    }
    cases.push_back(c);
  }
  return cases;
}

class RowDecoderCases : public RowDecoderTest,
                        public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowDecoderCases, RowsAndPositionsBetweenThem) {
  const RowCase &c = GetParam();
  ASSERT_EQ(c.rows.size(), c.consumedThrough.size());
  open(c.text);
  for (size_t r = 0; r < c.rows.size(); ++r) {
    Bytes row;
    ASSERT_EQ(decode(c.width, c.element, &row), RESULT_OK) << "row " << r;
    EXPECT_EQ(row, c.rows[r]) << "row " << r;
    const int64_t expected = offsetAfter(c.text, c.consumedThrough[r]);
    ASSERT_GE(expected, 0) << c.consumedThrough[r];
    EXPECT_EQ(position(), expected) << "after row " << r;
  }
}

TEST_P(RowDecoderCases, SameRowsWhenTheKernelReadsOneByteAtATime) {
  const RowCase &c = GetParam();
  open(c.text);
  tkSetReadLimit(1);
  for (size_t r = 0; r < c.rows.size(); ++r) {
    Bytes row;
    ASSERT_EQ(decode(c.width, c.element, &row), RESULT_OK) << "row " << r;
    EXPECT_EQ(row, c.rows[r]) << "row " << r;
  }
}

// What the decoder learnt of the lines it scanned does not outlive a move
// of the reader: the rows read again from the start are the same.
TEST_P(RowDecoderCases, SameRowsWhenReadAgainAfterMovingBack) {
  const RowCase &c = GetParam();
  open(c.text);
  Bytes row;
  for (size_t r = 0; r < c.rows.size(); ++r)
    ASSERT_EQ(decode(c.width, c.element, &row), RESULT_OK) << "row " << r;
  reader_->seek(0);
  for (size_t r = 0; r < c.rows.size(); ++r) {
    ASSERT_EQ(decode(c.width, c.element, &row), RESULT_OK) << "row " << r;
    EXPECT_EQ(row, c.rows[r]) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Arrays, RowDecoderCases,
                         ::testing::ValuesIn(rowCases()),
                         [](const ::testing::TestParamInfo<RowCase> &info) {
                           return std::string(info.param.name);
                         });

// The bit reversal of every byte value, against a reversal done bit by bit.
TEST_F(RowDecoderTest, EveryByteValueIsReversed) {
  std::string text;
  for (int v = 0; v < 256; ++v)
    text += std::to_string(v) + (v % 16 == 15 ? ",\n" : ", ");
  open(text);
  for (unsigned v = 0; v < 256; ++v) {
    Bytes row;
    ASSERT_EQ(decode(8, XBM_ELEMENT_BYTE, &row), RESULT_OK) << v;
    EXPECT_EQ(row[0], reversed(v)) << v;
  }
}

TEST_F(RowDecoderTest, EndOfDataIsBadDataAndKeepsWhatWasDecoded) {
  open("0x01, 0x02 };\n");
  Bytes row;
  ASSERT_EQ(decode(24, XBM_ELEMENT_BYTE, &row), ERR_BAD_DATA);
  // Zero-filled before decoding: the missing third byte is 0.
  EXPECT_EQ(row, (Bytes{0x80, 0x40, 0x00}));
}

// The second row starts mid-line with two values before text that is none,
// and the data ends before its third.
TEST_F(RowDecoderTest, RowWithinALineThatRunsIntoTheEndKeepsItsValues) {
  open("0x01,0x02,0x03,0x04,0x05,zz,zz,\n");
  Bytes row;
  ASSERT_EQ(decode(24, XBM_ELEMENT_BYTE, &row), RESULT_OK);
  ASSERT_EQ(decode(24, XBM_ELEMENT_BYTE, &row), ERR_BAD_DATA);
  EXPECT_EQ(row, (Bytes{0x20, 0xa0, 0x00}));
}

TEST_F(RowDecoderTest, MoreRowsThanTheArrayHoldsRunIntoTheEnd) {
  open("0x01, 0x02 };\n");
  Bytes row;
  ASSERT_EQ(decode(16, XBM_ELEMENT_BYTE, &row), RESULT_OK);
  EXPECT_EQ(decode(16, XBM_ELEMENT_BYTE, &row), ERR_BAD_DATA);
  EXPECT_EQ(row, (Bytes{0x00, 0x00}));
}

TEST_F(RowDecoderTest, LineReaderFailuresArePassedOut) {
  struct Case {
    const char *text;
    int32_t result;
  };
  const Case cases[] = {
      {"0x01, \x80, 0x02\n", ERR_BAD_DATA}, // byte above 0x7E
      {"0x01, \x01 0x02\n", ERR_BAD_DATA},  // control byte
      {"", ERR_BAD_DATA},                   // no data at all
      {"   \n\n  \t", ERR_BAD_DATA},        // only blanks
  };
  for (const Case &c : cases) {
    tkReset();
    handle_ = -1;
    open(c.text);
    Bytes row;
    EXPECT_EQ(decode(24, XBM_ELEMENT_BYTE, &row), c.result) << c.text;
    close();
  }
  // In the line of a row that starts at the line end after the previous
  // row's last value.
  open("0x01,\n0x02, \x80\n");
  Bytes row;
  ASSERT_EQ(decode(8, XBM_ELEMENT_BYTE, &row), RESULT_OK);
  EXPECT_EQ(decode(8, XBM_ELEMENT_BYTE, &row), ERR_BAD_DATA);
}

TEST_F(RowDecoderTest, FullLineWithoutACommaIsBadData) {
  open("0x01," + std::string(300, 'x') + "\n");
  Bytes row;
  EXPECT_EQ(decode(16, XBM_ELEMENT_BYTE, &row), ERR_BAD_DATA);
  EXPECT_EQ(row, (Bytes{0x80, 0x00}));
  // The same after a line end, where the next row starts.
  close();
  open("0x01,\n" + std::string(300, 'x') + "\n");
  ASSERT_EQ(decode(8, XBM_ELEMENT_BYTE, &row), RESULT_OK);
  EXPECT_EQ(decode(8, XBM_ELEMENT_BYTE, &row), ERR_BAD_DATA);
}

TEST_F(RowDecoderTest, ReadErrorIsFileRead) {
  open("0x01, 0x02\n");
  tkFailCall(TK_FILE_READ, 1, 0);
  Bytes row;
  EXPECT_EQ(decode(16, XBM_ELEMENT_BYTE, &row), ERR_FILE_READ);
}

// Rows come from the block: a decode of rows on several lines reads the
// file once (and once more to find its end) and makes no seek; a row that
// ends in the middle of a line leaves the position right after its last
// value's comma.
TEST_F(RowDecoderTest, RowsCostNoSeekAndTheirPositionsAreKeptInTheBlock) {
  open("0x01, 0x02,\n0x03, 0x04, 0x05\n");
  Bytes row;
  ASSERT_EQ(decode(8, XBM_ELEMENT_BYTE, &row), RESULT_OK);
  EXPECT_EQ(position(), 5); // offset of " 0x02"
  ASSERT_EQ(decode(16, XBM_ELEMENT_BYTE, &row), RESULT_OK);
  ASSERT_EQ(decode(16, XBM_ELEMENT_BYTE, &row), RESULT_OK);
  EXPECT_EQ(row, (Bytes{0x20, 0xa0}));
  EXPECT_EQ(tkCallCount(TK_FILE_SEEK), 0u);
  EXPECT_LE(tkCallCount(TK_FILE_READ), 2u);
}

// A reader that does not know its position asks the kernel before the first
// line; when the kernel cannot tell, the decode fails with ERR_FILE_SEEK and
// reads nothing from an unknown place.
TEST_F(RowDecoderTest, PositionThatCannotBeNotedIsFileSeek) {
  open("0x01, 0x02\n", -1);
  tkFailCall(TK_FILE_SEEK, 1, 0);
  Bytes row;
  EXPECT_EQ(decode(16, XBM_ELEMENT_BYTE, &row), ERR_FILE_SEEK);
  EXPECT_EQ(tkCallCount(TK_FILE_READ), 0u);
  EXPECT_EQ(row, (Bytes{0x00, 0x00}));
}

// Row sizes: the byte count must be (width + 7) / 8, truncated towards zero;
// a mismatch or an unusable buffer leaves the row and the file untouched.
TEST_F(RowDecoderTest, WrongRowSizeIsBadBufferWithRowUntouched) {
  open("0x01, 0x02, 0x03\n");
  struct Case {
    int32_t width;
    int32_t rowBytes;
  };
  const Case cases[] = {{16, 1}, {16, 3}, {9, 1},   {8, 2},        {1, 0},
                        {0, 1},  {-1, 1}, {-15, 0}, {INT32_MAX, 1}};
  for (const Case &c : cases) {
    XbmHeader header{};
    header.width = c.width;
    uint8_t row[4] = {0x77, 0x77, 0x77, 0x77};
    EXPECT_EQ(
        xbmReadRow(decoder_.get(), &header, row, c.rowBytes, XBM_ELEMENT_BYTE),
        ERR_BAD_BUFFER)
        << c.width << " / " << c.rowBytes;
    EXPECT_EQ(row[0], 0x77);
    EXPECT_EQ(row[1], 0x77);
  }
  EXPECT_EQ(tkLogCount(), 0u);
  EXPECT_EQ(position(), 0);
}

TEST_F(RowDecoderTest, NegativeRowSizeIsBadBuffer) {
  // Widths below -14 give a negative (width + 7) / 8; no buffer has that
  // size, and nothing may be filled.
  open("0x01\n");
  XbmHeader header{};
  header.width = -15;
  uint8_t row[4] = {0x77, 0x77, 0x77, 0x77};
  EXPECT_EQ(xbmReadRow(decoder_.get(), &header, row, -1, XBM_ELEMENT_BYTE),
            ERR_BAD_BUFFER);
  header.width = INT32_MIN;
  EXPECT_EQ(xbmReadRow(decoder_.get(), &header, row,
                       static_cast<int32_t>((int64_t{INT32_MIN} + 7) / 8),
                       XBM_ELEMENT_BYTE),
            ERR_BAD_BUFFER);
  EXPECT_EQ(row[0], 0x77);
  EXPECT_EQ(tkLogCount(), 0u);
}

TEST_F(RowDecoderTest, NullRowOrHeaderIsBadBuffer) {
  open("0x01\n");
  XbmHeader header{};
  header.width = 8;
  EXPECT_EQ(xbmReadRow(decoder_.get(), &header, nullptr, 1, XBM_ELEMENT_BYTE),
            ERR_BAD_BUFFER);
  uint8_t row[1] = {0x77};
  EXPECT_EQ(xbmReadRow(decoder_.get(), nullptr, row, 1, XBM_ELEMENT_BYTE),
            ERR_BAD_BUFFER);
  EXPECT_EQ(row[0], 0x77);
  EXPECT_EQ(tkLogCount(), 0u);
}

TEST_F(RowDecoderTest, EmptyRowsReadNothing) {
  open("0x01\n");
  for (int32_t width : {0, -1, -7, -14}) {
    XbmHeader header{};
    header.width = width;
    uint8_t row[1] = {0x77};
    EXPECT_EQ(xbmReadRow(decoder_.get(), &header, row, 0, XBM_ELEMENT_BYTE),
              RESULT_OK)
        << width;
    EXPECT_EQ(row[0], 0x77) << width;
  }
  EXPECT_EQ(tkLogCount(), 0u);
  EXPECT_EQ(position(), 0);
}

// Rows of one value on lines of their own, with the block's end at every
// place in a line: a value split by the end is read whole after the refill.
TEST_F(RowDecoderTest, RowsOnLinesOfTheirOwnAcrossTheBlocksEnd) {
  // Lines of 7 bytes, " 0xHH," and LF, after 0 to 6 spaces.
  const int lines = kXbmBlockSize / 7 + 100;
  for (size_t shift = 0; shift < 7; ++shift) {
    SCOPED_TRACE(shift);
    close();
    tkReset();
    std::string text(shift, ' ');
    for (int i = 0; i < lines; ++i) {
      char line[16];
      snprintf(line, sizeof line, " 0x%02x,\n", (i * 37 + 11) & 0xFF);
      text += line;
    }
    open(text);
    for (int i = 0; i < lines; ++i) {
      Bytes row;
      ASSERT_EQ(decode(8, XBM_ELEMENT_BYTE, &row), RESULT_OK) << "row " << i;
      ASSERT_EQ(row[0], reversed(static_cast<unsigned>(i * 37 + 11) & 0xFF))
          << "row " << i;
    }
  }
}

// Positions are 32-bit: a row's line that would end beyond them, on a line
// of its own after the previous row's, cannot be stood after. The kernel
// says the data starts `start` bytes in; for INT32_MAX - 12 the position
// after the second line is INT32_MAX, the last there is.
TEST_F(RowDecoderTest, ARowLineEndingBeyond32BitPositionsIsFileSeek) {
  const struct {
    int32_t start;
    int32_t second;
  } cases[] = {{INT32_MAX - 12, RESULT_OK}, {INT32_MAX - 11, ERR_FILE_SEEK}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start);
    close();
    tkReset();
    tkSetSeekFailure(c.start);
    tkFailCall(TK_FILE_SEEK, 1, 0);
    open("0x01,\n0x02,\n", -1);
    Bytes row;
    ASSERT_EQ(decode(8, XBM_ELEMENT_BYTE, &row), RESULT_OK);
    EXPECT_EQ(row, Bytes{0x80});
    EXPECT_EQ(decode(8, XBM_ELEMENT_BYTE, &row), c.second);
    if (c.second == RESULT_OK) {
      EXPECT_EQ(row, Bytes{0x40});
      EXPECT_EQ(position(), INT32_MAX - 1); // after the second comma
    }
  }
  // A row that starts at a line end before a line longer than the line
  // reader's window: the window from the line end (index 5) is cut after
  // its last comma, at index 257, so the next position is start + 258.
  std::string text = "0x01,\n";
  for (int i = 0; i < 60; ++i)
    text += " 0x02,";
  text += "\n";
  for (const int32_t slack : {258, 257}) {
    SCOPED_TRACE(slack);
    close();
    tkReset();
    tkSetSeekFailure(INT32_MAX - slack);
    tkFailCall(TK_FILE_SEEK, 1, 0);
    open(text, -1);
    Bytes row;
    ASSERT_EQ(decode(8, XBM_ELEMENT_BYTE, &row), RESULT_OK);
    ASSERT_EQ(decode(8, XBM_ELEMENT_BYTE, &row),
              slack == 258 ? RESULT_OK : ERR_FILE_SEEK);
    if (slack == 258) {
      EXPECT_EQ(row, Bytes{0x40});
    }
  }
}

TEST_F(RowDecoderTest, LargeRowAcrossManyLines) {
  // 1000 bytes of 12 values per line: one row spans many lines and ends in
  // the middle of one.
  std::string text;
  Bytes expected;
  for (int i = 0; i < 1003; ++i) {
    const unsigned v = static_cast<unsigned>(i * 7) & 0xFF;
    text += std::to_string(v) + (i % 12 == 11 ? ",\n" : ", ");
    if (i < 1000)
      expected.push_back(reversed(v));
  }
  open(text);
  Bytes row;
  ASSERT_EQ(decode(8000, XBM_ELEMENT_BYTE, &row), RESULT_OK);
  EXPECT_EQ(row, expected);
  // Right after the 1000th value's comma: value 1000 is next.
  EXPECT_EQ(position(), static_cast<int64_t>(offsetAfterComma(text, 1000)));
}

} // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "xbm/read/block_reader.h"
#include "xbm/read/line_reader.h"

namespace {

// One call of the reader: its result and, on success, the line and the
// reader's position afterwards.
struct Step {
  int32_t result;
  std::string line;
  int64_t after;
};

struct LineCase {
  const char *name;
  std::string bytes;
  std::vector<Step> steps; // read until the first failure, which ends it
};

const std::string k300 = std::string(100, '1') + "," + std::string(100, '2') +
                         "," + std::string(98, '3') + "\n";
const std::string kFull255 = std::string(254, 'x') + ",";

const LineCase kLines[] = {
    {"Lf",
     "abc\ndef\n",
     {{RESULT_OK, "abc", 4}, {RESULT_OK, "def", 8}, {ERR_BAD_DATA, "", 0}}},
    {"Cr",
     "abc\rdef",
     {{RESULT_OK, "abc", 4}, {RESULT_OK, "def", 7}, {ERR_BAD_DATA, "", 0}}},
    // The LF of a CR LF is a leading line end of the next line.
    {"CrLf",
     "abc\r\ndef\r\n",
     {{RESULT_OK, "abc", 4},
      {RESULT_OK, " def", 9},
      {RESULT_OK, " ", 10},
      {ERR_BAD_DATA, "", 0}}},
    {"BlankLinesMergeIntoTheNext",
     "\n\n \r\nab\n",
     {{RESULT_OK, "     ab", 8}, {ERR_BAD_DATA, "", 0}}},
    {"TabsBecomeSpaces", "\ta\tb \n", {{RESULT_OK, " a b ", 6}}},
    {"BlankStartThenLine", "\r\n\t ab\r", {{RESULT_OK, "    ab", 7}}},
    {"BadByteAfterABlankStart",
     "\n \t\x01"
     "a\n",
     {{ERR_BAD_DATA, "", 0}}},
    {"LastLineWithoutLineEnd",
     "ab\ncd",
     {{RESULT_OK, "ab", 3}, {RESULT_OK, "cd", 5}, {ERR_BAD_DATA, "", 0}}},
    {"Empty", "", {{ERR_BAD_DATA, "", 0}}},
    {"OnlyLineEnds", "\n\r\n", {{RESULT_OK, "   ", 3}}},
    {"ControlByte", "ab\x01\n", {{ERR_BAD_DATA, "", 0}}},
    {"Escape", "\x1b", {{ERR_BAD_DATA, "", 0}}},
    {"VerticalTab", "a\vb\n", {{ERR_BAD_DATA, "", 0}}},
    {"Nul", std::string("a\0b\n", 4), {{ERR_BAD_DATA, "", 0}}},
    {"Delete", "a\x7f\n", {{ERR_BAD_DATA, "", 0}}},
    {"HighByte",
     "\xff"
     "a\n",
     {{ERR_BAD_DATA, "", 0}}},
    // Bytes after the line end are the next line's business.
    {"BadByteAfterTheLineEnd",
     "ab\n\x80",
     {{RESULT_OK, "ab", 3}, {ERR_BAD_DATA, "", 0}}},
    {"LongestLine",
     std::string(254, 'y') + "\nz",
     {{RESULT_OK, std::string(254, 'y'), 255}, {RESULT_OK, "z", 256}}},
    {"CutAtTheLastCommaWithin255",
     k300,
     {{RESULT_OK, std::string(100, '1') + "," + std::string(100, '2') + ",",
       202},
      {RESULT_OK, std::string(98, '3'), 301}}},
    {"CommaAsTheLastByteOfAFullBuffer",
     kFull255 + "7\n",
     {{RESULT_OK, kFull255, 255}, {RESULT_OK, "7", 257}}},
    {"FullBufferWithoutComma",
     std::string(255, 'x') + "\n",
     {{ERR_BAD_DATA, "", 0}}},
    {"FullBufferOfLineEndsWithoutComma",
     std::string(300, '\n'),
     {{ERR_BAD_DATA, "", 0}}},
};

class LineReaderTest : public KernelTest,
                       public ::testing::WithParamInterface<LineCase> {
protected:
  // Runs the case's steps with reads of at most `limit` bytes (0: whole).
  void runSteps(uint32_t limit) {
    const LineCase &c = GetParam();
    tkReset();
    tkSetReadLimit(limit);
    putFile("l.txt", c.bytes);
    const int32_t handle = tkHostOpen("l.txt");
    {
      XbmReader reader(handle, -1);
      for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step &s = c.steps[i];
        char buffer[kLineBufferSize];
        memset(buffer, 'Z', sizeof buffer); // stale bytes must not show
        const int32_t result = xbmReadLine(&reader, buffer, kLineBufferSize);
        EXPECT_EQ(result, s.result) << "step " << i << " limit " << limit;
        if (result != RESULT_OK || s.result != RESULT_OK)
          break;
        EXPECT_EQ(std::string(buffer), s.line) << "step " << i;
        EXPECT_EQ(buffer[kLineBufferSize - 1], '\0');
        int32_t position = -1;
        EXPECT_EQ(reader.tell(&position), RESULT_OK);
        EXPECT_EQ(position, s.after) << "step " << i;
      }
    }
    tkHostClose(handle);
  }
};

TEST_P(LineReaderTest, Lines) {
  runSteps(0);
}

// A kernel that returns fewer bytes than asked cannot split a line.
TEST_P(LineReaderTest, LinesFromShortReads) {
  for (uint32_t limit : {1u, 2u, 5u, 100u, 254u})
    runSteps(limit);
}

INSTANTIATE_TEST_SUITE_P(Texts, LineReaderTest, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase> &i) {
                           return i.param.name;
                         });

// The scan looks at many bytes at once: a line end, a tab or a bad byte is
// found wherever it stands in the 255 bytes read, and so is the next one.
class LineReaderPositionTest : public KernelTest {
protected:
  // Reads one line of `bytes`; the result, the line and the position after.
  Step readOne(const std::string &bytes) {
    tkReset();
    putFile("p.txt", bytes);
    const int32_t handle = tkHostOpen("p.txt");
    char buffer[kLineBufferSize];
    XbmReader reader(handle, -1);
    const int32_t result = xbmReadLine(&reader, buffer, kLineBufferSize);
    int32_t position = -1;
    reader.tell(&position);
    Step s{result, result == RESULT_OK ? std::string(buffer) : "", position};
    tkHostClose(handle);
    return s;
  }
  // 300 bytes of printable text starting with a visible character, with a
  // comma near the end of the window.
  static std::string text() {
    std::string t(300, 'a');
    for (size_t i = 1; i < t.size(); ++i)
      t[i] = static_cast<char>(0x20 + (i * 7) % 0x5F); // all of 0x20-0x7E
    for (char &c : t)
      if (c == ',')
        c = '.';
    t[254] = ',';
    return t;
  }
};

TEST_F(LineReaderPositionTest, LineEndAtEveryPosition) {
  for (size_t at = 1; at < 254; ++at) {
    std::string t = text();
    t[at] = '\n';
    t[at + 1] = '\r'; // the next line end, never reached
    const Step s = readOne(t);
    ASSERT_EQ(s.result, RESULT_OK) << at;
    EXPECT_EQ(s.line, t.substr(0, at)) << at;
    EXPECT_EQ(s.after, static_cast<int64_t>(at + 1)) << at;
  }
}

TEST_F(LineReaderPositionTest, TabsAndBlankLineEndsAtEveryPosition) {
  for (size_t at = 0; at < 250; ++at) {
    std::string t = text();
    std::string want = t.substr(0, 255);
    // A tab, and line ends after nothing but spaces: all become spaces.
    for (size_t i = 0; i < at; ++i)
      t[i] = want[i] = ' ';
    t[at] = at % 2 == 0 ? '\n' : '\r';
    t[at + 2] = '\t';
    want[at] = want[at + 2] = ' ';
    const Step s = readOne(t);
    ASSERT_EQ(s.result, RESULT_OK) << at;
    EXPECT_EQ(s.line, want) << at; // cut after the comma at 254
    EXPECT_EQ(s.after, 255) << at;
  }
}

TEST_F(LineReaderPositionTest, BadByteAtEveryPosition) {
  for (size_t at = 0; at < 255; ++at) {
    for (const char bad : {'\x01', '\x1f', '\x7f', '\x80', '\xff'}) {
      std::string t = text();
      t[at] = bad;
      EXPECT_EQ(readOne(t).result, ERR_BAD_DATA) << at << " " << int(bad);
      // After a line end the byte is the next line's.
      if (at > 1) {
        t[at - 1] = '\n';
        EXPECT_EQ(readOne(t).result, RESULT_OK) << at;
      }
    }
  }
}

class LineReaderFaultTest : public KernelTest {
protected:
  int32_t readOne(const std::string &bytes) {
    putFile("l.txt", bytes);
    const int32_t handle = tkHostOpen("l.txt");
    char buffer[kLineBufferSize];
    int32_t result;
    {
      XbmReader reader(handle, -1);
      result = xbmReadLine(&reader, buffer, kLineBufferSize);
    }
    tkHostClose(handle);
    return result;
  }
};

TEST_F(LineReaderFaultTest, UnusableBufferWithoutAKernelCall) {
  XbmReader reader(0, 0);
  tkClearLog();
  EXPECT_EQ(xbmReadLine(&reader, nullptr, kLineBufferSize), ERR_BAD_BUFFER);
  char one[1];
  EXPECT_EQ(xbmReadLine(&reader, one, 1), ERR_BAD_BUFFER);
  char small[kLineBufferSize - 1];
  EXPECT_EQ(xbmReadLine(&reader, small, sizeof small), ERR_BAD_BUFFER);
  char large[kXbmReadCarry + 1];
  EXPECT_EQ(xbmReadLine(&reader, large, sizeof large), ERR_BAD_BUFFER);
  EXPECT_EQ(tkLogCount(), 0u);
}

TEST_F(LineReaderFaultTest, StartThatCannotBeNotedIsASeekFailure) {
  tkFailCall(TK_FILE_SEEK, 1, 0);
  EXPECT_EQ(readOne("ab\ncd\n"), ERR_FILE_SEEK);
  EXPECT_EQ(tkCallCount(TK_FILE_READ), 0u);
}

// Lines come from the block: reading every line of a file takes one read
// for the file and one that finds its end, and no seek once the start is
// known.
TEST_F(LineReaderFaultTest, LinesCostNoKernelCallOfTheirOwn) {
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += "line " + std::to_string(i) + ",\n";
  putFile("l.txt", text + k300);
  const int32_t handle = tkHostOpen("l.txt");
  {
    XbmReader reader(handle, 0);
    tkClearLog();
    char buffer[kLineBufferSize];
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(xbmReadLine(&reader, buffer, kLineBufferSize), RESULT_OK);
    EXPECT_EQ(xbmReadLine(&reader, buffer, kLineBufferSize), RESULT_OK);
    EXPECT_EQ(tkCallCount(TK_FILE_READ), 2u);
    EXPECT_EQ(tkCallCount(TK_FILE_SEEK), 0u);
  }
  tkHostClose(handle);
}

// Positions are 32-bit: a line that would end beyond them cannot be stood
// after, even where the read itself left the file there and no seek follows
// (the file ends with the line's end, or the line is the whole file). The
// kernel says the line starts `start` bytes in.
TEST_F(LineReaderFaultTest, ALineEndingBeyond32BitPositionsIsASeekFailure) {
  const struct {
    const char *text;
    int32_t start;
    int32_t result;
  } cases[] = {
      {"0123456789abcdef\n", INT32_MAX - 17, RESULT_OK}, // ends at the last
      {"0123456789abcdef\n", INT32_MAX - 16, ERR_FILE_SEEK},
      {"0123456789abcdef", INT32_MAX - 15, ERR_FILE_SEEK},
      {"0123456789abcdef\nmore\n", INT32_MAX - 16, ERR_FILE_SEEK},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start);
    tkReset();
    tkSetSeekFailure(c.start);
    tkFailCall(TK_FILE_SEEK, 1, 0);
    EXPECT_EQ(readOne(c.text), c.result);
  }
}

TEST_F(LineReaderFaultTest, ReadErrorEvenAfterSomeBytes) {
  tkFailCall(TK_FILE_READ, 1, 0);
  EXPECT_EQ(readOne("ab\n"), ERR_FILE_READ);
  tkReset();
  tkSetReadLimit(1);
  tkFailCall(TK_FILE_READ, 3, 0);
  EXPECT_EQ(readOne("abcdef\n"), ERR_FILE_READ);
}

} // namespace

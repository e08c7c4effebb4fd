#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "xbm/read/line_reader.h"

namespace {

// One call of the reader: its result and, on success, the line and the file
// position afterwards.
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
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step &s = c.steps[i];
      char buffer[kLineBufferSize];
      memset(buffer, 'Z', sizeof buffer); // stale bytes must not show
      const int32_t result = xbmReadLine(handle, buffer, kLineBufferSize);
      EXPECT_EQ(result, s.result) << "step " << i << " limit " << limit;
      if (result != RESULT_OK || s.result != RESULT_OK)
        break;
      EXPECT_EQ(std::string(buffer), s.line) << "step " << i;
      EXPECT_EQ(buffer[kLineBufferSize - 1], '\0');
      EXPECT_EQ(tkPosition(handle), s.after) << "step " << i;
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

class LineReaderFaultTest : public KernelTest {
protected:
  int32_t readOne(const std::string &bytes) {
    putFile("l.txt", bytes);
    const int32_t handle = tkHostOpen("l.txt");
    char buffer[kLineBufferSize];
    const int32_t result = xbmReadLine(handle, buffer, kLineBufferSize);
    tkHostClose(handle);
    return result;
  }
};

TEST_F(LineReaderFaultTest, UnusableBufferWithoutAKernelCall) {
  EXPECT_EQ(xbmReadLine(0, nullptr, kLineBufferSize), ERR_BAD_BUFFER);
  char one[1];
  EXPECT_EQ(xbmReadLine(0, one, 1), ERR_BAD_BUFFER);
  EXPECT_EQ(tkLogCount(), 0u);
}

TEST_F(LineReaderFaultTest, StartThatCannotBeNotedIsASeekFailure) {
  tkFailCall(TK_FILE_SEEK, 1, 0);
  EXPECT_EQ(readOne("ab\ncd\n"), ERR_FILE_SEEK);
  EXPECT_EQ(tkCallCount(TK_FILE_READ), 0u);
}

TEST_F(LineReaderFaultTest, FailedRepositioningIsASeekFailure) {
  tkFailCall(TK_FILE_SEEK, 2, 0);
  EXPECT_EQ(readOne("ab\ncd\n"), ERR_FILE_SEEK);
  tkReset();
  tkFailCall(TK_FILE_SEEK, 2, 0);
  EXPECT_EQ(readOne(k300), ERR_FILE_SEEK);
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

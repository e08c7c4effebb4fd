// The line rules on bytes in memory, with no kernel and no reader: where
// xbmFindLine ends a line, against the plain model of the rules
// (fuzz/line_model.h), and its 32-bit bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "fuzz/line_model.h"
#include "xbm/read/line_rules.h"

namespace {

// The line xbmFindLine finds at the start of `text` (all of the file), as
// the model reads it: the result, the characters with blanks made spaces,
// and the bytes consumed.
model::ModelLine findLine(const std::string &text) {
  XbmLineExtent line{};
  const int32_t result =
      xbmFindLine(text.data(), static_cast<int32_t>(text.size()), 0, &line);
  if (result != RESULT_OK)
    return {result, "", 0};
  std::string characters = text.substr(0, static_cast<size_t>(line.length));
  for (char &c : characters)
    if (c == '\t' || c == '\n' || c == '\r')
      c = ' ';
  // The first visible character is the first byte above a space.
  size_t visible = 0;
  while (visible < characters.size() &&
         static_cast<unsigned char>(characters[visible]) <= ' ')
    ++visible;
  EXPECT_EQ(line.visible,
            visible < characters.size() ? static_cast<int32_t>(visible) : -1)
      << text;
  EXPECT_EQ(line.terminated, line.consumed == line.length + 1) << text;
  return {result, characters, static_cast<size_t>(line.consumed)};
}

// The scan looks at up to 64 bytes at once (16 to 64 in a build with the
// fast paths, 1 without): line ends, tabs and bad bytes at every position of
// lines of every length up to the window, after a tab or a line end too,
// give the model's line.
TEST(FindLineTest, AgreesWithTheModel) {
  std::vector<std::string> texts;
  for (size_t length = 1; length <= 260; ++length) {
    std::string base;
    for (size_t i = 0; i < length; ++i)
      base += static_cast<char>(0x21 + (i * 11) % 0x5E);
    texts.push_back(base);
    for (size_t at = 1; at < length; ++at) {
      for (const char c : {'\n', '\r', '\t', '\x01', '\x7f', '\x80', ','}) {
        std::string t = base;
        t[at] = c;
        texts.push_back(t);
        // A tab before it, and a bad byte after a line end.
        if (at > 1) {
          t[at - 1] = '\t';
          texts.push_back(t);
          t[at - 1] = '\n';
          texts.push_back(t);
        }
      }
    }
  }
  size_t terminated = 0;
  for (const std::string &t : texts) {
    // A line end (a blank there) or a bad first byte too.
    for (const char first : {t[0], '\n', '\x80'}) {
      std::string text = t;
      text[0] = first;
      const model::ModelLine want = model::modelReadLine(
          std::vector<uint8_t>(text.begin(), text.end()), 0);
      const model::ModelLine got = findLine(text);
      ASSERT_EQ(got.result, want.result) << text;
      ASSERT_EQ(got.text, want.text) << text;
      ASSERT_EQ(got.next, want.next) << text;
      terminated += got.result == RESULT_OK && got.next <= text.size() &&
                    got.next == got.text.size() + 1;
    }
  }
  EXPECT_GT(terminated, 100000u);
}

// Positions are 32-bit: a line that would end beyond them cannot be stood
// after, whether it ends at a line end, at the end of the file or is cut.
TEST(FindLineTest, ALineEndingBeyond32BitPositionsIsASeekFailure) {
  const std::string cut = std::string(200, 'x') + "," + std::string(100, 'y');
  const struct {
    std::string text;
    int64_t offset;
    int32_t result;
  } cases[] = {
      {"0123456789abcdef\n", INT32_MAX - 17, RESULT_OK}, // ends at the last
      {"0123456789abcdef\n", INT32_MAX - 16, ERR_FILE_SEEK},
      {"0123456789abcdef", INT32_MAX - 16, RESULT_OK},
      {"0123456789abcdef", INT32_MAX - 15, ERR_FILE_SEEK},
      {cut, INT32_MAX - 201, RESULT_OK},
      {cut, INT32_MAX - 200, ERR_FILE_SEEK},
      // Bad data is reported first.
      {"0123\x01", INT32_MAX, ERR_BAD_DATA},
  };
  for (const auto &c : cases) {
    XbmLineExtent line{};
    EXPECT_EQ(xbmFindLine(c.text.data(), static_cast<int32_t>(c.text.size()),
                          c.offset, &line),
              c.result)
        << c.text.size() << " at " << c.offset;
  }
}

TEST(FindLineTest, NoBytesIsBadData) {
  XbmLineExtent line{};
  EXPECT_EQ(xbmFindLine("x", 0, 0, &line), ERR_BAD_DATA);
}

} // namespace

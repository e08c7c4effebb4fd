/*
 * Runs xbmParseLong over a table of literals and checks the value it returns and how many
 * characters it consumed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "xbm/read/parse_long.h"

namespace {

struct ParseCase {
  const char *text;
  int32_t value;
  int consumed; // characters consumed; 0 means nothing parsed
};

class ParseLongTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseLongTest, ValueAndEnd) {
  const ParseCase &c = GetParam();
  const char *end = nullptr;
  EXPECT_EQ(xbmParseLong(c.text, &end), c.value) << c.text;
  // When nothing parses, end must be the start of the text, before any blanks or sign: " 0xg"
  // consumes 0.
  EXPECT_EQ(end - c.text, c.consumed) << c.text;
  // A null end pointer must be accepted and give the same value.
  EXPECT_EQ(xbmParseLong(c.text, nullptr), c.value) << c.text;
}

// Values out of range saturate, yet all their digits are consumed: -2147483649 gives INT32_MIN and
// 11 characters. A leading 0 means octal, so 020 is 16.
const ParseCase kCases[] = {
    {"16", 16, 2},
    {"0x10", 16, 4},
    {"0X1f,", 31, 4},
    {"020", 16, 3},
    {"0", 0, 1},
    {"  \t\n+7 ", 7, 6},
    {"-12", -12, 3},
    {"\v\f\r-0x8", -8, 7},
    {"0xffffffff", INT32_MAX, 10},
    {"-2147483648", INT32_MIN, 11},
    {"-2147483649", INT32_MIN, 11},
    {"2147483647", INT32_MAX, 10},
    {"2147483648", INT32_MAX, 10},
    {"99999999999999999999999,", INT32_MAX, 23},
    {"-0x80000001", INT32_MIN, 11},
    {"0x1ff", 0x1ff, 5},
    {"08", 0, 1}, // 8 is no octal digit
    {"0x", 0, 0}, // a bare 0x is no number
    {" 0xg", 0, 0},
    {"abc", 0, 0},
    {"", 0, 0},
    {"  ", 0, 0},
    {"-", 0, 0},
    {"+ 5", 0, 0},
    {"\x85"
     "5",
     0, 0}, // bytes above 0x7F are not white space
    {"\xa0"
     "5",
     0, 0},
    {"12abc", 12, 2},
    {"0xAbC}", 0xabc, 5},
};

INSTANTIATE_TEST_SUITE_P(Literals, ParseLongTest, ::testing::ValuesIn(kCases));

} // namespace

// xbmResultText, the meaning of each result code in words for a host's log.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "filter/result_codes.h"

namespace {

TEST(ResultTextTest, EveryCodeHasATextOfItsOwn) {
  const int codes[] = {RESULT_OK,        ERR_FAILURE,        ERR_NO_MEMORY,
                       ERR_FILE_SEEK,    ERR_FILE_WRITE,     ERR_FILE_READ,
                       ERR_NO_FILE_NAME, ERR_INVALID_FORMAT, ERR_FILE_OPEN,
                       ERR_NULL_REQUEST, ERR_BITS_PER_PIXEL, ERR_BAD_BUFFER,
                       ERR_BAD_DATA};
  const std::string unknown = xbmResultText(0);
  std::set<std::string> texts;
  for (int code : codes) {
    const std::string text = xbmResultText(code);
    EXPECT_NE(text, unknown) << code;
    EXPECT_TRUE(texts.insert(text).second) << code << " shares its text";
  }
  // A load its callback ended returns the callback's value: no code.
  EXPECT_NE(unknown.find("callback"), std::string::npos);
  EXPECT_EQ(xbmResultText(-2), unknown);
  EXPECT_EQ(xbmResultText(2), unknown);
}

} // namespace

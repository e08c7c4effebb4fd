#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "xbm/read/header_reader.h"

namespace {

const char kSixteenByTwo[] = "#define t_width 16\n"
                             "#define t_height 2\n"
                             "static unsigned char t_bits[] = {\n"
                             "0x01, 0x80, 0xff, 0x00 };\n";

// Reads the header of `text` from a host-opened file whose position is
// `entry` on the call, and checks the position is back there afterwards.
class HeaderReaderTest : public KernelTest {
protected:
  int32_t read(const std::string &text, int32_t entry = 0) {
    putFile("h.xbm", text);
    const int32_t handle = tkHostOpen("h.xbm");
    EXPECT_GE(handle, 0);
    if (entry != 0) {
      EXPECT_EQ(FileSeek(handle, entry, KERNEL_SEEK_SET), entry);
    }
    memset(&header, 0x5C, sizeof header);
    const int32_t result = xbmReadHeader(handle, &header);
    position = tkPosition(handle);
    tkHostClose(handle);
    EXPECT_EQ(header.baseName, nullptr);
    return result;
  }

  XbmHeader header;
  int64_t position = -1;
};

TEST_F(HeaderReaderTest, SixteenByTwoBytes) {
  EXPECT_EQ(read(kSixteenByTwo, 7), RESULT_OK);
  EXPECT_EQ(header.width, 16);
  EXPECT_EQ(header.height, 2);
  EXPECT_EQ(header.elementWidth, XBM_ELEMENT_BYTE);
  EXPECT_EQ(header.dataOffset,
            static_cast<int32_t>(std::string(kSixteenByTwo).find('{') + 1));
  EXPECT_EQ(header.invert, 0);
  EXPECT_EQ(position, 7);
}

} // namespace

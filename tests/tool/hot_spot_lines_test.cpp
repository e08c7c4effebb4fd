#include <gtest/gtest.h>

#include <string>

#include "host/convert/hot_spot_lines.h"
#include "tests/tool/text_output.h"

namespace {

// The filter's text, cut into two writes at every place: the hot spot's
// lines come after the height's, wherever the writes end.
TEST(HotSpotLinesTest, AfterTheHeightInEverySplit) {
  const std::string text = "#define ptr_width 10 \n#define ptr_height 3 \n"
                           "static unsigned char ptr_bits[] = {\n"
                           "  0x01 , 0x02 , 0x03 , 0x04 , 0x05 , 0x06 };\n";
  const std::string expected = "#define ptr_width 10 \n#define ptr_height 3 \n"
                               "#define ptr_x_hot 9 \n#define ptr_y_hot 2 \n"
                               "static unsigned char ptr_bits[] = {\n"
                               "  0x01 , 0x02 , 0x03 , 0x04 , 0x05 , 0x06 };\n";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    TextOutput out;
    HotSpotLines lines(out, "ptr", 9, 2);
    lines.write(text.data(), cut);
    lines.write(text.data() + cut, text.size() - cut);
    lines.finish();
    EXPECT_EQ(out.text, expected) << "cut at " << cut;
    EXPECT_EQ(out.finished, 1);
  }
}

} // namespace

#include <gtest/gtest.h>

#include <string>

#include "host/convert/compatible_spacing.h"

namespace {

// Collects what reaches it.
class Collected : public ByteOutput {
public:
  void write(const void *bytes, size_t count) override {
    text.append(static_cast<const char *>(bytes), count);
  }
  void finish() override { finished = true; }
  const std::string &name() const override { return name_; }

  std::string text;
  bool finished = false;

private:
  std::string name_ = "collected";
};

// `in` written through CompatibleSpacing in two writes, split at `cut`.
std::string spaced(const std::string &in, size_t cut) {
  Collected out;
  CompatibleSpacing spacing(out);
  spacing.write(in.data(), cut);
  spacing.write(in.data() + cut, in.size() - cut);
  spacing.finish();
  EXPECT_TRUE(out.finished);
  return out.text;
}

// Every space directly before a comma or a line end goes, whichever write
// it ends: the filter's writes end wherever its block is full.
TEST(CompatibleSpacingTest, SpacesBeforeCommasAndLineEndsGoAtAnyCut) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"#define a_width 8 \n#define a_height 2 \n",
       "#define a_width 8\n#define a_height 2\n"},
      {"static unsigned char a_bits[] = { \n 0x80 , 0x01 }; \n",
       "static unsigned char a_bits[] = {\n 0x80, 0x01 };\n"},
      {"a  b ,c", "a  b,c"}, // a space not before a comma stays
      {"x ", "x "},          // and so does one at the very end
  };
  for (const auto &c : cases)
    for (size_t cut = 0; cut <= c.in.size(); ++cut)
      EXPECT_EQ(spaced(c.in, cut), c.out) << "cut at " << cut << ": " << c.in;
}

} // namespace

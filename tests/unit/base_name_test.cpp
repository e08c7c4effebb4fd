#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "xbm/write/base_name.h"

namespace {

// The identifier for `path`, in a buffer guarded at both ends.
std::string baseName(const std::string &path) {
  char buffer[kXbmIdentifierBufferSize + 32];
  memset(buffer, 0x5A, sizeof buffer);
  xbmBaseName(path.c_str(), buffer + 16);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(buffer[i], 0x5A) << "written before the buffer";
  for (size_t i = 16 + kXbmIdentifierBufferSize; i < sizeof buffer; ++i)
    EXPECT_EQ(buffer[i], 0x5A) << "written after the buffer";
  return std::string(buffer + 16);
}

TEST(BaseNameTest, LastComponentWithSpacesAndDotsAsUnderscores) {
  const struct {
    const char *path, *identifier;
  } cases[] = {
      {"C:\\img\\a.b c.xbm", "a_b_c_xbm"},
      {"pic.xbm", "pic_xbm"},
  // The slash separates folders too, except on Windows.
#ifdef _WIN32
      {"dir/pic.xbm", "dir/pic_xbm"},
      {"/abs/dir/icon.xbm", "/abs/dir/icon_xbm"},
#else
      {"dir/pic.xbm", "pic_xbm"},
      {"/abs/dir/icon.xbm", "icon_xbm"},
      {"C:\\a/b\\c.xbm", "c_xbm"},
      {"a\\b/c d.xbm", "c_d_xbm"},
      {"dir/", ""},
#endif
      {"C:\\out\\two words.xbm", "two_words_xbm"},
      {"\\\\server\\share\\x", "x"},
      {"C:\\dir\\", ""},
      {"", ""},
      {"..", "__"},
      {"a-b+c(1)", "a-b+c(1)"}, // no other character changes
  };
  for (const auto &c : cases)
    EXPECT_EQ(baseName(c.path), c.identifier) << c.path;
}

TEST(BaseNameTest, IsCutToTheLongestNameEveryHeaderLineReadsBack) {
  // "static unsigned char " + id + "_bits[] = { " and its LF in 253 bytes,
  // the longest header line libX11's reader takes.
  EXPECT_EQ(33 + kXbmMaxIdentifierLength + 1, 253u);
  for (size_t length : {1u, 219u, 220u, 221u, 259u, 260u, 300u, 5000u}) {
    SCOPED_TRACE(length);
    std::string name(length, 'q');
    name[0] = 'A';
    const std::string id = baseName("C:\\d\\" + name);
    EXPECT_EQ(id, name.substr(0, length < 219 ? length : 219));
  }
}

TEST(BaseNameTest, BytesTheLineReaderRefusesBecomeUnderscores) {
  std::string path = "p";
  for (int c = 1; c < 256; ++c)
    if (c < 0x20 || c > 0x7E)
      path += static_cast<char>(c);
  path += "q";
  const std::string id = baseName(path);
  EXPECT_EQ(id, "p" + std::string(path.size() - 2, '_') + "q");
  // The cut counts bytes, whatever they are.
  EXPECT_EQ(baseName(std::string(300, '\x80')), std::string(219, '_'));
}

TEST(BaseNameTest, TheHashOfEveryDefineBecomesAnUnderscore) {
  EXPECT_EQ(baseName("#define"), "_define");
  EXPECT_EQ(baseName("a#define#defineb"), "a_define_defineb");
  EXPECT_EQ(baseName("##define"), "#_define");
  EXPECT_EQ(baseName("#Define #defin"), "#Define_#defin");
  // A keyword that the cut shortens is harmless and left alone.
  EXPECT_EQ(baseName(std::string(216, 'x') + "#define"),
            std::string(216, 'x') + "#de");
  // A keyword that appears once a space is an underscore does not exist:
  // underscores never make one.
  EXPECT_EQ(baseName("# define"), "#_define");
}

TEST(BaseNameTest, ANullPathGivesAnEmptyIdentifier) {
  char buffer[kXbmIdentifierBufferSize];
  memset(buffer, 'z', sizeof buffer);
  xbmBaseName(nullptr, buffer);
  EXPECT_EQ(buffer[0], '\0');
}

} // namespace

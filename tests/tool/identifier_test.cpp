/*
 * Checks the two sides of the tool's identifier handling against tables: a file name is turned
 * into a C identifier, and a given text is checked for being one. The last loop feeds converted
 * names back into the checker, so the two must agree on what is acceptable.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "host/convert/identifier.h"
#include "xbm/write/base_name.h"

namespace {

static_assert(kMaxIdentifierLength == kXbmMaxIdentifierLength,
              "the tool cuts identifiers where the writer does");

// Converts one name in a buffer with 16 filler bytes past the room for the longest identifier and
// its NUL, so a write beyond that room shows as a changed byte. The returned length must be the
// index of the NUL.
std::string fromFileName(const std::string &name) {
  char out[kMaxIdentifierLength + 1 + 16];
  memset(out, 0x5A, sizeof out);
  const size_t n = identifierFromFileName(name.data(), name.size(), out);
  EXPECT_EQ(out[n], '\0');
  for (size_t i = kMaxIdentifierLength + 1; i < sizeof out; ++i)
    EXPECT_EQ(out[i], 0x5A) << "written after the buffer";
  return std::string(out, n);
}

TEST(IdentifierTest, FromFileNames) {
  const struct {
    const char *name, *identifier;
  } cases[] = {
      {"left_ptr.xbm", "left_ptr"},
      {"my-logo.xbm", "my_logo"},
      {"a.b.xbm", "a_b"}, // only the last extension goes
      {"noext", "noext"},
      {"logo.", "logo"},
      {".xbm", "_xbm"}, // a leading dot starts no extension
      {"9lives.xbm", "image_9lives"},
      {"x;y z.xbm", "x_y_z"},
      {"caf\xc3\xa9.xbm", "caf__"}, // each byte of a UTF-8 letter
      {"", "image"},
      {"Icon_2.XBM", "Icon_2"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(fromFileName(c.name), c.identifier) << c.name;
}

TEST(IdentifierTest, CutToTheWritersLongest) {
  EXPECT_EQ(fromFileName(std::string(300, 'a') + ".xbm"),
            std::string(kMaxIdentifierLength, 'a'));
  // The prefix counts towards the limit: its 6 characters leave room for kMaxIdentifierLength - 6
  // of the 300 digits.
  EXPECT_EQ(fromFileName(std::string(300, '7')),
            kDigitPrefix + std::string(kMaxIdentifierLength - 6, '7'));
}

TEST(IdentifierTest, Checks) {
  const struct {
    std::string text;
    IdentifierFault fault;
    // Offset of the refused character for a Character fault, such as 2 for the hyphen in my-logo;
    // 0 for the other results, TooLong included.
    size_t at;
  } cases[] = {
      {"icon", IdentifierFault::None, 0},
      {"_x9", IdentifierFault::None, 0},
      {"", IdentifierFault::Empty, 0},
      {"9lives", IdentifierFault::LeadingDigit, 0},
      {"x;y", IdentifierFault::Character, 1},
      {"my-logo", IdentifierFault::Character, 2},
      {"a b", IdentifierFault::Character, 1},
      {"dir/pic", IdentifierFault::Character, 3},
      {std::string(kMaxIdentifierLength, 'a'), IdentifierFault::None, 0},
      {std::string(kMaxIdentifierLength + 1, 'a'), IdentifierFault::TooLong, 0},
  };
  for (const auto &c : cases) {
    const IdentifierCheck check = checkIdentifier(c.text.data(), c.text.size());
    EXPECT_EQ(check.fault, c.fault) << c.text;
    EXPECT_EQ(check.at, c.at) << c.text;
  }
  // Every name made of a file name passes.
  for (const char *name : {"9.xbm", "", "-", "...", "a b"}) {
    const std::string id = fromFileName(name);
    EXPECT_EQ(checkIdentifier(id.data(), id.size()).fault,
              IdentifierFault::None)
        << name;
  }
}

} // namespace

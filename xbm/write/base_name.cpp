// The identifier of a saved image: see base_name.h.
#include "xbm/write/base_name.h"

#include <string.h>

#include "xbm/common/ascii.h"

namespace {

constexpr char kDefineKeyword[] = "#define";
constexpr size_t kDefineKeywordLength = sizeof kDefineKeyword - 1;

char identifierChar(unsigned char c) {
  // A byte the line reader takes as it is: printable ASCII.
  if (c == ' ' || c == '.' || !ascii::isPrintable(c))
    return '_';
  return static_cast<char>(c);
}

// A backslash separates folders everywhere; on systems other than Windows,
// where the slash is the separator, a slash does as well.
bool isSeparator(char c) {
#ifdef _WIN32
  return c == '\\';
#else
  return c == '\\' || c == '/';
#endif
}

} // namespace

void xbmBaseName(const char *path, char *identifier) {
  if (path == nullptr) {
    identifier[0] = '\0';
    return;
  }
  const char *name = path;
  for (const char *c = path; *c != '\0'; ++c)
    if (isSeparator(*c))
      name = c + 1;

  size_t length = 0;
  while (length < kXbmMaxIdentifierLength && name[length] != '\0') {
    identifier[length] =
        identifierChar(static_cast<unsigned char>(name[length]));
    ++length;
  }
  identifier[length] = '\0';

  // Underscores never form the keyword, so one pass over the result finds
  // every occurrence the reader would see.
  for (char *hit = strstr(identifier, kDefineKeyword); hit != nullptr;
       hit = strstr(hit + kDefineKeywordLength, kDefineKeyword))
    *hit = '_';
}

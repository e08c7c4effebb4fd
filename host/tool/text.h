// ASCII letter case, independent of the locale.
#ifndef XBM_HOST_TOOL_TEXT_H
#define XBM_HOST_TOOL_TEXT_H

#include <string>

// Bytes outside A to Z come back unchanged, including those of multi-byte UTF-8 characters, so
// accented letters differing in case stay different.
inline char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool sameIgnoringCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i]))
      return false;
  return true;
}

#endif

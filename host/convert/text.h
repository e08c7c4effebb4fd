// ASCII letter case, independent of the locale, and names made safe to
// print.
#ifndef XBM_HOST_CONVERT_TEXT_H
#define XBM_HOST_CONVERT_TEXT_H

#include <string>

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

// `name` with its control characters written as escapes (\n, \t, \r,
// \xHH), so that a file name cannot break or forge a message line or move
// the terminal's cursor.
inline std::string escapedName(const std::string &name) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      shown += "\\x";
      shown += kHex[u >> 4];
      shown += kHex[u & 15];
    }
  }
  return shown;
}

#endif

// ASCII letter case, independent of the locale, and names made safe to
// print.
#ifndef XBM_HOST_PLATFORM_TEXT_H
#define XBM_HOST_PLATFORM_TEXT_H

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

// `text` with its control characters written as escapes (\n, \t, \r,
// \xHH), so that a name cannot break or forge a message line or move the
// terminal's cursor.
inline std::string escapedText(const std::string &text) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (char c : text) {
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

// A name as messages print it: escaped, and when longer than a line can
// show, its middle left out ("...") between whole characters.
inline std::string escapedName(const std::string &name) {
  constexpr size_t kLongest = 160, kKept = 76;
  std::string shown = escapedText(name);
  if (shown.size() <= kLongest)
    return shown;
  // Cuts fall before a character, never inside its UTF-8 bytes.
  auto inside = [&shown](size_t at) {
    return (static_cast<unsigned char>(shown[at]) & 0xc0) == 0x80;
  };
  size_t head = kKept, tail = shown.size() - kKept;
  while (head > 0 && inside(head))
    --head;
  while (tail < shown.size() && inside(tail))
    ++tail;
  return shown.substr(0, head) + "..." + shown.substr(tail);
}

#endif

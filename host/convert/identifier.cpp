// The C identifiers XBM files are saved under: see identifier.h.
#include "host/convert/identifier.h"

namespace {

bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

bool isIdentifierByte(unsigned char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c == '_';
}

} // namespace

IdentifierCheck checkIdentifier(const char *text, size_t length) {
  IdentifierCheck check;
  if (length == 0) {
    check.fault = IdentifierFault::Empty;
    return check;
  }
  if (isDigit(static_cast<unsigned char>(text[0]))) {
    check.fault = IdentifierFault::LeadingDigit;
    return check;
  }
  for (size_t i = 0; i < length; ++i)
    if (!isIdentifierByte(static_cast<unsigned char>(text[i]))) {
      check.fault = IdentifierFault::Character;
      check.at = i;
      return check;
    }
  // Tested last, so an overlong text that also holds a wrong byte is reported by that byte and its
  // offset.
  if (length > kMaxIdentifierLength)
    check.fault = IdentifierFault::TooLong;
  return check;
}

size_t identifierFromFileName(const char *name, size_t length, char *out) {
  size_t stem = length;
  // The search stops before index 0, so ".xbm" has no extension and becomes "_xbm", while
  // "a.b.xbm" loses only its last part and becomes "a_b".
  for (size_t i = length; i > 1; --i)
    if (name[i - 1] == '.') {
      stem = i - 1;
      break;
    }
  size_t n = 0;
  // Bytes past the limit are dropped, those of a prefix counted too, which leaves room in `out`
  // for the closing NUL.
  auto put = [&](char c) {
    if (n < kMaxIdentifierLength)
      out[n++] = c;
  };
  // Only an empty name gets here, as a dot found above leaves a stem of at least one byte.
  if (stem == 0) {
    for (const char *p = kEmptyIdentifier; *p != '\0'; ++p)
      put(*p);
  } else if (isDigit(static_cast<unsigned char>(name[0]))) {
    for (const char *p = kDigitPrefix; *p != '\0'; ++p)
      put(*p);
  }
  for (size_t i = 0; i < stem; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    put(isIdentifierByte(c) ? static_cast<char>(c) : '_');
  }
  out[n] = '\0';
  return n;
}

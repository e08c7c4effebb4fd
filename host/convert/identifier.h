// The C identifiers XBM files are saved under (NAME_width, NAME_height,
// NAME_bits). Pure: no file, no operating system, no heap.
//
// From a file name: its extension (from the last dot that is not its first
// character) goes; every byte that is not an ASCII letter, digit or
// underscore becomes an underscore; a leading digit gets the prefix
// "image_" ("9lives.xbm" gives image_9lives), and an empty name becomes
// "image", the name standard output is saved under. Identifiers are cut to
// the longest one the format's writer keeps.
#ifndef XBM_HOST_CONVERT_IDENTIFIER_H
#define XBM_HOST_CONVERT_IDENTIFIER_H

#include <stddef.h>

// The longest identifier the format's writer keeps (it cuts longer ones),
// so that its array line fits every reader's longest header line.
constexpr size_t kMaxIdentifierLength = 219;
constexpr char kDigitPrefix[] = "image_";
constexpr char kEmptyIdentifier[] = "image";

// What keeps a text from being a C identifier the tool can save under.
enum class IdentifierFault {
  None,
  Empty,
  LeadingDigit,
  Character, // a byte other than an ASCII letter, digit or underscore
  TooLong,   // longer than kMaxIdentifierLength
};

struct IdentifierCheck {
  IdentifierFault fault = IdentifierFault::None;
  size_t at = 0; // the offending byte's offset, for Character
};

IdentifierCheck checkIdentifier(const char *text, size_t length);

// Fills `out` (kMaxIdentifierLength + 1 bytes) with the NUL-terminated
// identifier made of the file name `name` (`length` bytes, no folder);
// returns its length.
size_t identifierFromFileName(const char *name, size_t length, char *out);

#endif

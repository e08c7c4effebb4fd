#include "xbm/read/header_reader.h"

#include <stddef.h>
#include <string.h>

#include "filter/result_codes.h"
#include "kernel/probe.h"
#include "kernel/services.h"
#include "xbm/common/ascii.h"
#include "xbm/common/check.h"
#include "xbm/read/block_reader.h"
#include "xbm/read/line_reader.h"
#include "xbm/read/parse_long.h"

namespace {

constexpr char kDefine[] = "#define";
constexpr char kBitsSuffix[] = "_bits";
constexpr char kWordType[] = "short";
constexpr char kByteType[] = "char";
constexpr char kNameDelimiters[] = " \t";
constexpr char kValueDelimiters[] = " \t\n";

// Whether [begin, end) contains `word`.
bool contains(const char *begin, const char *end, const char *word) {
  const size_t n = strlen(word);
  for (const char *p = begin; end - p >= static_cast<ptrdiff_t>(n); ++p) {
    if (memcmp(p, word, n) == 0)
      return true;
  }
  return false;
}

bool equals(const ascii::Token &t, const char *word) {
  return t.size() == strlen(word) && memcmp(t.begin, word, t.size()) == 0;
}

// One line of the file with the offset its first character came from.
struct Line {
  char text[kLineBufferSize];
  int32_t offset;
};

int32_t readLine(XbmReader *reader, Line *line) {
  // The position is known from the move to the start on (so telling it asks
  // no kernel): a reader forgets it only on a failed read or seek, which
  // ends the scan.
  const int32_t told = reader->tell(&line->offset);
  XBM_CHECK(told == RESULT_OK);
  return xbmReadLine(reader, line->text, kLineBufferSize);
}

// The base name, held in the header while the header is read and released
// on every way out.
class BaseName {
public:
  explicit BaseName(XbmHeader *header) : header_(header) {}
  ~BaseName() {
    if (header_->baseName != nullptr)
      MemFree(header_->baseName);
    header_->baseName = nullptr;
  }
  BaseName(const BaseName &) = delete;
  BaseName &operator=(const BaseName &) = delete;

  bool known() const { return header_->baseName != nullptr; }
  const char *text() const { return header_->baseName; }
  bool take(const char *begin, const char *end) {
    const uint32_t n = static_cast<uint32_t>(end - begin);
    char *copy = static_cast<char *>(MemAlloc(n + 1));
    if (copy == nullptr)
      return false;
    memcpy(copy, begin, n);
    copy[n] = '\0';
    header_->baseName = copy;
    return true;
  }

private:
  XbmHeader *header_;
};

// A "#define NAME VALUE" line, "#define" anywhere in it. The text of NAME
// after its last underscore says what is defined; the first such define
// fixes the base name, whatever it defines. Lines without a name, a value
// or an underscore in the name change nothing.
int32_t readDefine(const char *define, const char *lineEnd, XbmHeader *header,
                   BaseName *baseName) {
  ascii::Token name, value;
  if (!ascii::nextToken(define + strlen(kDefine), lineEnd, kNameDelimiters,
                        &name) ||
      !ascii::nextToken(name.end, lineEnd, kValueDelimiters, &value))
    return RESULT_OK;
  // The value token ends at a delimiter or the line's end, neither of which
  // is a digit, so parsing in place reads the token alone.
  const int32_t number = xbmParseLong(value.begin, nullptr);
  const char *underscore = nullptr;
  for (const char *p = name.begin; p < name.end; ++p) {
    if (*p == '_')
      underscore = p;
  }
  if (underscore == nullptr)
    return RESULT_OK;
  if (!baseName->known() && !baseName->take(name.begin, underscore))
    return ERR_NO_MEMORY;
  const ascii::Token suffix = {underscore + 1, name.end};
  if (equals(suffix, "width"))
    header->width = number;
  else if (equals(suffix, "height"))
    header->height = number;
  return RESULT_OK;
}

// Completes the header from the array line: its type word before the
// array's name, its "{" after the name on that line or on a later line.
int32_t readArray(XbmReader *reader, Line *line, const char *bits,
                  size_t bitsLength, XbmHeader *header) {
  if (contains(line->text, bits, kWordType))
    header->elementWidth = XBM_ELEMENT_WORD;
  else if (contains(line->text, bits, kByteType))
    header->elementWidth = XBM_ELEMENT_BYTE;
  else
    return ERR_INVALID_FORMAT;

  const char *brace = strchr(bits + bitsLength, '{');
  while (brace == nullptr) {
    const int32_t result = readLine(reader, line);
    if (result != RESULT_OK)
      return result;
    brace = strchr(line->text, '{');
  }
  // The line rules keep every line within 32-bit positions, so the byte
  // after the brace has one.
  const int64_t dataOffset = line->offset + (brace - line->text) + 1;
  XBM_CHECK(dataOffset <= INT32_MAX);
  header->dataOffset = static_cast<int32_t>(dataOffset);
  if (header->width == 0 || header->height == 0)
    return ERR_INVALID_FORMAT;
  return RESULT_OK;
}

// Reads lines from the start of the file until the array line is complete.
int32_t scanHeader(XbmReader *reader, XbmHeader *header) {
  BaseName baseName(header);
  Line line;
  for (;;) {
    int32_t result = readLine(reader, &line);
    if (result != RESULT_OK)
      return result;
    const char *lineEnd = line.text + strlen(line.text);
    const char *define = strstr(line.text, kDefine);
    if (define != nullptr) {
      result = readDefine(define, lineEnd, header, &baseName);
      if (result != RESULT_OK)
        return result;
      continue;
    }
    if (!baseName.known())
      continue;
    // A base name comes from a line of at most 255 characters that also
    // holds "#define", a delimiter and a value, so it is at most 245
    // characters and the pattern always fits a line buffer.
    char pattern[kLineBufferSize];
    const size_t nameLength = strlen(baseName.text());
    XBM_CHECK(nameLength + sizeof kBitsSuffix <= sizeof pattern);
    memcpy(pattern, baseName.text(), nameLength);
    memcpy(pattern + nameLength, kBitsSuffix, sizeof kBitsSuffix);
    const char *bits = strstr(line.text, pattern);
    if (bits == nullptr)
      continue;
    return readArray(reader, &line, bits, nameLength + sizeof kBitsSuffix - 1,
                     header);
  }
}

} // namespace

int32_t xbmReadHeader(XbmReader *reader, XbmHeader *header) {
  if (!xbmIsWritable(header, sizeof *header))
    return ERR_BAD_DATA;
  memset(header, 0, sizeof *header);

  int32_t entry;
  if (reader->tell(&entry) != RESULT_OK)
    return ERR_FILE_SEEK;
  // Moving the reader costs no kernel call. The kernel is moved by the next
  // read (a failure to is the first line's ERR_FILE_SEEK) or by the
  // caller's sync, which reports a failure to put the file back where it
  // was found.
  reader->seek(0);
  const int32_t result = scanHeader(reader, header);
  reader->seek(entry);
  return result;
}

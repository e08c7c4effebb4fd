// xbmParseLong and xbmReadLine directly, each against a model written from
// their documented rules.
//
// The input is taken as a NUL-terminated text for the parser (the model is
// not strtol: it is the rules spelled out once more, accumulating in a wide
// type) and as a file for the line reader, read line after line until the
// reader fails; every line, every result and every file position must be
// the model's. The file is read a second time with short reads, which must
// change nothing.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "fuzz/fuzz_kernel.h"
#include "xbm/read/line_reader.h"
#include "xbm/read/parse_long.h"

namespace {

// --- The parser's rules ----------------------------------------------------
// White space: 0x09-0x0D and 0x20. Optional sign. "0x"/"0X": base 16 (the
// prefix is consumed); a leading "0": base 8 (the 0 is a digit); else base
// 10. Digits: 0-9 and letters of either case worth 10 up, below the base.
// Out of the 32-bit range: INT32_MAX, or INT32_MIN when negative, with every
// digit consumed. No digit: 0, nothing consumed.
int digit(unsigned char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z')
    return c - 'A' + 10;
  return 99;
}

int32_t modelParse(const char *text, size_t *consumed) {
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (at(i) == ' ' || (at(i) >= 9 && at(i) <= 13))
    ++i;
  bool minus = false;
  if (at(i) == '+' || at(i) == '-') {
    minus = at(i) == '-';
    ++i;
  }
  int base = 10;
  if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
    base = 16;
    i += 2;
  } else if (at(i) == '0') {
    base = 8;
  }
  const size_t first = i;
  __int128 value = 0;
  bool huge = false;
  for (; digit(at(i)) < base; ++i) {
    value = value * base + digit(at(i));
    if (value > (__int128(1) << 40))
      huge = true, value = __int128(1) << 40;
  }
  if (i == first) {
    *consumed = 0;
    return 0;
  }
  *consumed = i;
  if (minus)
    value = -value;
  if (huge || value > INT32_MAX)
    return minus ? INT32_MIN : INT32_MAX;
  if (value < INT32_MIN)
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

// --- The line reader's rules -------------------------------------------------
// From position L read up to 255 bytes; none: bad data. Scan with a flag
// "visible seen": LF/CR with the flag set ends the line (NUL, consumed);
// without it, it becomes a space. Tab becomes a space. Any other byte below
// 0x20 or above 0x7E: bad data. Other bytes set the flag. No line end in a
// full buffer: cut after the last comma (none: bad data), the rest is read
// again; no line end at the end of the file: the line is what was read.
struct ModelLine {
  int32_t result;
  std::string text;
  size_t next;
};

ModelLine modelReadLine(const std::vector<uint8_t> &file, size_t at) {
  const size_t n = file.size() - at < 255 ? file.size() - at : 255;
  if (n == 0)
    return {ERR_BAD_DATA, "", at};
  std::string line(file.begin() + long(at), file.begin() + long(at + n));
  bool visible = false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char &c = reinterpret_cast<unsigned char &>(line[i]);
    if (c == '\n' || c == '\r') {
      if (visible)
        return {RESULT_OK, line.substr(0, i), at + i + 1};
      c = ' ';
    } else if (c == '\t') {
      c = ' ';
    } else if (c < 0x20 || c > 0x7E) {
      return {ERR_BAD_DATA, "", at};
    } else if (c != ' ') {
      visible = true;
    }
  }
  if (n < 255)
    return {RESULT_OK, line, at + n};
  const size_t comma = line.rfind(',');
  if (comma == std::string::npos)
    return {ERR_BAD_DATA, "", at};
  return {RESULT_OK, line.substr(0, comma + 1), at + comma + 1};
}

void checkParse(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str(); // up to the first NUL
  // The text in a buffer of its own size, so that a read past its NUL shows.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  const char *end = nullptr;
  const int32_t got = xbmParseLong(buffer.data(), &end);
  size_t consumed = 0;
  const int32_t want = modelParse(buffer.data(), &consumed);
  FUZZ_CHECK(got == want, got, want);
  FUZZ_CHECK(end == buffer.data() + consumed, end - buffer.data(),
             int64_t(consumed));
  FUZZ_CHECK(xbmParseLong(buffer.data(), nullptr) == want);
}

void checkLines(const uint8_t *data, size_t size, uint32_t readLimit) {
  static const char kName[] = "lines.txt";
  fuzz_kernel::reset();
  fuzz_kernel::putView(kName, data, size);
  fuzz_kernel::setReadLimit(readLimit);
  const std::vector<uint8_t> file(data, data + size);
  const int32_t handle =
      FileOpen(kName, KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  FUZZ_CHECK(handle >= 0);
  size_t at = 0;
  // Every successful line consumes at least one byte.
  for (size_t lines = 0; lines <= size; ++lines) {
    char line[kLineBufferSize];
    const int32_t result = xbmReadLine(handle, line, kLineBufferSize);
    const ModelLine want = modelReadLine(file, at);
    FUZZ_CHECK(result == want.result, result, want.result);
    if (result != RESULT_OK)
      break;
    FUZZ_CHECK(line[kLineBufferSize - 1] == '\0');
    FUZZ_CHECK(std::string(line) == want.text, int64_t(strlen(line)),
               int64_t(want.text.size()));
    FUZZ_CHECK(fuzz_kernel::position(handle) == int64_t(want.next),
               fuzz_kernel::position(handle), int64_t(want.next));
    FUZZ_CHECK(want.next > at);
    at = want.next;
  }
  FileClose(handle);
  fuzz_kernel::expectClean("xbmReadLine");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  checkParse(data, size);
  checkLines(data, size, 0);
  checkLines(data, size, 1 + size % 5);
  fuzz_kernel::reset();
  return 0;
}

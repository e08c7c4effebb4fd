// The model of the line rules, apart from the other models (fuzz/models.h)
// so that a unit test on any target can hold xbmFindLine against it: the
// rules written once more from their documentation, in the plainest way, on
// the whole file in memory.
#ifndef XBM_FUZZ_LINE_MODEL_H
#define XBM_FUZZ_LINE_MODEL_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "filter/result_codes.h"

namespace model {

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

inline ModelLine modelReadLine(const std::vector<uint8_t> &file, size_t at) {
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

} // namespace model

#endif

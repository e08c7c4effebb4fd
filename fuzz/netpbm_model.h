// A model of the tool's netpbm reader, written once more from the rules of
// the formats as netpbm_source.h states them, in the plainest way: the whole
// file in memory, an index into it, no kernel. The luminance rule is the one of
// bitmapper.h (the interop suite holds that rule against netpbm and a model
// of its own); what this model restates is the parsing.
#ifndef XBM_FUZZ_NETPBM_MODEL_H
#define XBM_FUZZ_NETPBM_MODEL_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "host/convert/bitmapper.h"
#include "host/convert/image.h"

namespace netpbm_model {

// A refused header leaves size at its default and rows empty. A size that readRows declines leaves
// RESULT_OK with the size set and no rows, so empty rows alone do not mean failure.
struct Result {
  int32_t code = RESULT_OK; // RESULT_OK, ERR_INVALID_FORMAT or ERR_BAD_DATA
  ImageSize size;
  std::vector<uint8_t> rows; // the rows read whole before any failure
};

// header() must succeed before row() is called: it fixes the kind, size, depth and maxval and
// leaves at_ on the first raster byte, from which each row() carries on. The file is held by
// reference and must outlive the reader. at_ never passes the file's size, so the subtractions
// from f_.size() cannot wrap.
class Reader {
public:
  explicit Reader(const std::vector<uint8_t> &file) : f_(file) {}

  // Reads the header; false when it is refused.
  bool header() {
    if (f_.size() < 2 || f_[0] != 'P' || f_[1] < '1' || f_[1] > '7')
      return false;
    kind_ = f_[1];
    at_ = 2;
    if (kind_ == '7')
      return pamHeader() && size_.width > 0 && size_.height > 0;
    uint64_t w, h;
    if (!number(INT32_MAX, w) || !endOfNumber() || !number(INT32_MAX, h))
      return false;
    // Kinds 1 and 4 carry no maxval, so maxval_ keeps its initial 1.
    if (kind_ != '1' && kind_ != '4') {
      if (!endOfNumber() || !number(65535, maxval_) || maxval_ == 0)
        return false;
    }
    // Takes exactly one separator (or one comment with its line end). Skipping all white space
    // here would eat binary samples that happen to equal a space or a line end.
    if (!endOfNumber())
      return false;
    size_.width = int32_t(w);
    size_.height = int32_t(h);
    colours_ = kind_ == '3' || kind_ == '6' ? 3 : 1;
    depth_ = colours_;
    return w > 0 && h > 0;
  }

  ImageSize size() const { return size_; }

  // One row in the tool's layout; false on bad data.
  bool row(std::vector<uint8_t> &out) {
    const size_t bytes = rowBytes(size_.width);
    out.assign(bytes, 0);
    if (kind_ == '4') {
      if (f_.size() - at_ < bytes)
        return false;
      for (size_t i = 0; i < bytes; ++i)
        out[i] = f_[at_ + i];
      at_ += bytes;
      const int spare = int(bytes * 8 - size_t(size_.width));
      // Clears the padding bits, which the file may have set. A width of 10 in two bytes gives
      // spare 6, and the low byte of 0xFF << 6 is 0xC0, which keeps the last two pixels.
      out[bytes - 1] = uint8_t(out[bytes - 1] & (0xFF << spare));
      return true;
    }
    for (int32_t x = 0; x < size_.width; ++x) {
      bool black = false;
      if (kind_ == '1') {
        // Digits of this kind need no space between them: "0110" is four pixels.
        skipSpace();
        if (at_ == f_.size() || (f_[at_] != '0' && f_[at_] != '1'))
          return false;
        black = f_[at_++] == '1';
      } else {
        // The fourth entry starts at maxval, so a picture without alpha counts as opaque. Channels
        // past the colours and the alpha are still read and range-checked, then dropped, to keep
        // at_ in step.
        uint64_t s[4] = {0, 0, 0, maxval_};
        for (uint64_t k = 0; k < depth_; ++k) {
          uint64_t v;
          if (!sample(v))
            return false;
          if (k < colours_)
            s[k] = v;
          else if (alpha_ && k == colours_)
            s[3] = v;
        }
        if (colours_ == 1)
          s[1] = s[2] = s[0];
        black = isBlackPixel(uint32_t(s[0]), uint32_t(s[1]), uint32_t(s[2]),
                             uint32_t(s[3]), uint32_t(maxval_));
      }
      // The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1.
      if (black)
        out[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    }
    return true;
  }

private:
  static bool space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  static bool digit(int c) { return c >= '0' && c <= '9'; }

  // White space and comments: a comment runs from "#" to a CR or LF.
  void skipSpace() {
    while (at_ < f_.size()) {
      if (f_[at_] == '#') {
        // Stops on the line end itself, which the next turn of the outer loop takes as white
        // space.
        while (at_ < f_.size() && f_[at_] != '\n' && f_[at_] != '\r')
          ++at_;
      } else if (space(f_[at_])) {
        ++at_;
      } else {
        return;
      }
    }
  }
  // The header's numbers: after white space, digits up to `limit`.
  bool number(uint64_t limit, uint64_t &value) {
    skipSpace();
    if (at_ == f_.size() || !digit(f_[at_]))
      return false;
    value = 0;
    while (at_ < f_.size() && digit(f_[at_])) {
      value = value * 10 + uint64_t(f_[at_++] - '0');
      // Checked after every digit, so value stays within ten times the limit plus 9 and cannot
      // overflow however many digits follow.
      if (value > limit)
        return false;
    }
    return true;
  }
  // One white-space byte, or a comment with the line end after it.
  bool endOfNumber() {
    if (at_ == f_.size())
      return false;
    if (f_[at_] == '#') {
      while (at_ < f_.size() && f_[at_] != '\n' && f_[at_] != '\r')
        ++at_;
      if (at_ == f_.size())
        return false;
    } else if (!space(f_[at_])) {
      return false;
    }
    ++at_;
    return true;
  }
  bool sample(uint64_t &v) {
    if (kind_ == '2' || kind_ == '3') {
      skipSpace();
      if (at_ == f_.size() || !digit(f_[at_]))
        return false;
      v = 0;
      while (at_ < f_.size() && digit(f_[at_])) {
        v = v * 10 + uint64_t(f_[at_++] - '0');
        if (v > maxval_)
          return false;
      }
      // The last sample may end the file, but "12x" is bad data. The separator is left for the
      // next skipSpace().
      return at_ == f_.size() || space(f_[at_]) || f_[at_] == '#';
    }
    const size_t n = maxval_ > 255 ? 2 : 1;
    if (f_.size() - at_ < n)
      return false;
    // Two-byte samples have the high byte first: 0x01 0x02 is 258.
    v = n == 2 ? uint64_t(f_[at_]) << 8 | f_[at_ + 1] : f_[at_];
    at_ += n;
    return v <= maxval_;
  }

  static std::string trimmed(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && space(s[b]))
      ++b;
    while (e > b && space(s[e - 1]))
      --e;
    return s.substr(b, e - b);
  }

  // Reads line by line up to ENDHDR; the keys may come in any order.
  bool pamHeader() {
    if (at_ == f_.size() || f_[at_++] != '\n')
      return false;
    const char *keys[4] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
    const uint64_t limits[4] = {INT32_MAX, INT32_MAX, INT32_MAX, 65535};
    uint64_t values[4] = {0, 0, 0, 0};
    bool seen[4] = {false, false, false, false};
    std::string type;
    bool typed = false;
    for (;;) {
      size_t end = at_;
      while (end < f_.size() && f_[end] != '\n')
        ++end;
      // Every header line, ENDHDR included, needs its newline, so at_ then lands just past it, on
      // the raster.
      if (end == f_.size() || end - at_ > 1024)
        return false;
      const std::string line(f_.begin() + long(at_), f_.begin() + long(end));
      at_ = end + 1;
      // Only a "#" in the first column starts a comment; after leading space it is read as an
      // unknown key and refused.
      if (!line.empty() && line[0] == '#')
        continue;
      const std::string t = trimmed(line);
      size_t k = 0;
      while (k < t.size() && !space(t[k]))
        ++k;
      const std::string key = t.substr(0, k), rest = trimmed(t.substr(k));
      if (key.empty())
        continue;
      if (key == "ENDHDR")
        break;
      if (key == "TUPLTYPE") {
        if (rest.empty())
          return false;
        // Repeated lines are joined with a space, and since no accepted type contains one, a
        // second TUPLTYPE gets the header refused.
        type += (typed ? " " : "") + rest;
        typed = true;
        continue;
      }
      size_t i = 0;
      while (i < 4 && key != keys[i])
        ++i;
      // Unknown keys, repeated keys and keys without a value are all refused.
      if (i == 4 || seen[i] || rest.empty())
        return false;
      seen[i] = true;
      for (char c : rest) {
        if (!digit(c))
          return false;
        values[i] = values[i] * 10 + uint64_t(c - '0');
        if (values[i] > limits[i])
          return false;
      }
    }
    if (!seen[0] || !seen[1] || !seen[2] || !seen[3] || values[2] == 0 ||
        values[3] == 0)
      return false;
    const bool bw = type == "BLACKANDWHITE" || type == "BLACKANDWHITE_ALPHA";
    const bool grey = type == "GRAYSCALE" || type == "GRAYSCALE_ALPHA";
    const bool rgb = type == "RGB" || type == "RGB_ALPHA";
    if (!bw && !grey && !rgb)
      return false;
    if (bw && values[3] != 1)
      return false;
    colours_ = rgb ? 3 : 1;
    alpha_ = type.size() > 6 && type.compare(type.size() - 6, 6, "_ALPHA") == 0;
    // Depth may exceed what the type needs but not fall short: RGB_ALPHA takes 4 or more.
    if (values[2] < colours_ + (alpha_ ? 1 : 0))
      return false;
    size_.width = int32_t(values[0]);
    size_.height = int32_t(values[1]);
    depth_ = values[2];
    maxval_ = values[3];
    return true;
  }

  const std::vector<uint8_t> &f_;
  size_t at_ = 0;
  char kind_ = 0;
  ImageSize size_;
  uint64_t maxval_ = 1, depth_ = 1, colours_ = 1;
  bool alpha_ = false;
};

// The whole file: the header, then (when `readRows`) every row.
inline Result read(const std::vector<uint8_t> &file,
                   bool (*readRows)(ImageSize)) {
  Result r;
  Reader reader(file);
  if (!reader.header()) {
    r.code = ERR_INVALID_FORMAT;
    return r;
  }
  r.size = reader.size();
  if (!readRows(r.size))
    return r;
  std::vector<uint8_t> row;
  for (int32_t y = 0; y < r.size.height; ++y) {
    // A row that fails partway is not appended, so rows holds whole rows only.
    if (!reader.row(row)) {
      r.code = ERR_BAD_DATA;
      return r;
    }
    r.rows.insert(r.rows.end(), row.begin(), row.end());
  }
  return r;
}

} // namespace netpbm_model

#endif

/*
 * Reads PBM images, plain (P1) or raw (P4), as rows of packed bits, and writes P4. The source
 * reads the whole header when it is constructed, so the size is known and not zero before the
 * first readRow, and each readRow then goes on from where the last one stopped. The sink needs
 * begin first, which sets the row length, and its end refuses to finish unless the number of rows
 * counted equals the height. Faults in the header are ERR_INVALID_FORMAT, faults in the pixels
 * ERR_BAD_DATA.
 */
#include "host/tool/pbm.h"

#include <string.h>

#include "filter/result_codes.h"
#include "host/tool/errors.h"

namespace {
// The end of the file, -1, is not white space, so the loop that skips spaces stops there.
bool isPbmSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}
} // namespace

PbmSource::PbmSource(KernelInput &&in) : in_(std::move(in)) {
  const int p = in_.next();
  const int kind = in_.next();
  if (p != 'P' || (kind != '1' && kind != '4'))
    fail("not a PBM image (no P1 or P4 signature)");
  plain_ = kind == '1';
  int terminator = 0;
  size_.width = readNumber("width", terminator);
  if (!isPbmSpace(terminator))
    fail("PBM width is not followed by white space");
  // One white-space byte ends the header; the raster follows at once.
  size_.height = readNumber("height", terminator);
  // Nothing more may be skipped after this byte: in a raw image the next one is already pixels,
  // even if it looks like a space or '#'.
  if (!isPbmSpace(terminator))
    fail("PBM header does not end in white space");
  if (size_.width == 0 || size_.height == 0)
    fail("PBM image without pixels (" + std::to_string(size_.width) + " x " +
         std::to_string(size_.height) + ")");
}

void PbmSource::fail(const std::string &what) const {
  throw ToolError(in_.path(), ERR_INVALID_FORMAT, what);
}

// Skips white space and "#" comments (to the end of their line); returns the
// first other byte, or -1 at the end of the file.
int PbmSource::skipSpaceAndComments() {
  int c = in_.next();
  for (;;) {
    if (c == '#') {
      // Stops on the line end without consuming more, and the next turn of the loop skips it as
      // white space.
      while (c != -1 && c != '\n' && c != '\r')
        c = in_.next();
    } else if (isPbmSpace(c)) {
      c = in_.next();
    } else {
      return c;
    }
  }
}

// A decimal number after white space and comments; `terminator` gets the
// byte that ended it (consumed).
int32_t PbmSource::readNumber(const char *what, int &terminator) {
  int c = skipSpaceAndComments();
  if (c < '0' || c > '9')
    fail(std::string("PBM header has no ") + what);
  int64_t value = 0;
  while (c >= '0' && c <= '9') {
    value = value * 10 + (c - '0');
    // Tested after each digit, so the 64-bit value never grows far past INT32_MAX, however many
    // digits the file holds.
    if (value > INT32_MAX)
      fail(std::string("PBM ") + what + " is too large");
    c = in_.next();
  }
  terminator = c;
  return static_cast<int32_t>(value);
}

void PbmSource::readRow(uint8_t *row) {
  const size_t bytes = rowBytes(size_.width);
  if (plain_) {
    // The loop only sets bits for '1', so the row must start out clear.
    memset(row, 0, bytes);
    for (int32_t x = 0; x < size_.width; ++x) {
      // One byte is one pixel, so "1011" and "1 0 1 1" read alike.
      const int c = skipSpaceAndComments();
      if (c != '0' && c != '1')
        throw ToolError(in_.path(), ERR_BAD_DATA,
                        c == -1 ? "PBM data ends early (row " +
                                      std::to_string(rowsRead_) + " of " +
                                      std::to_string(size_.height) + ")"
                                : "PBM data holds a byte other than 0 or 1");
      if (c == '1')
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  } else if (in_.read(row, bytes) != bytes) {
    throw ToolError(in_.path(), ERR_BAD_DATA,
                    "PBM data ends early (row " + std::to_string(rowsRead_) +
                        " of " + std::to_string(size_.height) + ")");
  }
  clearPadding(row, size_.width);
  ++rowsRead_;
}

void PbmSink::begin(ImageSize size) {
  size_ = size;
  rowBytes_ = rowBytes(size.width);
  const std::string header = "P4\n" + std::to_string(size.width) + " " +
                             std::to_string(size.height) + "\n";
  out_.write(header.data(), header.size());
}

void PbmSink::row(const uint8_t *row) {
  if (file_ != nullptr)
    file_->write(row, rowBytes_);
  else
    out_.write(row, rowBytes_);
  ++rowsWritten_;
}

// PBM rows follow one another with nothing between them: one write.
void PbmSink::rows(const uint8_t *rows, size_t bytes, int32_t count) {
  // One write is right only if the rows lie without gaps. For 10 pixels a row takes 2 bytes, so
  // rows spaced 4 bytes apart would put 2 stray bytes after each.
  if (bytes != rowBytes_) {
    RowSink::rows(rows, bytes, count);
    return;
  }
  out_.write(rows, static_cast<size_t>(count) * bytes);
  rowsWritten_ += count;
}

void PbmSink::end() {
  if (rowsWritten_ != size_.height)
    throw ToolError(out_.name(), ERR_BAD_DATA,
                    "only " + std::to_string(rowsWritten_) + " of " +
                        std::to_string(size_.height) + " rows arrived");
  out_.finish();
}

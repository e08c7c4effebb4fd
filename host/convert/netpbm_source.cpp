#include "host/convert/netpbm_source.h"

#include <string.h>

#include "filter/result_codes.h"
#include "host/convert/bit_pixels.h"
#include "host/convert/bitmap_source.h"
#include "host/convert/errors.h"

namespace {

bool isPnmSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

bool isDigit(int c) {
  return c >= '0' && c <= '9';
}

// A PAM header line longer than this is refused rather than collected.
constexpr size_t kMaxPamLine = 1024;
// And so is a whole header longer than this: a real one is a few short
// lines, and TUPLTYPE lines, which join, or comments must not make the
// tool hold (or read) without end before the first row.
constexpr size_t kMaxPamHeader = 64 * 1024;
// A row read from a stream starts this big and doubles as its bytes
// arrive, up to the whole row.
constexpr size_t kFirstRowBytes = 64 * 1024;

// a * b, or UINT64_MAX when that does not fit.
uint64_t product(uint64_t a, uint64_t b) {
  return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}
constexpr uint32_t kMaxMaxval = 65535;

const char *formatName(char kind) {
  switch (kind) {
  case '1':
  case '4':
    return "PBM";
  case '2':
  case '5':
    return "PGM";
  case '3':
  case '6':
    return "PPM";
  default:
    return "PAM";
  }
}

// The PAM tuple types read here: how many colour samples lead each tuple
// and whether an opacity sample follows them.
struct TupleType {
  const char *name;
  uint32_t colours;
  bool alpha;
};
const TupleType kTupleTypes[] = {
    {"BLACKANDWHITE", 1, false},
    {"GRAYSCALE", 1, false},
    {"RGB", 3, false},
    {"BLACKANDWHITE_ALPHA", 1, true},
    {"GRAYSCALE_ALPHA", 1, true},
    {"RGB_ALPHA", 3, true},
};

} // namespace

NetpbmReader::NetpbmReader(KernelInput &&in) : in_(std::move(in)) {
  const int p = in_.next();
  const int kind = in_.next();
  if (p != 'P' || kind < '1' || kind > '7')
    fail("not a netpbm image (no P1 to P7 signature)");
  kind_ = static_cast<char>(kind);
  name_ = formatName(kind_);
  if (kind_ == '7')
    readPamHeader();
  else
    readPnmHeader();
  if (size_.width == 0 || size_.height == 0)
    fail(std::string(name_) + " image without pixels (" +
         std::to_string(size_.width) + " x " + std::to_string(size_.height) +
         ")");
  rowBytes_ = rowBytes(size_.width);
  checkDataFits();
}

PixelLayout NetpbmReader::layout() const {
  PixelLayout layout;
  layout.maxval = maxval_;
  layout.colours = colours_;
  layout.alpha = alpha_;
  layout.samplesPerPixel = colours_ + (alpha_ ? 1 : 0);
  return layout;
}

// In a regular file the bytes after the header must hold the rows the
// header claims before any row is made: raw rows have an exact size, plain
// ones at least a byte for each digit (a white-space byte between samples).
void NetpbmReader::checkDataFits() {
  const int64_t left = in_.bytesLeft();
  if (left < 0)
    return;
  const uint64_t have = static_cast<uint64_t>(left);
  const uint64_t width = static_cast<uint64_t>(size_.width);
  const uint64_t height = static_cast<uint64_t>(size_.height);
  const uint64_t samples = product(product(width, height), depth_);
  if (kind_ == '1' || kind_ == '2' || kind_ == '3') {
    const uint64_t least = kind_ == '1' ? samples : product(samples, 2) - 1;
    if (least > have)
      failData("data ends early (the header gives " + std::to_string(width) +
               " x " + std::to_string(height) +
               " pixels, which need at least " + std::to_string(least) +
               " bytes; " + std::to_string(have) + " follow the header)");
    return;
  }
  const uint64_t perRow =
      kind_ == '4' ? rowBytes_
                   : product(product(width, depth_), maxval_ > 255 ? 2 : 1);
  if (product(perRow, height) > have) {
    rowsRead_ = static_cast<int32_t>(have / perRow);
    endsEarly();
  }
}

void NetpbmReader::grow(std::vector<uint8_t> &row, size_t bytes) const {
  const size_t whole = rowBytes_ + 1;
  size_t size =
      row.size() < kFirstRowBytes / 2 ? kFirstRowBytes : row.size() * 2;
  if (size < bytes)
    size = bytes;
  row.resize(size < whole ? size : whole);
}

void NetpbmReader::fail(const std::string &what) const {
  throw ToolError(in_.path(), ERR_INVALID_FORMAT, what);
}

void NetpbmReader::failData(const std::string &what) const {
  throw ToolError(in_.path(), ERR_BAD_DATA, std::string(name_) + " " + what);
}

void NetpbmReader::endsEarly() const {
  failData("data ends early (row " + std::to_string(rowsRead_) + " of " +
           std::to_string(size_.height) + ")");
}

// The next byte of a header or a plain raster, with a "#" comment (to the
// end of its line) read as the line end that closes it, as netpbm reads
// them; -1 at the end of the file.
int NetpbmReader::nextChar() {
  int c = in_.next();
  if (c == '#') {
    do
      c = in_.next();
    while (c != -1 && c != '\n' && c != '\r');
  }
  return c;
}

// Skips white space and comments; returns the first other byte, or -1.
int NetpbmReader::skipSpace() {
  int c = nextChar();
  while (isPnmSpace(c))
    c = nextChar();
  return c;
}

// A decimal number of the header after white space and comments, at most
// `limit`; `terminator` gets the byte that ended it (consumed).
uint32_t NetpbmReader::readNumber(const char *what, uint32_t limit,
                                  int &terminator) {
  int c = skipSpace();
  const std::string field = std::string(name_) + " " + what;
  if (c == '-')
    fail(field + " is negative");
  if (!isDigit(c))
    fail(std::string(name_) + " header has no " + what);
  uint64_t value = 0;
  while (isDigit(c)) {
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > limit)
      fail(field + " is above " + std::to_string(limit));
    c = nextChar();
  }
  terminator = c;
  return static_cast<uint32_t>(value);
}

// P1 to P6: width, height and (but for PBM) maxval, each after white space
// or comments; one white-space byte ends the header and the raster follows
// at once.
void NetpbmReader::readPnmHeader() {
  int terminator = 0;
  size_.width =
      static_cast<int32_t>(readNumber("width", INT32_MAX, terminator));
  if (!isPnmSpace(terminator))
    fail(std::string(name_) + " width is not followed by white space");
  size_.height =
      static_cast<int32_t>(readNumber("height", INT32_MAX, terminator));
  if (kind_ != '1' && kind_ != '4') {
    if (!isPnmSpace(terminator))
      fail(std::string(name_) + " height is not followed by white space");
    maxval_ = readNumber("maxval", kMaxMaxval, terminator);
    if (maxval_ == 0)
      fail(std::string(name_) + " maxval is 0 (it must be 1 to 65535)");
  }
  if (!isPnmSpace(terminator))
    fail(std::string(name_) + " header does not end in white space");
  colours_ = kind_ == '3' || kind_ == '6' ? 3 : 1;
  depth_ = colours_;
}

// One line of a PAM header without its line end; false at the end of the
// file.
bool NetpbmReader::readPamLine(std::string &line) {
  line.clear();
  for (;;) {
    const int c = in_.next();
    if (c == -1)
      return false;
    if (++headerBytes_ > kMaxPamHeader)
      fail("PAM header longer than " + std::to_string(kMaxPamHeader) +
           " bytes");
    if (c == '\n')
      return true;
    if (line.size() == kMaxPamLine)
      fail("PAM header line longer than " + std::to_string(kMaxPamLine) +
           " bytes");
    line.push_back(static_cast<char>(c));
  }
}

// "P7", a line end, then lines of a keyword and its value up to ENDHDR.
// WIDTH, HEIGHT, DEPTH and MAXVAL each exactly once; TUPLTYPE lines join
// with a space; "#" starts a comment line; the raster follows ENDHDR's line.
void NetpbmReader::readPamHeader() {
  if (in_.next() != '\n')
    fail("PAM signature P7 is not followed by a line end");
  uint32_t width = 0, height = 0, depth = 0, maxval = 0;
  uint32_t *const fields[] = {&width, &height, &depth, &maxval};
  const char *const keywords[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
  const uint32_t limits[] = {INT32_MAX, INT32_MAX, INT32_MAX, kMaxMaxval};
  bool seen[4] = {false, false, false, false};
  std::string tupleType, line;
  for (;;) {
    if (!readPamLine(line))
      fail("PAM header ends before ENDHDR");
    if (!line.empty() && line[0] == '#')
      continue;
    size_t at = 0;
    while (at < line.size() && isPnmSpace(line[at]))
      ++at;
    size_t end = at;
    while (end < line.size() && !isPnmSpace(line[end]))
      ++end;
    const std::string keyword = line.substr(at, end - at);
    size_t value = end;
    while (value < line.size() && isPnmSpace(line[value]))
      ++value;
    size_t valueEnd = line.size();
    while (valueEnd > value && isPnmSpace(line[valueEnd - 1]))
      --valueEnd;
    const std::string text = line.substr(value, valueEnd - value);
    if (keyword.empty())
      continue;
    if (keyword == "ENDHDR")
      break;
    if (keyword == "TUPLTYPE") {
      if (text.empty())
        fail("PAM TUPLTYPE line without a tuple type");
      tupleType += (tupleType.empty() ? "" : " ") + text;
      continue;
    }
    size_t k = 0;
    while (k < 4 && keyword != keywords[k])
      ++k;
    if (k == 4)
      fail("PAM header line of unknown kind (" + keyword.substr(0, 40) + ")");
    if (seen[k])
      fail(std::string("PAM header repeats ") + keywords[k]);
    seen[k] = true;
    const std::string field = std::string("PAM ") + keywords[k];
    if (!text.empty() && text[0] == '-')
      fail(field + " is negative");
    if (text.empty())
      fail(field + " has no value");
    uint64_t number = 0;
    for (char c : text) {
      if (!isDigit(c))
        fail(field + " is not a decimal number");
      number = number * 10 + static_cast<uint64_t>(c - '0');
      if (number > limits[k])
        fail(field + " is above " + std::to_string(limits[k]));
    }
    *fields[k] = static_cast<uint32_t>(number);
  }
  for (size_t k = 0; k < 4; ++k)
    if (!seen[k])
      fail(std::string("PAM header has no ") + keywords[k]);
  if (maxval == 0)
    fail("PAM MAXVAL is 0 (it must be 1 to 65535)");
  if (depth == 0)
    fail("PAM DEPTH is 0");
  const TupleType *type = nullptr;
  for (const TupleType &t : kTupleTypes)
    if (tupleType == t.name)
      type = &t;
  if (type == nullptr)
    fail("PAM tuple type '" + tupleType.substr(0, 40) +
         "' is not BLACKANDWHITE, GRAYSCALE or RGB (with or without _ALPHA)");
  if (type->name[0] == 'B' && maxval != 1)
    fail("PAM " + std::string(type->name) + " with MAXVAL " +
         std::to_string(maxval) + " (it must be 1)");
  const uint32_t needed = type->colours + (type->alpha ? 1 : 0);
  if (depth < needed)
    fail("PAM " + std::string(type->name) + " needs DEPTH " +
         std::to_string(needed) + ", not " + std::to_string(depth));
  size_.width = static_cast<int32_t>(width);
  size_.height = static_cast<int32_t>(height);
  depth_ = depth;
  maxval_ = maxval;
  colours_ = type->colours;
  alpha_ = type->alpha;
}

// One sample of a grey or colour raster: a decimal number in the plain
// formats (P2, P3), one byte or two (most significant first) in the raw.
uint32_t NetpbmReader::readSample() {
  uint32_t value = 0;
  if (kind_ == '2' || kind_ == '3') {
    int c = skipSpace();
    if (c == -1)
      endsEarly();
    if (!isDigit(c))
      failData("data holds a byte that is not a digit or white space");
    uint64_t wide = 0;
    while (isDigit(c)) {
      wide = wide * 10 + static_cast<uint64_t>(c - '0');
      if (wide > maxval_)
        break;
      c = nextChar();
    }
    // A number ends at white space, a comment or the end of the file.
    if (wide <= maxval_ && c != -1 && !isPnmSpace(c))
      failData("data holds a byte that is not a digit or white space");
    value = wide > maxval_ ? maxval_ + 1 : static_cast<uint32_t>(wide);
  } else {
    const int high = in_.next();
    if (high == -1)
      endsEarly();
    value = static_cast<uint32_t>(high);
    if (maxval_ > 255) {
      const int low = in_.next();
      if (low == -1)
        endsEarly();
      value = value << 8 | static_cast<uint32_t>(low);
    }
  }
  if (value > maxval_)
    failData("sample above the maxval " + std::to_string(maxval_) + " (row " +
             std::to_string(rowsRead_) + ")");
  return value;
}

void NetpbmReader::readBits(uint8_t *row) {
  // Packed bits are the library's own row layout.
  if (kind_ == '4') {
    if (in_.read(row, rowBytes_) != rowBytes_)
      endsEarly();
    clearPadding(row, size_.width);
    ++rowsRead_;
    return;
  }
  readDigitRow(row, nullptr);
}

void NetpbmReader::readBitsInto(std::vector<uint8_t> &row) {
  if (row.size() > rowBytes_) {
    readBits(row.data());
    return;
  }
  if (kind_ != '4') {
    readDigitRow(nullptr, &row);
    return;
  }
  size_t have = 0;
  while (have < rowBytes_) {
    if (row.size() <= have)
      grow(row, have + 1);
    const size_t room = row.size() < rowBytes_ ? row.size() : rowBytes_;
    const size_t n = in_.read(row.data() + have, room - have);
    have += n;
    if (have < room)
      endsEarly();
  }
  grow(row, rowBytes_ + 1);
  clearPadding(row.data(), size_.width);
  ++rowsRead_;
}

// A row of P1's digits, a pixel at a time, into `fixed` (a whole row) or
// `growing`, enlarged as the pixels arrive.
void NetpbmReader::readDigitRow(uint8_t *fixed, std::vector<uint8_t> *growing) {
  uint8_t *row = growing != nullptr ? growing->data() : fixed;
  size_t room = growing != nullptr ? growing->size() : rowBytes_;
  if (room > 0)
    memset(row, 0, room);
  for (int32_t x = 0; x < size_.width; ++x) {
    const int c = skipSpace();
    if (c == -1)
      endsEarly();
    if (c != '0' && c != '1')
      failData("data holds a byte other than 0, 1 or white space");
    const size_t at = static_cast<size_t>(x) / 8;
    if (at >= room) {
      grow(*growing, at + 1);
      row = growing->data();
      room = growing->size();
    }
    if (c == '1')
      row[at] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  // The whole row has arrived: its bits take their full size.
  if (growing != nullptr && room <= rowBytes_) {
    grow(*growing, rowBytes_ + 1);
    row = growing->data();
  }
  clearPadding(row, size_.width);
  ++rowsRead_;
}

// Each pixel's colour and opacity samples, kept as they arrive; planes past
// them are read and passed over.
template <typename Sample>
void NetpbmReader::readSamples(std::vector<Sample> &samples) {
  const uint32_t kept = colours_ + (alpha_ ? 1 : 0);
  size_t at = 0;
  for (int32_t x = 0; x < size_.width; ++x)
    for (uint32_t k = 0; k < depth_; ++k) {
      const uint32_t v = readSample();
      if (k >= kept)
        continue;
      if (at < samples.size())
        samples[at] = static_cast<Sample>(v);
      else
        samples.push_back(static_cast<Sample>(v));
      ++at;
    }
  ++rowsRead_;
}

template void NetpbmReader::readSamples(std::vector<uint8_t> &);
template void NetpbmReader::readSamples(std::vector<uint16_t> &);

void PbmSource::readRowInto(std::vector<uint8_t> &row) {
  reader_.readBitsInto(row);
}

void NetpbmSource::readRow8(uint8_t *samples) {
  reader_.readSamples(row8_);
  memcpy(samples, row8_.data(), rowSamples());
}

void NetpbmSource::readRow16(uint16_t *samples) {
  reader_.readSamples(row16_);
  memcpy(samples, row16_.data(), rowSamples() * sizeof(uint16_t));
}

std::unique_ptr<RowSource> openNetpbm(KernelInput &&in,
                                      const BitmapSettings &settings) {
  NetpbmReader reader(std::move(in));
  const std::string path = reader.path();
  if (reader.bits())
    return bitsThroughStages(
        std::unique_ptr<RowSource>(new PbmSource(std::move(reader))), settings,
        path);
  return std::unique_ptr<RowSource>(new BitmapSource(
      std::unique_ptr<PixelSource>(new NetpbmSource(std::move(reader))),
      settings, path));
}

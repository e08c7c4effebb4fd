// A bitmap drawn as terminal text: see view.h.
#include "host/tool/view.h"

#include <stdlib.h>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

constexpr int kBrailleRows = 4;

// UTF-8 of a code point below U+10000.
void putCodePoint(std::string &text, unsigned c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Three bytes carry 4, 6 and 6 bits: U+2588 becomes E2 96 88.
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Braille dot bits by the dot's row (0 to 3) and column (0, 1).
constexpr unsigned kBrailleDot[kBrailleRows][2] = {
    {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

} // namespace

ViewShape viewShape(int32_t width, const ViewSettings &settings) {
  ViewShape shape;
  const int64_t columns = settings.columns > 0 ? settings.columns : 1;
  if (!settings.utf8) {
    shape.cells = ViewCells::Ascii;
  } else if (width > columns) {
    shape.cells = ViewCells::Braille;
    shape.cellWidth = 2;
    shape.cellHeight = kBrailleRows;
  }
  // Worked out in 64 bits, since doubling a large column count could overflow an int. The scale is
  // rounded up so the whole width fits: 400 pixels in 80 braille columns have 160 places, and (400
  // + 159) / 160 gives 3.
  const int64_t across = columns * shape.cellWidth;
  shape.scale =
      static_cast<int32_t>(width > across ? (width + across - 1) / across : 1);
  return shape;
}

void TerminalView::begin(ImageSize size) {
  size_ = size;
  shape_ = viewShape(size.width, settings_);
  // Rounded up, so that a last, partly filled shown pixel is kept: 400 pixels at scale 3 make 134,
  // not 133.
  shownWidth_ = static_cast<int32_t>(
      (static_cast<int64_t>(size.width) + shape_.scale - 1) / shape_.scale);
  set_.assign(static_cast<size_t>(shownWidth_) * shape_.cellHeight, 0);
}

void TerminalView::row(const uint8_t *row) {
  // The shown row within the current text line. It stays below cellHeight because line() moves
  // lineStart_ on as soon as a line is full.
  const int32_t sub = (rowsTaken_ - lineStart_) / shape_.scale;
  uint32_t *counts = set_.data() + static_cast<size_t>(sub) * shownWidth_;
  // The highest bit of each byte is its leftmost pixel. Set bits are only counted here; line()
  // decides what each count means.
  for (int32_t x = 0; x < size_.width; ++x)
    if (row[x / 8] & (0x80 >> (x % 8)))
      ++counts[x / shape_.scale];
  ++rowsTaken_;
  // A text line is full after cellHeight * scale image rows, which is 12 for braille at scale 3.
  if (rowsTaken_ - lineStart_ == shape_.cellHeight * shape_.scale)
    line();
}

void TerminalView::line() {
  const int32_t s = shape_.scale;
  const int32_t rows = rowsTaken_ - lineStart_;
  // Whether shown pixel (x, sub) of the line gets a mark; none outside the
  // image.
  auto mark = [&](int32_t x, int sub) {
    if (x >= shownWidth_ || sub * s >= rows)
      return false;
    // Shown pixels at the right and bottom edges may cover fewer image pixels, so the half is
    // taken of the area really covered. At width 400 and scale 3 the last one is 1 pixel wide;
    // over 3 rows its area is 3, and it needs 2 set pixels (2 * 2 >= 3).
    const int64_t across = x + 1 < shownWidth_ ? s : size_.width - x * s;
    const int64_t down = sub * s + s <= rows ? s : rows - sub * s;
    const bool set =
        2 * static_cast<int64_t>(
                set_[static_cast<size_t>(sub) * shownWidth_ + x]) >=
        across * down;
    // With ink the answer is flipped, but places outside the image have already returned false and
    // stay blank.
    return set != settings_.ink;
  };
  const size_t start = text_.size();
  size_t kept = start; // the text up to the last character not blank
  for (int32_t x = 0; x < shownWidth_; x += shape_.cellWidth) {
    switch (shape_.cells) {
    case ViewCells::Ascii: {
      static const char kAscii[] = " '.:";
      // The upper pixel gives bit 0 and the lower bit 1, so the index runs: none, upper, lower,
      // both. The half blocks below use the same order.
      text_ += kAscii[mark(x, 0) | mark(x, 1) << 1];
      break;
    }
    case ViewCells::HalfBlocks: {
      static const unsigned kBlocks[] = {' ', 0x2580, 0x2584, 0x2588};
      putCodePoint(text_, kBlocks[mark(x, 0) | mark(x, 1) << 1]);
      break;
    }
    case ViewCells::Braille: {
      unsigned dots = 0;
      for (int r = 0; r < kBrailleRows; ++r)
        for (int c = 0; c < 2; ++c)
          if (mark(x + c, r))
            dots |= kBrailleDot[r][c];
      // An empty cell is written as a plain space and not as U+2800, so that it counts as blank
      // when the line's end is trimmed.
      putCodePoint(text_, dots == 0 ? ' ' : 0x2800 + dots);
      break;
    }
    }
    // Testing the last byte is enough: the final byte of a multi-byte character is 0x80 or above
    // and cannot be mistaken for a space.
    if (text_.back() != ' ')
      kept = text_.size();
  }
  text_.resize(kept);
  text_ += '\n';
  // The counts must start from zero for the next line, which reuses the same buffer.
  for (uint32_t &c : set_)
    c = 0;
  lineStart_ = rowsTaken_;
  // Text is gathered over many lines and written once it reaches 64 KiB; end() writes what
  // remains.
  if (text_.size() >= 1 << 16) {
    out_.write(text_.data(), text_.size());
    text_.clear();
  }
}

void TerminalView::end() {
  if (rowsTaken_ != size_.height)
    throw ToolError(out_.name(), ERR_BAD_DATA,
                    "only " + std::to_string(rowsTaken_) + " of " +
                        std::to_string(size_.height) + " rows arrived");
  // Draws a last line that has fewer rows than a full one; mark() leaves its missing rows blank.
  // When the height is an exact multiple, row() has already drawn everything.
  if (rowsTaken_ > lineStart_)
    line();
  out_.write(text_.data(), text_.size());
  text_.clear();
  out_.finish();
}

ViewSettings terminalSettings() {
  ViewSettings settings;
  int columns = 0;
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
    columns = info.srWindow.Right - info.srWindow.Left + 1;
  settings.utf8 = GetConsoleOutputCP() == CP_UTF8;
#else
  winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
    columns = size.ws_col;
  // The locale's character set, asked for and put back: the rest of the
  // tool runs in the C locale.
  const char *was = setlocale(LC_CTYPE, nullptr);
  // Copied, because a later setlocale call may overwrite the string the pointer refers to.
  const std::string previous = was != nullptr ? was : "C";
  settings.utf8 = setlocale(LC_CTYPE, "") != nullptr &&
                  strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  setlocale(LC_CTYPE, previous.c_str());
#endif
  // Reached when the terminal query fails or reports no width. Text in COLUMNS that is not a
  // number makes atoi return 0, which leads to the default of 80.
  if (columns <= 0) {
    const char *env = getenv("COLUMNS");
    columns = env != nullptr ? atoi(env) : 0;
  }
  settings.columns = columns > 0 ? columns : 80;
  return settings;
}

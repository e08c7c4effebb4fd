// A bitmap as a C header: see c_header_sink.h.
#include "host/convert/c_header_sink.h"

#include <stdio.h>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

namespace {

constexpr int kBytesPerLine = 12;
constexpr size_t kTextBlock = 1 << 16;

// What the layout is, for the comment at the top: whole lines.
const char *layoutWords(CLayout layout) {
  switch (layout) {
  case CLayout::Xbm:
    return " * In XBM's order: rows, the leftmost pixel in the lowest bit "
           "(u8g2's\n"
           " * drawXBM and drawXBMP, Adafruit GFX's drawXBitmap).\n";
  case CLayout::Msb:
    return " * In rows, the leftmost pixel in the highest bit (Adafruit GFX's\n"
           " * drawBitmap, most LCD libraries).\n";
  case CLayout::Pages:
    return " * In pages of 8 rows, top to bottom: one byte a column, left to\n"
           " * right, the top pixel in the lowest bit (SSD1306-style "
           "memory).\n";
  }
  return "";
}

} // namespace

std::string headerGuard(const std::string &name) {
  // "XBM" and an underscore, unless the name brings its own: never two.
  std::string guard = name.compare(0, 1, "_") == 0 ? "XBM" : "XBM_";
  // Only a to z are raised, by arithmetic, so the locale has no say: cat gives XBM_CAT_H, and _cat
  // gives the same.
  for (char c : name)
    guard += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return guard + "_H";
}

CHeaderSink::CHeaderSink(ByteOutput &out, std::string name, CLayout layout,
                         HotSpot hotSpot)
    : out_(out), name_(std::move(name)), layout_(layout), hotSpot_(hotSpot) {}

void CHeaderSink::begin(ImageSize size) {
  // The closing brace is written with the last byte, so an array without bytes would never be
  // closed.
  if (size.width <= 0 || size.height <= 0)
    throw ToolError(out_.name(), ERR_INVALID_FORMAT,
                    "an image without pixels makes no C array");
  size_ = size;
  rowBytes_ = rowBytes(size.width);
  // Needed before any row: the opening comment states it, and bytes() closes the array when it is
  // reached.
  total_ = layoutBytes(layout_, size.width, size.height);
  packed_.resize(static_cast<size_t>(layoutUnitBytes(layout_, size.width)));
  if (layout_ == CLayout::Pages)
    page_.resize(rowBytes_ * kPageRows);
  const std::string w = std::to_string(size.width);
  const std::string h = std::to_string(size.height);
  const std::string guard = headerGuard(name_);
  // Gathered in text_ and not written yet. XBM_PROGMEM gets a guard of its own in the text, so
  // several such headers can be included together.
  text_ = "/* " + name_ + ": " + w + " x " + h + " pixels, " +
          std::to_string(total_) + " bytes.\n" + layoutWords(layout_) +
          " * A set bit is a black pixel. On AVR the array is in flash: read "
          "it with\n * pgm_read_byte, or draw it with a function that does. "
          "*/\n"
          "#ifndef " +
          guard + "\n#define " + guard +
          "\n\n"
          "#ifndef XBM_PROGMEM\n"
          "#ifdef __AVR__\n"
          "#include <avr/pgmspace.h>\n"
          "#define XBM_PROGMEM PROGMEM\n"
          "#else\n"
          "#define XBM_PROGMEM\n"
          "#endif\n"
          "#endif\n\n"
          "#define " +
          name_ + "_width " + w + "\n#define " + name_ + "_height " + h + "\n";
  if (hotSpot_.given)
    text_ += "#define " + name_ + "_x_hot " + std::to_string(hotSpot_.x) +
             "\n#define " + name_ + "_y_hot " + std::to_string(hotSpot_.y) +
             "\n";
  text_ += "static const unsigned char " + name_ + "_bits[] XBM_PROGMEM = {";
}

void CHeaderSink::row(const uint8_t *row) {
  switch (layout_) {
  case CLayout::Xbm:
    packXbmRow(row, size_.width, packed_.data());
    bytes(packed_.data(), rowBytes_);
    break;
  case CLayout::Msb:
    bytes(row, rowBytes_);
    break;
  case CLayout::Pages: {
    const int inPage = rowsTaken_ % kPageRows;
    for (size_t i = 0; i < rowBytes_; ++i)
      page_[static_cast<size_t>(inPage) * rowBytes_ + i] = row[i];
    // A page is packed when its eighth row arrives or the image ends. With a height of 20, rows 16
    // to 19 make a last page of 4; page_ still holds rows 12 to 15 after them, hence the row count
    // passed to packPage().
    if (inPage == kPageRows - 1 || rowsTaken_ + 1 == size_.height) {
      packPage(page_.data(), rowBytes_, inPage + 1, size_.width,
               packed_.data());
      bytes(packed_.data(), packed_.size());
    }
    break;
  }
  }
  ++rowsTaken_;
}

void CHeaderSink::bytes(const uint8_t *bytes, size_t count) {
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < count; ++i) {
    // written_ runs on across calls, so the lines of twelve values do not start afresh at each row
    // or page.
    text_ += written_ % kBytesPerLine == 0 ? "\n  " : " ";
    // The value that brings written_ up to total_ gets the closing brace in place of a comma; the
    // final zero lets += take the array as a C string.
    const char value[] = {'0',
                          'x',
                          kHex[bytes[i] >> 4],
                          kHex[bytes[i] & 15],
                          written_ + 1 < total_ ? ',' : '}',
                          '\0'};
    text_ += value;
    ++written_;
  }
  // Tested after a whole row or page, so text_ may grow past the block size by the text of one.
  if (text_.size() >= kTextBlock)
    flush();
}

void CHeaderSink::flush() {
  out_.write(text_.data(), text_.size());
  text_.clear();
}

void CHeaderSink::end() {
  // The byte count matters too, because only the last expected byte writes the brace. A short
  // image throws before the ending is added, though earlier blocks may already have gone to out_.
  if (rowsTaken_ != size_.height || written_ != total_)
    throw ToolError(out_.name(), ERR_INVALID_FORMAT,
                    "the image ended after " + std::to_string(rowsTaken_) +
                        " of its " + std::to_string(size_.height) + " rows");
  // This #endif closes the include guard that begin() opened.
  text_ += ";\n\n#endif\n";
  flush();
  out_.finish();
}

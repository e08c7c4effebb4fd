// A bitmap drawn as terminal text, for a look at it without a display: row
// by row as they come, never the whole image in memory.
//
// Each character shows a cell of pixels: Unicode half blocks (1 x 2 pixels:
// U+2580, U+2584, U+2588) while the image fits the terminal's columns,
// braille (2 x 4 pixels, U+2800 to U+28FF) for a wider one, and plain
// ASCII (1 x 2 pixels: ' ' '\'' '.' ':') where the terminal's character
// set is not UTF-8. An image wider still is shown at 1/2, 1/3 ... of its
// size, each shown pixel set when at least half of the pixels it stands
// for are. A character's marks are the set (black) pixels, as a display
// that lights set bits shows them; with `ink`, the clear ones, so that on
// a terminal with light text on a dark background the black pixels stay
// dark, as on paper. Trailing blanks are left out of each line.
#ifndef XBM_HOST_TOOL_VIEW_H
#define XBM_HOST_TOOL_VIEW_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"

enum class ViewCells { HalfBlocks, Braille, Ascii };

struct ViewSettings {
  int columns = 80; // the terminal's width in characters (at least 1)
  bool utf8 = true; // the terminal takes UTF-8
  bool ink = false; // marks for the clear pixels
};

// How an image of `width` pixels is shown in `settings`.
struct ViewShape {
  ViewCells cells = ViewCells::HalfBlocks;
  int cellWidth = 1;  // pixels a character stands for, across
  int cellHeight = 2; // and down
  int32_t scale = 1;  // shown pixels are scale x scale image pixels
};
ViewShape viewShape(int32_t width, const ViewSettings &settings);

class TerminalView final : public RowSink {
public:
  TerminalView(ByteOutput &out, const ViewSettings &settings)
      : out_(out), settings_(settings) {}
  void begin(ImageSize size) override;
  void row(const uint8_t *row) override;
  void end() override;
  const ViewShape &shape() const { return shape_; }

private:
  void line(); // the rows taken since the last line, drawn

  ByteOutput &out_;
  ViewSettings settings_;
  ViewShape shape_;
  ImageSize size_;
  int32_t shownWidth_ = 0; // shown pixels across
  int32_t rowsTaken_ = 0;
  int32_t lineStart_ = 0;     // the image row the current line starts at
  std::vector<uint32_t> set_; // set pixels of each shown pixel of the line
  std::string text_;
};

// The terminal's columns and character set, as standard output has them:
// the terminal's own width, else COLUMNS, else 80; UTF-8 when the locale's
// (the console's output code page on Windows) is.
ViewSettings terminalSettings();

#endif

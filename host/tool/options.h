// The command lines of info and convert, read with getopt_long. Options
// and operands may come in any order; "--" ends the options. A command line
// the tool cannot carry out throws UsageError.
#ifndef XBM_HOST_TOOL_OPTIONS_H
#define XBM_HOST_TOOL_OPTIONS_H

#include <string>
#include <vector>

#include "host/convert/bitmapper.h"
#include "host/convert/c_header_sink.h"
#include "host/convert/formats.h"
#include "host/convert/layouts.h"
#include "host/convert/stages.h"

struct InfoOptions {
  bool help = false; // --help or -h: nothing else is read
  std::vector<std::string> files;
};

struct ConvertOptions {
  bool help = false;
  std::string in;
  std::string out;
  Format forced = Format::Unknown; // --format
  Format from = Format::Unknown;   // --from
  std::string name;                // --name: XBM saved under this name
  bool progress = true;            // --no-progress turns it off
  BitmapSettings bits;             // --threshold, --dither
  bool invert = false;             // --invert
  bool compatible = false;         // --compatible: XBM spaced for others
  CLayout layout = CLayout::Xbm;   // --layout: the C header's byte order
  bool layoutGiven = false;
  HotSpot hotSpot; // --hotspot X,Y
  // --fit, --fill, --resize, --rotate, --flip, --flop, --background,
  // --gamma, --brightness, --contrast (stages.invert follows --invert)
  StageSettings stages;
};

struct ViewOptions {
  bool help = false;
  std::vector<std::string> files;
  Format from = Format::Unknown; // --from
  BitmapSettings bits;           // --threshold, --dither
  bool invert = false;           // --invert
  bool ink = false;              // --ink: marks for the clear pixels
  int columns = 0;               // --width; 0: the terminal's
};

// `args` are the words after the command's name.
InfoOptions parseInfo(const std::vector<std::string> &args);
ConvertOptions parseConvert(const std::vector<std::string> &args);
ViewOptions parseView(const std::vector<std::string> &args);

#endif

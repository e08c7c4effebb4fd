// The command lines of info and convert, read with getopt_long. Options
// and operands may come in any order; "--" ends the options. A command line
// the tool cannot carry out throws UsageError.
#ifndef XBM_HOST_TOOL_OPTIONS_H
#define XBM_HOST_TOOL_OPTIONS_H

#include <string>
#include <vector>

#include "host/convert/bitmapper.h"
#include "host/convert/formats.h"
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
  // --fit, --fill, --resize, --rotate, --flip, --flop, --background,
  // --gamma, --brightness, --contrast (stages.invert follows --invert)
  StageSettings stages;
};

// `args` are the words after the command's name.
InfoOptions parseInfo(const std::vector<std::string> &args);
ConvertOptions parseConvert(const std::vector<std::string> &args);

#endif

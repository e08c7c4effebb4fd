/*
 * Turns the words after a command's name into an options struct, or throws UsageError with the
 * message to print. Each parser first looks for a request for help, then steps through the line
 * with an OptionReader and hands each code to a chain of tests, some of them in helpers shared
 * between commands. The helpers read the value from getopt's global optarg, so they must run
 * before the next step. Rules that join two options are checked after the loop, because options
 * may come in any order. Operands after "--" are added last.
 */
#include "host/tool/options.h"

#include <getopt.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "host/convert/errors.h"
#include "host/convert/identifier.h"

namespace {

// Values getopt_long returns for the long options and for operands.
enum {
  // Codes for long options start at 256, above every character getopt_long can return, so they
  // cannot be taken for '?', ':' or 'h'. kHelp shares its value with the short option, which makes
  // -h and --help one case.
  kOperand = 1, // the "-" at the start of the option string asks for these
  kHelp = 'h',
  kFormat = 256,
  kFrom,
  kName,
  kNoProgress,
  kThreshold,
  kDither,
  kInvert,
  kCompatible,
  kLayout,
  kHotSpot,
  kInk,
  kWidth,
  kFit,
  kFill,
  kResize,
  kRotate,
  kFlip,
  kFlop,
  kBackground,
  kGamma,
  kBrightness,
  kContrast,
};

// Help wins over anything else on the line, before "--".
bool wantsHelp(const std::vector<std::string> &args) {
  // This looks at the plain words before getopt_long sees them, so a mistake elsewhere on the line
  // does not keep the help from being shown.
  for (const std::string &a : args) {
    if (a == "--")
      return false;
    if (a == "--help" || a == "-h")
      return true;
  }
  return false;
}

// getopt_long over a copy of the words, one option or operand at a time, in
// the order given. Each step also says which word it came from: getopt_long
// takes any unambiguous abbreviation of a long option, and the tool takes
// only the option's full name.
class OptionReader {
public:
  OptionReader(const std::string &command, const std::vector<std::string> &args,
               const option *options)
      : options_(options) {
    words_.push_back(command);
    words_.insert(words_.end(), args.begin(), args.end());
    // argv_ points into the strings of words_, so words_ must not change once these pointers are
    // taken. The copy is needed because getopt_long wants writable char pointers. The closing null
    // follows the form of main's argv and is left out of the count given to getopt_long.
    for (std::string &w : words_)
      argv_.push_back(&w[0]);
    argv_.push_back(nullptr);
    opterr = 0; // the tool words its own messages
    optind = 1; // each command reads its line once per process
  }

  // The next option's value (or kOperand), -1 after the last; `word` is
  // where it stands.
  int next() {
    // optind is noted before the call because getopt_long moves it past the option and past a
    // value that stands in a word of its own.
    word_ = optind;
    // "-": operands in order, as kOperand; ":": a missing argument is ':'.
    return getopt_long(static_cast<int>(argv_.size() - 1), argv_.data(), "-:h",
                       options_, nullptr);
  }
  const char *word() const { return argv_[word_]; }
  // Whether the word is exactly "--NAME", or "--NAME=..." when `value`.
  bool wordIs(const char *name, bool value = false) const {
    // "--thr=50" makes getopt_long return kThreshold, but the text after "--" does not match
    // "threshold", so the caller goes on to report an unknown option. For "--threshold=50" the
    // nine letters match and w[11] is '=', which counts only when `value` is set.
    const char *w = word();
    const size_t n = strlen(name);
    return strncmp(w, "--", 2) == 0 && strncmp(w + 2, name, n) == 0 &&
           (w[2 + n] == '\0' || (value && w[2 + n] == '='));
  }
  // The operands after "--".
  std::vector<std::string> rest() const {
    // This is meaningful only once next() has returned -1: optind then stands after "--", or at
    // the end if there was none. The last element, the null pointer, is left out.
    return std::vector<std::string>(argv_.begin() + optind, argv_.end() - 1);
  }

private:
  const option *options_;
  std::vector<std::string> words_;
  std::vector<char *> argv_;
  int word_ = 1;
};

// --name's value, which must be a C identifier.
void checkName(const std::string &name) {
  // Only None returns. Each other fault sets `why` and leaves the switch for the throw at the end,
  // so a new fault needs a case of its own here.
  const IdentifierCheck check = checkIdentifier(name.data(), name.size());
  std::string why;
  switch (check.fault) {
  case IdentifierFault::None:
    return;
  case IdentifierFault::Empty:
    why = "it is empty";
    break;
  case IdentifierFault::LeadingDigit:
    why = "it starts with a digit";
    break;
  case IdentifierFault::Character:
    why = "it holds '" + name.substr(check.at, 1) +
          "', which is not a letter, digit or underscore";
    break;
  case IdentifierFault::Reserved:
    why = "C reserves names that start with two underscores or with an "
          "underscore and a capital";
    break;
  case IdentifierFault::TooLong:
    why = "it is longer than " + std::to_string(kMaxIdentifierLength) +
          " characters";
    break;
  }
  throw UsageError("convert: --name '" + name +
                   "' is not a C identifier: " + why);
}

// --threshold's percentage, 0 to 100 with at most two decimals, in
// hundredths of a percent. `command` starts the messages.
uint32_t thresholdOf(const std::string &command, const std::string &text) {
  // "12.5" splits into "12" and "5". The digits run together as 125, and the one missing decimal
  // multiplies that by 10 to give 1250. "50" has no decimals and becomes 5000. A dot needs digits
  // on both sides, so "5." and ".5" are refused.
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string part = dot == std::string::npos ? "" : text.substr(dot + 1);
  bool ok = !whole.empty() && whole.size() <= 3 && part.size() <= 2 &&
            (dot == std::string::npos || !part.empty());
  uint32_t value = 0;
  for (const std::string *digits : {&whole, &part})
    for (char c : *digits) {
      // `ok` can only go from true to false, so the loop may run on over bad characters: the
      // arithmetic is unsigned, where wrapping is defined, and its result is thrown away.
      ok = ok && c >= '0' && c <= '9';
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
  for (size_t d = part.size(); d < 2; ++d)
    value *= 10;
  if (!ok || value > kThresholdFull)
    throw UsageError(command +
                     ": --threshold takes a percentage from 0 to 100 "
                     "(at most two decimals), not '" +
                     text + "'");
  return value;
}

DitherMethod ditherNamed(const std::string &command, const std::string &name) {
  // Names must match exactly, capitals included. "fs" is a second name for floyd-steinberg.
  const struct {
    const char *name;
    DitherMethod method;
  } kMethods[] = {{"floyd-steinberg", DitherMethod::FloydSteinberg},
                  {"fs", DitherMethod::FloydSteinberg},
                  {"atkinson", DitherMethod::Atkinson},
                  {"ordered", DitherMethod::Ordered},
                  {"none", DitherMethod::None}};
  for (const auto &m : kMethods)
    if (name == m.name)
      return m.method;
  throw UsageError(command + ": unknown dither method '" + name +
                   "' (use floyd-steinberg, atkinson, ordered or none)");
}

// A decimal number from 0 to `most`, digits only; false otherwise.
bool numberOf(const std::string &text, int64_t most, int64_t &value) {
  value = 0;
  // Ten digits are enough for INT32_MAX, and the largest ten-digit number, 9999999999, fits easily
  // in an int64_t. The sum therefore cannot overflow before it is compared with `most`.
  if (text.empty() || text.size() > 10)
    return false;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + (c - '0');
  }
  return value <= most;
}

// --hotspot X,Y: two pixel positions, checked against the image's size
// once it is known.
HotSpot hotSpotOf(const std::string &text) {
  // The text is split at the first comma, so in "3,1,2" the second part is "1,2" and fails on its
  // comma. "3," fails because the second part is empty. The limit of INT32_MAX lets both numbers
  // be narrowed below without loss.
  const size_t comma = text.find(',');
  int64_t x = 0, y = 0;
  if (comma == std::string::npos ||
      !numberOf(text.substr(0, comma), INT32_MAX, x) ||
      !numberOf(text.substr(comma + 1), INT32_MAX, y))
    throw UsageError("convert: --hotspot takes X,Y, two pixel positions "
                     "from 0 (3,1 for instance), not '" +
                     text + "'");
  HotSpot hot;
  hot.given = true;
  hot.x = static_cast<int32_t>(x);
  hot.y = static_cast<int32_t>(y);
  return hot;
}

// The options of convert and view that make pictures bits: true when `c`
// was one of them.
bool bitmapOption(const std::string &command, int c, const OptionReader &reader,
                  BitmapSettings &bits, bool &invert, bool &thresholdGiven) {
  // A code counts only together with the full name. An abbreviated option, or a missing value that
  // belongs to another option, therefore ends in false and is left for the caller's own tests.
  if (c == kThreshold && reader.wordIs("threshold", true)) {
    bits.threshold = thresholdOf(command, optarg);
    // Noted apart from the value, because checkThreshold must know that the option was given, even
    // if its value equals the default.
    thresholdGiven = true;
  } else if (c == kDither && reader.wordIs("dither", true)) {
    bits.method = ditherNamed(command, optarg);
  } else if (c == kInvert && reader.wordIs("invert")) {
    invert = true;
  } else if (c == ':' && reader.wordIs("threshold")) {
    throw UsageError(command + ": --threshold needs a percentage (0 to 100)");
  } else if (c == ':' && reader.wordIs("dither")) {
    throw UsageError(command + ": --dither needs floyd-steinberg, atkinson, "
                               "ordered or none");
  } else {
    return false;
  }
  return true;
}

// --fit, --fill or --resize's WxH, W or xH.
FitRequest fitOf(const char *option, FitMode mode, const std::string &text) {
  // The sides start at 0 and parseFitSize fills them in. The option's name is passed only for the
  // message, since three options share this function.
  FitRequest fit{mode, 0, 0};
  if (!parseFitSize(text, fit.width, fit.height))
    throw UsageError(std::string("convert: --") + option +
                     " takes WxH, W or xH (sides of 1 to " +
                     std::to_string(kMaxFitSide) + " pixels), not '" + text +
                     "'");
  return fit;
}

// A whole number from `low` to `high`, with an optional sign.
int32_t stepOf(const char *option, const std::string &text, int32_t low,
               int32_t high) {
  // The first character that is no sign stands at index 1 only when there is exactly one sign:
  // "-20" gives 1. "--5" gives 2, so no sign is skipped and its first '-' then fails the digit
  // test. "-" alone fails the same way.
  const size_t digits = text.find_first_not_of("+-") == 1 ? 1 : 0;
  bool ok = !text.empty() && text.size() - digits <= 3 &&
            text.size() > digits &&
            text.find_first_not_of("0123456789", digits) == std::string::npos;
  // std::stol runs only on text that passed, at most three digits and a sign, so it can neither
  // throw nor go out of range.
  const int32_t value = ok ? static_cast<int32_t>(std::stol(text)) : 0;
  if (!ok || value < low || value > high)
    throw UsageError(std::string("convert: --") + option + " takes " +
                     std::to_string(low) + " to " + std::to_string(high) +
                     ", not '" + text + "'");
  return value;
}

// --gamma's value: a decimal number from kMinGamma to kMaxGamma.
double gammaOf(const std::string &text) {
  const size_t dot = text.find('.');
  // strtod alone would also take "1e3", "inf", hexadecimal numbers and leading spaces. Allowing
  // only digits and one dot that is neither first nor last rules these out: "2.2" passes, ".5" and
  // "5." do not.
  const bool ok = !text.empty() && text.size() <= 8 && text[0] != '.' &&
                  text.back() != '.' &&
                  text.find_first_not_of("0123456789.") == std::string::npos &&
                  (dot == std::string::npos ||
                   text.find('.', dot + 1) == std::string::npos);
  const double value = ok ? strtod(text.c_str(), nullptr) : 0;
  if (!ok || !(value >= kMinGamma && value <= kMaxGamma))
    throw UsageError("convert: --gamma takes a number from 0.1 to 10, not '" +
                     text + "'");
  return value;
}

// The options of the stages between a reader and the bitmapper; false for
// any other.
bool readStageOption(int c, const OptionReader &reader, StageSettings &st) {
  struct Fit {
    int code;
    const char *name;
    FitMode mode;
  } const kFits[] = {{kFit, "fit", FitMode::Fit},
                     {kFill, "fill", FitMode::Fill},
                     {kResize, "resize", FitMode::Resize}};
  for (const Fit &f : kFits) {
    if (c == f.code && reader.wordIs(f.name, true)) {
      // The three options share one FitRequest, so a second one is refused instead of replacing
      // the first. This also holds for the same option given twice.
      if (st.fit.mode != FitMode::None)
        throw UsageError("convert: one of --fit, --fill and --resize");
      st.fit = fitOf(f.name, f.mode, optarg);
      return true;
    }
    if (c == ':' && reader.wordIs(f.name))
      throw UsageError(std::string("convert: --") + f.name +
                       " needs WxH, W or xH");
  }
  if (c == kRotate && reader.wordIs("rotate", true)) {
    // Comparing whole strings refuses forms such as "090" or "+90" and leaves std::stoi only four
    // possible inputs. "0" is taken as well and means no turn.
    const std::string degrees = optarg;
    if (degrees != "0" && degrees != "90" && degrees != "180" &&
        degrees != "270")
      throw UsageError("convert: --rotate takes 90, 180 or 270, not '" +
                       degrees + "'");
    st.rotate = std::stoi(degrees);
  } else if (c == kFlip && reader.wordIs("flip")) {
    st.flip = true;
  } else if (c == kFlop && reader.wordIs("flop")) {
    st.flop = true;
  } else if (c == kBackground && reader.wordIs("background", true)) {
    if (!parseBackground(optarg, st.background))
      throw UsageError(std::string("convert: --background takes white, "
                                   "black or #RRGGBB, not '") +
                       optarg + "'");
  } else if (c == kGamma && reader.wordIs("gamma", true)) {
    st.tone.gamma = gammaOf(optarg);
  } else if (c == kBrightness && reader.wordIs("brightness", true)) {
    st.tone.brightness =
        stepOf("brightness", optarg, -kMaxToneStep, kMaxToneStep);
  } else if (c == kContrast && reader.wordIs("contrast", true)) {
    st.tone.contrast = stepOf("contrast", optarg, -kMaxToneStep, kMaxToneStep);
  } else if (c == ':') {
    // getopt_long returns ':' for whichever option lacks its value, so the word itself has to tell
    // which one it was. --fit, --fill and --resize have been dealt with in the loop above.
    for (const char *name :
         {"rotate", "background", "gamma", "brightness", "contrast"})
      if (reader.wordIs(name))
        throw UsageError(std::string("convert: --") + name + " needs a value");
    return false;
  } else {
    return false;
  }
  return true;
}

// Runs after the whole line is read, so "--threshold 40 --dither none" and the reverse order are
// judged alike. Checked any earlier, the first form would be tested against a method that is not
// yet final.
void checkThreshold(const std::string &command, bool thresholdGiven,
                    const BitmapSettings &bits) {
  if (thresholdGiven && bits.method != DitherMethod::None)
    throw UsageError(command + ": --threshold is for --dither none (a dither "
                               "keeps the picture's own tones)");
}

// Reads optarg, so it must be called while the reader still stands at --from. Format::Unknown is
// the answer for a name that is not known and is never returned from here.
Format inputFormatOf(const std::string &command) {
  const Format from = inputFormatNamed(optarg);
  if (from == Format::Unknown)
    throw UsageError(command + ": unknown input format '" + optarg +
                     "' (use xbm, pbm, pgm, ppm, pam, png, jpeg, gif, webp, "
                     "bmp or tiff)");
  return from;
}

} // namespace

InfoOptions parseInfo(const std::vector<std::string> &args) {
  InfoOptions o;
  if (wantsHelp(args)) {
    o.help = true;
    return o;
  }
  // The table ends with an entry of nulls, which is how getopt_long finds its end.
  static const option kOptions[] = {{"help", no_argument, nullptr, kHelp},
                                    {nullptr, 0, nullptr, 0}};
  OptionReader reader("xbm info", args, kOptions);
  for (int c; (c = reader.next()) != -1;) {
    // A full --help was caught above, so what arrives here is an unknown option or an abbreviation
    // such as "--hel". Both are refused.
    if (c != kOperand)
      throw UsageError(std::string("info: unknown option ") + reader.word());
    o.files.push_back(optarg);
  }
  for (const std::string &file : reader.rest())
    o.files.push_back(file);
  // Checked after the words behind "--" were added, since the only file may stand there.
  if (o.files.empty())
    throw UsageError("info: no FILE given");
  return o;
}

ConvertOptions parseConvert(const std::vector<std::string> &args) {
  ConvertOptions o;
  if (wantsHelp(args)) {
    o.help = true;
    return o;
  }
  static const option kOptions[] = {
      {"help", no_argument, nullptr, kHelp},
      {"format", required_argument, nullptr, kFormat},
      {"from", required_argument, nullptr, kFrom},
      {"name", required_argument, nullptr, kName},
      {"no-progress", no_argument, nullptr, kNoProgress},
      {"threshold", required_argument, nullptr, kThreshold},
      {"dither", required_argument, nullptr, kDither},
      {"invert", no_argument, nullptr, kInvert},
      {"compatible", no_argument, nullptr, kCompatible},
      {"layout", required_argument, nullptr, kLayout},
      {"hotspot", required_argument, nullptr, kHotSpot},
      {"fit", required_argument, nullptr, kFit},
      {"fill", required_argument, nullptr, kFill},
      {"resize", required_argument, nullptr, kResize},
      {"rotate", required_argument, nullptr, kRotate},
      {"flip", no_argument, nullptr, kFlip},
      {"flop", no_argument, nullptr, kFlop},
      {"background", required_argument, nullptr, kBackground},
      {"gamma", required_argument, nullptr, kGamma},
      {"brightness", required_argument, nullptr, kBrightness},
      {"contrast", required_argument, nullptr, kContrast},
      {nullptr, 0, nullptr, 0}};
  OptionReader reader("xbm convert", args, kOptions);
  std::vector<std::string> files;
  bool thresholdGiven = false;
  // The order of the tests matters little among full names, but readStageOption must stay last:
  // its false is what turns a code nobody took into the unknown option error.
  for (int c; (c = reader.next()) != -1;) {
    if (c == kOperand) {
      files.push_back(optarg);
    } else if (c == kFormat && reader.wordIs("format", true)) {
      o.forced = formatNamed(optarg);
      if (o.forced == Format::Unknown)
        throw UsageError(std::string("convert: unknown format '") + optarg +
                         "' (use xbm, c, pbm or png)");
    } else if (c == kFrom && reader.wordIs("from", true)) {
      o.from = inputFormatOf("convert");
    } else if (c == kName && reader.wordIs("name", true)) {
      o.name = optarg;
      // Checked at once, so a bad name is reported before anything later on the line.
      checkName(o.name);
    } else if (bitmapOption("convert", c, reader, o.bits, o.invert,
                            thresholdGiven)) {
    } else if (c == kCompatible && reader.wordIs("compatible")) {
      o.compatible = true;
    } else if (c == kLayout && reader.wordIs("layout", true)) {
      if (!layoutNamed(optarg, o.layout))
        throw UsageError(std::string("convert: unknown layout '") + optarg +
                         "' (use xbm, msb or pages)");
      o.layoutGiven = true;
    } else if (c == kHotSpot && reader.wordIs("hotspot", true)) {
      o.hotSpot = hotSpotOf(optarg);
    } else if (c == ':' && reader.wordIs("layout")) {
      throw UsageError("convert: --layout needs xbm, msb or pages");
    } else if (c == ':' && reader.wordIs("hotspot")) {
      throw UsageError("convert: --hotspot needs X,Y");
    } else if (c == ':' && reader.wordIs("format")) {
      throw UsageError("convert: --format needs xbm, c, pbm or png");
    } else if (c == ':' && reader.wordIs("from")) {
      throw UsageError("convert: --from needs xbm, pbm, pgm, ppm, pam, png, "
                       "jpeg, gif, webp, bmp or tiff");
    } else if (c == ':' && reader.wordIs("name")) {
      throw UsageError("convert: --name needs a NAME");
    } else if (c == kNoProgress && reader.wordIs("no-progress")) {
      o.progress = false;
    } else if (!readStageOption(c, reader, o.stages)) {
      throw UsageError(std::string("convert: unknown option ") + reader.word());
    }
  }
  for (const std::string &file : reader.rest())
    files.push_back(file);
  // Operands are counted over both sides of "--", so "a.pbm -- -b.xbm" is a valid pair: the first
  // is IN, the second OUT.
  if (files.size() != 2)
    throw UsageError("convert: needs IN and OUT");
  checkThreshold("convert", thresholdGiven, o.bits);
  // bitmapOption sets only o.invert, so the stages' copy is made here, when the option can no
  // longer change.
  o.stages.invert = o.invert;
  o.in = files[0];
  o.out = files[1];
  return o;
}

ViewOptions parseView(const std::vector<std::string> &args) {
  ViewOptions o;
  if (wantsHelp(args)) {
    o.help = true;
    return o;
  }
  static const option kOptions[] = {
      {"help", no_argument, nullptr, kHelp},
      {"from", required_argument, nullptr, kFrom},
      {"threshold", required_argument, nullptr, kThreshold},
      {"dither", required_argument, nullptr, kDither},
      {"invert", no_argument, nullptr, kInvert},
      {"ink", no_argument, nullptr, kInk},
      {"width", required_argument, nullptr, kWidth},
      {nullptr, 0, nullptr, 0}};
  OptionReader reader("xbm view", args, kOptions);
  bool thresholdGiven = false;
  for (int c; (c = reader.next()) != -1;) {
    int64_t columns = 0;
    if (c == kOperand) {
      o.files.push_back(optarg);
    } else if (c == kFrom && reader.wordIs("from", true)) {
      o.from = inputFormatOf("view");
    } else if (bitmapOption("view", c, reader, o.bits, o.invert,
                            thresholdGiven)) {
    } else if (c == kInk && reader.wordIs("ink")) {
      o.ink = true;
    } else if (c == kWidth && reader.wordIs("width", true)) {
      // 0 is refused because o.columns uses it to mean that no width was given. The upper limit
      // also keeps the cast to int free of loss.
      if (!numberOf(optarg, 100000, columns) || columns == 0)
        throw UsageError(std::string("view: --width takes a number of "
                                     "columns from 1 to 100000, not '") +
                         optarg + "'");
      o.columns = static_cast<int>(columns);
    } else if (c == ':' && reader.wordIs("width")) {
      throw UsageError("view: --width needs a number of columns");
    } else if (c == ':' && reader.wordIs("from")) {
      throw UsageError("view: --from needs xbm, pbm, pgm, ppm, pam, png, jpeg, "
                       "gif, webp, bmp or tiff");
    } else {
      throw UsageError(std::string("view: unknown option ") + reader.word());
    }
  }
  for (const std::string &file : reader.rest())
    o.files.push_back(file);
  if (o.files.empty())
    throw UsageError("view: no FILE given");
  // The same rule as for convert, again only after all options are known.
  checkThreshold("view", thresholdGiven, o.bits);
  return o;
}

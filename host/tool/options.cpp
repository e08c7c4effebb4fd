#include "host/tool/options.h"

#include <getopt.h>
#include <string.h>

#include "host/convert/errors.h"
#include "host/convert/identifier.h"

namespace {

// Values getopt_long returns for the long options and for operands.
enum {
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
};

// Help wins over anything else on the line, before "--".
bool wantsHelp(const std::vector<std::string> &args) {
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
    for (std::string &w : words_)
      argv_.push_back(&w[0]);
    argv_.push_back(nullptr);
    opterr = 0; // the tool words its own messages
    optind = 1; // each command reads its line once per process
  }

  // The next option's value (or kOperand), -1 after the last; `word` is
  // where it stands.
  int next() {
    word_ = optind;
    // "-": operands in order, as kOperand; ":": a missing argument is ':'.
    return getopt_long(static_cast<int>(argv_.size() - 1), argv_.data(), "-:h",
                       options_, nullptr);
  }
  const char *word() const { return argv_[word_]; }
  // Whether the word is exactly "--NAME", or "--NAME=..." when `value`.
  bool wordIs(const char *name, bool value = false) const {
    const char *w = word();
    const size_t n = strlen(name);
    return strncmp(w, "--", 2) == 0 && strncmp(w + 2, name, n) == 0 &&
           (w[2 + n] == '\0' || (value && w[2 + n] == '='));
  }
  // The operands after "--".
  std::vector<std::string> rest() const {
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
  case IdentifierFault::TooLong:
    why = "it is longer than " + std::to_string(kMaxIdentifierLength) +
          " characters";
    break;
  }
  throw UsageError("convert: --name '" + name +
                   "' is not a C identifier: " + why);
}

// --threshold's percentage, 0 to 100 with at most two decimals, in
// hundredths of a percent.
uint32_t thresholdOf(const std::string &text) {
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string part = dot == std::string::npos ? "" : text.substr(dot + 1);
  bool ok = !whole.empty() && whole.size() <= 3 && part.size() <= 2 &&
            (dot == std::string::npos || !part.empty());
  uint32_t value = 0;
  for (const std::string *digits : {&whole, &part})
    for (char c : *digits) {
      ok = ok && c >= '0' && c <= '9';
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
  for (size_t d = part.size(); d < 2; ++d)
    value *= 10;
  if (!ok || value > kThresholdFull)
    throw UsageError("convert: --threshold takes a percentage from 0 to 100 "
                     "(at most two decimals), not '" +
                     text + "'");
  return value;
}

DitherMethod ditherNamed(const std::string &name) {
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
  throw UsageError("convert: unknown dither method '" + name +
                   "' (use floyd-steinberg, atkinson, ordered or none)");
}

} // namespace

InfoOptions parseInfo(const std::vector<std::string> &args) {
  InfoOptions o;
  if (wantsHelp(args)) {
    o.help = true;
    return o;
  }
  static const option kOptions[] = {{"help", no_argument, nullptr, kHelp},
                                    {nullptr, 0, nullptr, 0}};
  OptionReader reader("xbm info", args, kOptions);
  for (int c; (c = reader.next()) != -1;) {
    if (c != kOperand)
      throw UsageError(std::string("info: unknown option ") + reader.word());
    o.files.push_back(optarg);
  }
  for (const std::string &file : reader.rest())
    o.files.push_back(file);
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
      {nullptr, 0, nullptr, 0}};
  OptionReader reader("xbm convert", args, kOptions);
  std::vector<std::string> files;
  bool thresholdGiven = false;
  for (int c; (c = reader.next()) != -1;) {
    if (c == kOperand) {
      files.push_back(optarg);
    } else if (c == kFormat && reader.wordIs("format", true)) {
      o.forced = formatNamed(optarg);
      if (o.forced == Format::Unknown)
        throw UsageError(std::string("convert: unknown format '") + optarg +
                         "' (use xbm, pbm or png)");
    } else if (c == kFrom && reader.wordIs("from", true)) {
      o.from = inputFormatNamed(optarg);
      if (o.from == Format::Unknown)
        throw UsageError(std::string("convert: unknown input format '") +
                         optarg + "' (use xbm, pbm, pgm, ppm, pam or png)");
    } else if (c == kName && reader.wordIs("name", true)) {
      o.name = optarg;
      checkName(o.name);
    } else if (c == kThreshold && reader.wordIs("threshold", true)) {
      o.bits.threshold = thresholdOf(optarg);
      thresholdGiven = true;
    } else if (c == kDither && reader.wordIs("dither", true)) {
      o.bits.method = ditherNamed(optarg);
    } else if (c == kInvert && reader.wordIs("invert")) {
      o.invert = true;
    } else if (c == kCompatible && reader.wordIs("compatible")) {
      o.compatible = true;
    } else if (c == ':' && reader.wordIs("format")) {
      throw UsageError("convert: --format needs xbm, pbm or png");
    } else if (c == ':' && reader.wordIs("from")) {
      throw UsageError("convert: --from needs xbm, pbm, pgm, ppm, pam or png");
    } else if (c == ':' && reader.wordIs("name")) {
      throw UsageError("convert: --name needs a NAME");
    } else if (c == ':' && reader.wordIs("threshold")) {
      throw UsageError("convert: --threshold needs a percentage (0 to 100)");
    } else if (c == ':' && reader.wordIs("dither")) {
      throw UsageError("convert: --dither needs floyd-steinberg, atkinson, "
                       "ordered or none");
    } else if (c == kNoProgress && reader.wordIs("no-progress")) {
      o.progress = false;
    } else {
      throw UsageError(std::string("convert: unknown option ") + reader.word());
    }
  }
  for (const std::string &file : reader.rest())
    files.push_back(file);
  if (files.size() != 2)
    throw UsageError("convert: needs IN and OUT");
  if (thresholdGiven && o.bits.method != DitherMethod::None)
    throw UsageError("convert: --threshold is for --dither none (a dither "
                     "keeps the picture's own tones)");
  o.in = files[0];
  o.out = files[1];
  return o;
}

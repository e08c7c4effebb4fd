#include "host/tool/options.h"

#include <getopt.h>
#include <string.h>

#include "host/tool/errors.h"
#include "host/tool/platform.h"

namespace {

// Values getopt_long returns for the long options and for operands.
enum {
  kOperand = 1, // the "-" at the start of the option string asks for these
  kHelp = 'h',
  kFormat = 256,
  kFrom,
  kName,
  kNoProgress,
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

// A name for a file in a folder: not empty, no folder of its own.
bool isFileName(const std::string &name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name)
    if (platform::isPathSeparator(c))
      return false;
  return true;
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
      {nullptr, 0, nullptr, 0}};
  OptionReader reader("xbm convert", args, kOptions);
  std::vector<std::string> files;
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
      if (!isFileName(o.name))
        throw UsageError("convert: --name takes a file name without folders, "
                         "not '" +
                         o.name + "'");
    } else if (c == ':' && reader.wordIs("format")) {
      throw UsageError("convert: --format needs xbm, pbm or png");
    } else if (c == ':' && reader.wordIs("from")) {
      throw UsageError("convert: --from needs xbm, pbm, pgm, ppm, pam or png");
    } else if (c == ':' && reader.wordIs("name")) {
      throw UsageError("convert: --name needs a NAME");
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
  o.in = files[0];
  o.out = files[1];
  return o;
}

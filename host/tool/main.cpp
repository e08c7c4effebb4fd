// xbm: the reference host's command-line tool. XBM goes through the filter
// (loaded at run time); PBM and PNG are the tool's own.
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "host/tool/errors.h"
#include "host/tool/kernel_stream.h"
#include "host/tool/pbm.h"
#include "host/tool/platform.h"
#ifdef XBM_HAVE_PNG
#include "host/tool/png_io.h"
#endif
#include "host/tool/progress.h"
#include "host/tool/safe_target.h"
#include "host/tool/spool.h"
#include "host/tool/xbm_filter.h"

#ifndef XBM_TOOL_VERSION
#define XBM_TOOL_VERSION "unknown"
#endif

namespace {

enum ExitStatus { kSuccess = 0, kFailedFile = 1, kUsage = 2 };

// PNG needs libpng, which a build for some targets goes without.
#ifdef XBM_HAVE_PNG
constexpr bool kHavePng = true;
#define XBM_PNG_HELP                                                           \
  "  .png  PNG, any depth and colour type in, 1-bit greyscale out\n"
#else
constexpr bool kHavePng = false;
#define XBM_PNG_HELP "  .png  PNG: not supported by this build (no libpng)\n"
#endif

const char kMainHelp[] =
    "usage: xbm COMMAND [OPTION]... [ARGUMENT]...\n"
    "X11 bitmaps (XBM) from the command line.\n"
    "\n"
    "commands:\n"
    "  info FILE...      width, height, bit depth and image size of XBM "
    "files\n"
    "  convert IN OUT    convert between XBM, PBM and PNG\n"
    "  help [COMMAND]    this text, or a command's\n"
    "\n"
    "Run 'xbm COMMAND --help' for a command's details. Exit status: 0 "
    "success,\n"
    "1 a file failed, 2 a usage error.\n";

const char kInfoHelp[] =
    "usage: xbm info FILE...\n"
    "Prints one line for each FILE: its width and height in pixels, bit "
    "depth\n"
    "and image size in bytes (rows padded to 4 bytes), as the XBM filter "
    "reads\n"
    "its header; or why it is not an XBM image, with the filter's result "
    "code.\n"
    "Exit status 0 only when every FILE is an XBM image, 1 otherwise, 2 on "
    "a\n"
    "usage error.\n";

const char kConvertHelp[] =
    "usage: xbm convert [--format FORMAT] [--no-progress] IN OUT\n"
    "Converts the image IN to OUT, formats chosen by the file extensions:\n"
    "  .xbm  X11 bitmap, read and written by the XBM filter\n"
    "  .pbm  portable bitmap, P1 or P4 in, P4 out\n" XBM_PNG_HELP
    "PNG pixels are black when their luminance is below half; transparent "
    "ones\n"
    "are white. OUT '-' writes standard output (PBM unless --format png).\n"
    "\n"
    "  --format FORMAT  write FORMAT (xbm, pbm or png) whatever OUT's "
    "extension\n"
    "  --no-progress    no progress line, even on a terminal\n"
    "\n"
    "OUT is replaced only when the conversion succeeds: the new file is made "
    "in a\n"
    "temporary folder beside it and renamed over it. Exit status 0 success, "
    "1 a\n"
    "failed file, 2 a usage error.\n";

enum class Format { Unknown, Xbm, Pbm, Png };

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

Format formatNamed(std::string name) {
  for (char &c : name)
    c = lowerAscii(c);
  if (name == "xbm")
    return Format::Xbm;
  if (name == "pbm")
    return Format::Pbm;
  if (name == "png")
    return Format::Png;
  return Format::Unknown;
}

Format formatOfPath(const std::string &path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos)
    return Format::Unknown;
  for (size_t i = dot + 1; i < path.size(); ++i)
    if (platform::isPathSeparator(path[i]))
      return Format::Unknown;
  return formatNamed(path.substr(dot + 1));
}

bool wantsHelp(const std::vector<std::string> &args) {
  for (const std::string &a : args) {
    if (a == "--")
      return false;
    if (a == "--help" || a == "-h")
      return true;
  }
  return false;
}

// File failures are "FILE: NAME (CODE): words", as info prints them.
void report(const std::exception &e) {
  fprintf(stderr, "%s\n", e.what());
}

int runInfo(const std::vector<std::string> &args) {
  if (wantsHelp(args)) {
    fputs(kInfoHelp, stdout);
    return kSuccess;
  }
  std::vector<std::string> files;
  bool options = true;
  for (const std::string &a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 1 && a[0] == '-') {
      throw UsageError("info: unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.empty())
    throw UsageError("info: no FILE given");
  const XbmFilter &filter = XbmFilter::get();
  int status = kSuccess;
  for (const std::string &file : files) {
    std::string line;
    try {
      XbmInfo info;
      const int32_t result = queryXbm(filter, file, info);
      if (result != RESULT_OK)
        throw ToolError(file, result);
      line = file + ": " + std::to_string(info.width) + " x " +
             std::to_string(info.height) + " pixels, " +
             std::to_string(info.bitsPerPixel) + " bit per pixel, " +
             "image size " + std::to_string(info.imageSize) + " bytes\n";
      fputs(line.c_str(), stdout);
    } catch (const ToolError &e) {
      fflush(stdout);
      fprintf(stderr, "%s\n", e.what());
      status = kFailedFile;
    }
  }
  return status;
}

std::unique_ptr<RowSource> openSource(Format format, const std::string &path) {
  switch (format) {
  case Format::Xbm:
    return std::unique_ptr<RowSource>(new XbmSource(XbmFilter::get(), path));
  case Format::Pbm:
    return std::unique_ptr<RowSource>(new PbmSource(path));
#ifdef XBM_HAVE_PNG
  case Format::Png:
    return std::unique_ptr<RowSource>(new PngSource(path));
#endif
  default:
    break;
  }
  throw UsageError("convert: cannot tell the format of " + path +
                   " (use .xbm, .pbm or .png)");
}

std::unique_ptr<RowSink> makeSink(Format format, ByteOutput &out) {
#ifdef XBM_HAVE_PNG
  if (format == Format::Png)
    return std::unique_ptr<RowSink>(new PngSink(out));
#else
  (void)format;
#endif
  return std::unique_ptr<RowSink>(new PbmSink(out));
}

// XBM text above 2 GiB cannot be read back (file positions are 32-bit).
void checkXbmFits(ImageSize size, const std::string &out) {
  const uint64_t text =
      300 + static_cast<uint64_t>(size.height) *
                (1 + 7 * static_cast<uint64_t>(rowBytes(size.width)));
  if (text > 0x7fffffffu)
    throw ToolError(out, ERR_INVALID_FORMAT,
                    "an image of " + std::to_string(size.width) + " x " +
                        std::to_string(size.height) +
                        " pixels makes XBM text beyond 2 GiB, which cannot "
                        "be read back");
}

int runConvert(const std::vector<std::string> &args) {
  if (wantsHelp(args)) {
    fputs(kConvertHelp, stdout);
    return kSuccess;
  }
  std::vector<std::string> files;
  Format forced = Format::Unknown;
  bool progressWanted = true;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--format" || a.rfind("--format=", 0) == 0)) {
      std::string name;
      if (a == "--format") {
        if (i + 1 == args.size())
          throw UsageError("convert: --format needs xbm, pbm or png");
        name = args[++i];
      } else {
        name = a.substr(strlen("--format="));
      }
      forced = formatNamed(name);
      if (forced == Format::Unknown)
        throw UsageError("convert: unknown format '" + name +
                         "' (use xbm, pbm or png)");
    } else if (options && a == "--no-progress") {
      progressWanted = false;
    } else if (options && a.size() > 1 && a[0] == '-') {
      throw UsageError("convert: unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2)
    throw UsageError("convert: needs IN and OUT");
  const std::string &in = files[0];
  const std::string &out = files[1];
  const bool toStdout = out == "-";
  Format outFormat = forced;
  if (outFormat == Format::Unknown)
    outFormat = toStdout ? Format::Pbm : formatOfPath(out);
  if (outFormat == Format::Unknown)
    throw UsageError("convert: cannot tell the format of " + out +
                     " (use .xbm, .pbm or .png, or --format)");
  if (toStdout && outFormat == Format::Xbm)
    throw UsageError("convert: XBM is not written to standard output (its "
                     "identifier comes from the file name)");
  const Format inFormat = formatOfPath(in);
  if (inFormat == Format::Unknown)
    throw UsageError("convert: cannot tell the format of " + in +
                     " (use .xbm, .pbm or .png)");
  if (!kHavePng && (inFormat == Format::Png || outFormat == Format::Png))
    throw UsageError("convert: " + (inFormat == Format::Png ? in : out) +
                     ": PNG is not supported by this build of xbm (it was "
                     "built without libpng)");

  std::unique_ptr<RowSource> source = openSource(inFormat, in);
  const ImageSize size = source->size();
  const bool spooled = outFormat == Format::Xbm && !source->pulls();
  const bool showProgress =
      progressWanted && platform::standardErrorIsTerminal();
  ProgressLine line(in + " -> " + out,
                    static_cast<int64_t>(size.height) * (spooled ? 2 : 1),
                    showProgress);
  try {
    // No progress line: no callback at all, so rows cost nothing extra.
    RowProgress progress, saving;
    if (showProgress) {
      progress = [&line](int32_t rows) { line.update(rows); };
      saving = [&line, &size, spooled](int32_t done) {
        line.update(done + (spooled ? size.height : 0));
      };
    }
    if (toStdout) {
      StandardOutput stdoutStream;
      std::unique_ptr<RowSink> sink = makeSink(outFormat, stdoutStream);
      source->pushAll(*sink, progress);
      return kSuccess;
    }
    SafeTarget target(out);
    if (outFormat == Format::Xbm) {
      checkXbmFits(size, out);
      RowSource *rows = source.get();
      std::unique_ptr<Spool> spool;
      if (spooled) {
        spool.reset(new Spool(target.scratchPath(".rows")));
        source->pushAll(*spool, progress);
        rows = spool.get();
      }
      {
        FolderChange inside(target.folder(), out);
        saveXbm(XbmFilter::get(), *rows, target.fileName(), out, saving);
      }
    } else {
      KernelOutput file(target.temporaryPath());
      std::unique_ptr<RowSink> sink = makeSink(outFormat, file);
      source->pushAll(*sink, progress);
    }
    target.commit();
  } catch (...) {
    line.clear();
    throw;
  }
  return kSuccess;
}

int run(const std::vector<std::string> &args) {
  if (args.empty()) {
    fputs(kMainHelp, stderr);
    return kUsage;
  }
  const std::string &command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "info")
    return runInfo(rest);
  if (command == "convert")
    return runConvert(rest);
  if (command == "help" || command == "--help" || command == "-h") {
    const std::string topic = rest.empty() ? "" : rest[0];
    fputs(topic == "info"      ? kInfoHelp
          : topic == "convert" ? kConvertHelp
                               : kMainHelp,
          stdout);
    return kSuccess;
  }
  if (command == "--version") {
    printf("xbm %s\n", XBM_TOOL_VERSION);
    return kSuccess;
  }
  throw UsageError("unknown command '" + command + "' (try xbm --help)");
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    const int status = run(args);
    if (!platform::flushStandardOutput()) {
      fprintf(stderr, "xbm: -: %s\n",
              describeResult(ERR_FILE_WRITE, "cannot write to standard output")
                  .c_str());
      return kFailedFile;
    }
    return status;
  } catch (const UsageError &e) {
    fprintf(stderr, "xbm: %s\n", e.what());
    return kUsage;
  } catch (const std::exception &e) {
    report(e);
    return kFailedFile;
  }
}

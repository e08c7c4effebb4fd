// xbm: the reference host's command-line tool. XBM goes through the filter
// (loaded at run time); PBM and PNG are the tool's own.
//
// The pieces: options.cpp reads the command line, formats.cpp chooses the
// formats and their readers and writers, convert.cpp converts, and
// safe_target.cpp puts the output in place.
#include <stdio.h>

#include <new>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "host/convert/filter_library.h"
#include "host/convert/formats.h"
#include "host/platform/platform.h"
#include "host/platform/text.h"
#include "host/tool/convert.h"
#include "host/tool/help.h"
#include "host/tool/options.h"
#include "host/tool/view_command.h"
#include "host/tool/workspace.h"

#ifndef XBM_TOOL_VERSION
// A build that defines no version makes --version print "xbm unknown".
#define XBM_TOOL_VERSION "unknown"
#endif

namespace {

// kUsage is for a command line that cannot be carried out. kFailedFile covers the rest: a file
// that failed, memory that ran out, or standard output that could not be written.
enum ExitStatus { kSuccess = 0, kFailedFile = 1, kUsage = 2 };

// The filter's answer for one file. Standard input, a pipe or a device is
// read once, into a temporary file the filter then reads, as convert does.
int32_t queryFile(const XbmFilter &filter, const std::string &file,
                  XbmInfo &info) {
  if (!needsCopy(file)) {
    if (platform::pathFacts(file).kind == platform::PathKind::Folder)
      throw ToolError(file, ERR_FILE_OPEN, "is a folder");
    // A file that needs no copy goes to the filter under its own name, so no workspace is made for
    // it.
    return queryXbm(filter, file, info);
  }
  KernelInput input = openInputFile(file);
  // The check comes before the workspace is made, so input it refuses never gets copied to a
  // temporary file.
  refuseUnlessXbm(input);
  Workspace space(file);
  const ScratchFile copy{space.scratch("input"), space.temporaryShown()};
  copyToFile(input, copy);
  // The result is worked out before the locals are destroyed, so the filter reads the copy while
  // `space` still exists.
  return queryXbm(filter, copy.name, info);
}

// Each file stands alone: a ToolError prints its line and sets the status, and the loop goes on.
// One bad file among three still gives two lines of facts and exit status 1.
int runInfo(const std::vector<std::string> &args) {
  const InfoOptions options = parseInfo(args);
  if (options.help) {
    fputs(kInfoHelp, stdout);
    return kSuccess;
  }
  const XbmFilter &filter = XbmFilter::get();
  int status = kSuccess;
  for (const std::string &file : options.files) {
    std::string line;
    try {
      XbmInfo info;
      int32_t result;
      // Running out of memory becomes a ToolError here so that the message names the file and the
      // next file still gets its turn. Left alone, it would reach main and end the whole run.
      try {
        result = queryFile(filter, file, info);
      } catch (const std::bad_alloc &) {
        throw ToolError(file, ERR_NO_MEMORY);
      }
      if (result != RESULT_OK)
        throw ToolError(file, result);
      // The array size is multiplied in 64 bits, since 12500 bytes a row times 200000 rows is
      // 2500000000, more than an int32_t holds.
      line = escapedName(file) + ": " + std::to_string(info.width) + " x " +
             std::to_string(info.height) + " pixels, " +
             std::to_string(info.bitsPerPixel) + " bit per pixel, " +
             "image size " + std::to_string(info.imageSize) +
             " bytes, XBM array " +
             std::to_string(static_cast<uint64_t>(rowBytes(info.width)) *
                            static_cast<uint64_t>(info.height)) +
             " bytes\n";
      fputs(line.c_str(), stdout);
    } catch (const ToolError &e) {
      // Standard output is buffered and standard error is not, so the flush keeps the messages in
      // the order of the files when both go to one place.
      fflush(stdout);
      fprintf(stderr, "%s\n", e.what());
      status = kFailedFile;
    }
  }
  return status;
}

// Failures are not caught here: they pass through run to main, which prints them and picks the
// exit status.
int runConvert(const std::vector<std::string> &args) {
  const ConvertOptions options = parseConvert(args);
  if (options.help) {
    fputs(kConvertHelp, stdout);
    return kSuccess;
  }
  convert(options);
  return kSuccess;
}

int runView(const std::vector<std::string> &args) {
  const ViewOptions options = parseView(args);
  if (options.help) {
    fputs(kViewHelp, stdout);
    return kSuccess;
  }
  return viewFiles(options) == 0 ? kSuccess : kFailedFile;
}

int run(const std::vector<std::string> &args) {
  // Without a command the help goes to standard error with status 2. Help that was asked for goes
  // to standard output with status 0.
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
  if (command == "view")
    return runView(rest);
  if (command == "help" || command == "--help" || command == "-h") {
    std::string topic = rest.empty() ? "" : rest[0];
    // "xbm help --help" is the same as "xbm help": an empty topic picks the main help below.
    if (topic == "--help" || topic == "-h")
      topic = "";
    if (topic != "" && topic != "info" && topic != "convert" && topic != "view")
      throw UsageError("help: no command '" + topic + "' (try xbm --help)");
    fputs(topic == "info"      ? kInfoHelp
          : topic == "convert" ? kConvertHelp
          : topic == "view"    ? kViewHelp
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
  platform::installSignalHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    const int status = run(args);
    // Buffered text may fail to be written only now, on a full disk for instance, so a run that
    // went well can still end as kFailedFile.
    if (!platform::flushStandardOutput()) {
      fprintf(
          stderr, "-: %s\n",
          describeResult(ERR_FILE_WRITE, "cannot write to standard output (" +
                                             platform::lastErrorText() + ")")
              .c_str());
      return kFailedFile;
    }
    return status;
  } catch (const UsageError &e) {
    // The message can quote words from the command line, so it is escaped before it is printed.
    fprintf(stderr, "xbm: %s\n", escapedText(e.what()).c_str());
    return kUsage;
  } catch (const std::bad_alloc &) {
    // bad_alloc is itself a std::exception, so this handler has to stand before the general one.
    fprintf(stderr, "xbm: %s\n", describeResult(ERR_NO_MEMORY).c_str());
    return kFailedFile;
  } catch (const std::exception &e) {
    // File failures are "FILE: NAME (CODE): words", as info prints them.
    fprintf(stderr, "%s\n", e.what());
    return kFailedFile;
  }
}

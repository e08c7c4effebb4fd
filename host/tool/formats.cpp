/*
 * Works out which image format a name, a path or a file's first bytes stand for, and builds the
 * row reader or writer for it. openInput opens the input, takes the format the caller names or
 * else looks at the signature, and moves the open input into the PBM or PNG reader. Everything
 * else goes to the XBM filter, which reads by file name and so may need a scratch copy first.
 */
#include "host/tool/formats.h"

#include <string.h>

#include <vector>

#include "filter/result_codes.h"
#include "host/tool/errors.h"
#include "host/tool/pbm.h"
#include "host/tool/platform.h"
#include "host/tool/text.h"
#ifdef XBM_HAVE_PNG
#include "host/tool/png_io.h"
#endif
#include "host/tool/xbm_filter.h"

#ifdef XBM_HAVE_PNG
const bool kHavePng = true;
#else
const bool kHavePng = false;
#endif

Format formatNamed(std::string name) {
  for (char &c : name)
    c = lowerAscii(c);
  if (name == "xbm")
    return Format::Xbm;
  if (name == "pbm")
    return Format::Pbm;
  if (name == "png")
    return Format::Png;
  if (name == "c")
    return Format::C;
  return Format::Unknown;
}

Format formatOfPath(const std::string &path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos)
    return Format::Unknown;
  // A separator after the last dot means the dot belongs to a folder: dir.d/logo has no extension.
  for (size_t i = dot + 1; i < path.size(); ++i)
    if (platform::isPathSeparator(path[i]))
      return Format::Unknown;
  const std::string extension = path.substr(dot + 1);
  // Extensions differ from format names for C: logo.h gives C and logo.c gives Unknown, although
  // formatNamed takes "c" and not "h".
  if (sameIgnoringCase(extension, "h"))
    return Format::C;
  return sameIgnoringCase(extension, "c") ? Format::Unknown
                                          : formatNamed(extension);
}

Format inputFormatNamed(const std::string &name) {
  const Format named = formatNamed(name);
  // C is a format for output alone, so as an input name it counts as unknown.
  if (named == Format::C)
    return Format::Unknown;
  if (named != Format::Unknown)
    return named;
  for (const char *netpbm : {"pgm", "ppm", "pam", "pnm"})
    if (sameIgnoringCase(name, netpbm))
      return Format::Pbm;
  return Format::Unknown;
}

namespace {

constexpr size_t kSignatureBytes = 8;

Format formatOfContent(const unsigned char *head, size_t n) {
  static const unsigned char kPng[kSignatureBytes] = {0x89, 'P',  'N',  'G',
                                                      '\r', '\n', 0x1a, '\n'};
  // The length is tested before the bytes, since a short or empty input leaves the rest of head
  // unset.
  if (n >= kSignatureBytes && memcmp(head, kPng, kSignatureBytes) == 0)
    return Format::Png;
  if (n >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7')
    return Format::Pbm;
  return Format::Unknown;
}

} // namespace

void copyToFile(KernelInput &from, const ScratchFile &to) {
  KernelOutput out(*to.folder, to.name, KernelOutput::kMustBeNew, from.path());
  copyStream(from, out);
}

KernelInput openInputFile(const std::string &in) {
  if (in == "-")
    return KernelInput::standardInput();
  if (platform::pathFacts(in).kind == platform::PathKind::Folder)
    throw ToolError(in, ERR_FILE_OPEN, "is a folder");
  return KernelInput(in);
}

bool needsCopy(const std::string &in) {
  return in == "-" ||
         platform::pathFacts(in).kind != platform::PathKind::Regular;
}

std::unique_ptr<RowSource>
openInput(const std::string &in, Format from,
          const std::function<ScratchFile()> &spoolFile,
          const BitmapSettings &settings) {
  KernelInput input = openInputFile(in);
  Format format = from;
  if (format == Format::Unknown) {
    unsigned char head[kSignatureBytes];
    format = formatOfContent(head, input.peek(head, sizeof head));
  }
  if (format == Format::Pbm)
    return std::unique_ptr<RowSource>(
        new PbmSource(std::move(input), settings));
  if (format == Format::Png) {
#ifdef XBM_HAVE_PNG
    return std::unique_ptr<RowSource>(
        new PngSource(std::move(input), settings));
#else
    throw UsageError("convert: " + in +
                     ": PNG is not supported by this build of xbm (it was "
                     "built without libpng)");
#endif
  }
  // XBM, or nothing the tool reads: the filter says which.
  ScratchFile copy;
  // The filter is given a name, not the open input, so standard input, pipes and devices are first
  // copied to a file. spoolFile is called only then; otherwise copy.folder stays null and the
  // filter reads `in` itself.
  if (needsCopy(in)) {
    copy = spoolFile();
    copyToFile(input, copy);
  }
  try {
    return std::unique_ptr<RowSource>(
        copy.folder == nullptr ? new XbmSource(XbmFilter::get(), in,
                                               std::string(), settings.invert)
                               : new XbmSource(XbmFilter::get(), copy.name, in,
                                               settings.invert, copy.folder));
  } catch (const ToolError &e) {
    // A file the filter turned down in its own words, when no format was
    // named: none the tool knows. One it took but found wanting says why.
    if (from != Format::Unknown || e.code() == ERR_FILE_OPEN ||
        e.detail() != resultWords(e.code()))
      throw;
    throw ToolError(in, e.code(),
                    std::string(resultWords(e.code())) +
                        ", and no PNG or netpbm signature");
  }
}

// Only PNG is told apart and any other format gets the PBM writer, so convertImage handles XBM and
// C before it comes here. Without libpng even Png would get PBM, which chooseOutput prevents by
// refusing it earlier.
std::unique_ptr<RowSink> makeSink(Format format, ByteOutput &out) {
#ifdef XBM_HAVE_PNG
  if (format == Format::Png)
    return std::unique_ptr<RowSink>(new PngSink(out));
#else
  (void)format;
#endif
  return std::unique_ptr<RowSink>(new PbmSink(out));
}

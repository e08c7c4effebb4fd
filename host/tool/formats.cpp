/*
 * Chooses image formats and builds the reader or writer for them. An output format comes from a
 * name or an extension, an input format from a name or the first bytes. openInput opens the stream
 * once, looks at its start without consuming it, and moves that same stream into a netpbm or PNG
 * reader. Other input goes to the XBM filter by path, after a spool copy when it is not a regular
 * file.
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
  return Format::Unknown;
}

Format formatOfPath(const std::string &path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos)
    return Format::Unknown;
  // A dot in a folder's name is no extension: in "a.d/logo" the last dot is at 1 and the separator
  // at 3 follows it, so the answer is Unknown.
  for (size_t i = dot + 1; i < path.size(); ++i)
    if (platform::isPathSeparator(path[i]))
      return Format::Unknown;
  return formatNamed(path.substr(dot + 1));
}

Format inputFormatNamed(const std::string &name) {
  const Format named = formatNamed(name);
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
  // The length is tested first because a short input leaves the end of `head` unset.
  if (n >= kSignatureBytes && memcmp(head, kPng, kSignatureBytes) == 0)
    return Format::Png;
  if (n >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7')
    return Format::Pbm;
  return Format::Unknown;
}

// Copies the rest of `from` into a new file at `path`.
void copyToFile(KernelInput &from, const std::string &path) {
  // The open fails if the name is already taken, and messages name the input rather than the spool
  // file. copyStream finishes `to`, so the copy is flushed and closed before the filter is given
  // its path.
  KernelOutput to(path, KernelOutput::kMustBeNew, from.path());
  copyStream(from, to);
}

} // namespace

std::unique_ptr<RowSource>
openInput(const std::string &in, Format from,
          const std::function<std::string()> &spoolFile,
          const BitmapSettings &settings) {
  KernelInput input =
      in == "-" ? KernelInput::standardInput() : KernelInput(in);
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
  std::string path = in;
  if (input.isStandardInput() ||
      platform::pathFacts(in).kind != platform::PathKind::Regular) {
    path = spoolFile();
    // Bytes peeked at above are still unread in `input`, so the copy starts with the signature
    // bytes too.
    copyToFile(input, path);
  }
  try {
    return std::unique_ptr<RowSource>(
        new XbmSource(XbmFilter::get(), path, in, settings.invert));
  } catch (const ToolError &e) {
    // The extra words fit only a format that was guessed; a format the user named, or a failed
    // open, keeps the original error.
    if (from != Format::Unknown || e.code() == ERR_FILE_OPEN)
      throw;
    throw ToolError(in, e.code(),
                    std::string(resultWords(e.code())) +
                        ", and no PNG or netpbm signature");
  }
}

std::unique_ptr<RowSink> makeSink(Format format, ByteOutput &out) {
#ifdef XBM_HAVE_PNG
  if (format == Format::Png)
    return std::unique_ptr<RowSink>(new PngSink(out));
#else
  (void)format;
#endif
  // Xbm and Unknown also end here, so a caller must deal with them before asking for a sink.
  return std::unique_ptr<RowSink>(new PbmSink(out));
}

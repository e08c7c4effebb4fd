#include "host/tool/formats.h"

#include "host/tool/errors.h"
#include "host/tool/pbm.h"
#include "host/tool/platform.h"
#ifdef XBM_HAVE_PNG
#include "host/tool/png_io.h"
#endif
#include "host/tool/xbm_filter.h"

#ifdef XBM_HAVE_PNG
const bool kHavePng = true;
#else
const bool kHavePng = false;
#endif

namespace {
char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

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

#include "host/tool/convert.h"

#include <memory>
#include <string>

#include "filter/result_codes.h"
#include "host/tool/errors.h"
#include "host/tool/platform.h"
#include "host/tool/progress.h"
#include "host/tool/safe_target.h"
#include "host/tool/spool.h"
#include "host/tool/xbm_filter.h"

namespace {

// What is read and what is written.
struct Formats {
  Format in = Format::Unknown;
  Format out = Format::Unknown;
  bool toStdout = false;
};

Formats chooseFormats(const ConvertOptions &o) {
  Formats f;
  f.toStdout = o.out == "-";
  f.out = o.forced;
  if (f.out == Format::Unknown)
    f.out = f.toStdout ? Format::Pbm : formatOfPath(o.out);
  if (f.out == Format::Unknown)
    throw UsageError("convert: cannot tell the format of " + o.out +
                     " (use .xbm, .pbm or .png, or --format)");
  if (f.toStdout && f.out == Format::Xbm)
    throw UsageError("convert: XBM is not written to standard output (its "
                     "identifier comes from the file name)");
  f.in = formatOfPath(o.in);
  if (f.in == Format::Unknown)
    throw UsageError("convert: cannot tell the format of " + o.in +
                     " (use .xbm, .pbm or .png)");
  if (!kHavePng && (f.in == Format::Png || f.out == Format::Png))
    throw UsageError("convert: " + (f.in == Format::Png ? o.in : o.out) +
                     ": PNG is not supported by this build of xbm (it was "
                     "built without libpng)");
  return f;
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

} // namespace

void convert(const ConvertOptions &o) {
  const Formats formats = chooseFormats(o);
  const std::string &in = o.in;
  const std::string &out = o.out;

  std::unique_ptr<RowSource> source = openSource(formats.in, in);
  const ImageSize size = source->size();
  const bool spooled = formats.out == Format::Xbm && !source->pulls();
  const bool showProgress = o.progress && platform::standardErrorIsTerminal();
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
    if (formats.toStdout) {
      StandardOutput stdoutStream;
      std::unique_ptr<RowSink> sink = makeSink(formats.out, stdoutStream);
      source->pushAll(*sink, progress);
      return;
    }
    SafeTarget target(out);
    if (formats.out == Format::Xbm) {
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
      std::unique_ptr<RowSink> sink = makeSink(formats.out, file);
      source->pushAll(*sink, progress);
    }
    target.commit();
  } catch (...) {
    line.clear();
    throw;
  }
}

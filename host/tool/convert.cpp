#include "host/tool/convert.h"

#include <stdio.h>

#include <memory>
#include <new>
#include <string>

#include "filter/result_codes.h"
#include "host/convert/compatible_spacing.h"
#include "host/convert/errors.h"
#include "host/convert/filter_library.h"
#include "host/convert/identifier.h"
#include "host/convert/kernel_stream.h"
#include "host/convert/single_colour.h"
#include "host/convert/text.h"
#include "host/convert/xbm_save.h"
#include "host/tool/platform.h"
#include "host/tool/progress.h"
#include "host/tool/safe_target.h"
#include "host/tool/spool.h"
#include "host/tool/workspace.h"

namespace {

// The name XBM is saved under, which its identifiers come from: --name,
// else OUT's file name made a C identifier, else (standard output) image,
// for image_width, image_height and image_bits.
std::string xbmName(const ConvertOptions &o, const SafeTarget &target) {
  if (!o.name.empty())
    return o.name;
  if (target.placement() == SafeTarget::Placement::StandardOutput ||
      target.placement() == SafeTarget::Placement::Descriptor)
    return kEmptyIdentifier;
  const std::string &file = target.fileName();
  char identifier[kMaxIdentifierLength + 1];
  identifierFromFileName(file.data(), file.size(), identifier);
  return identifier;
}

// The filter's text in the folder's `file`, copied into its new file `to`
// with the spacing other readers take.
void respace(const platform::Folder &folder, const std::string &file,
             const std::string &to, const std::string &shown) {
  KernelInput in(folder, file, shown);
  KernelOutput out(folder, to, KernelOutput::kMustBeNew, shown);
  CompatibleSpacing spaced(out);
  copyStream(in, spaced);
}

Format chooseOutput(const ConvertOptions &o) {
  const bool toStdout = o.out == "-";
  Format out = o.forced;
  if (out == Format::Unknown)
    out = toStdout ? Format::Pbm : formatOfPath(o.out);
  if (out == Format::Unknown)
    throw UsageError("convert: cannot tell the format of " + o.out +
                     " (use .xbm, .pbm or .png, or --format)");
  if (!o.name.empty() && out != Format::Xbm)
    throw UsageError("convert: --name is for XBM output (the name its "
                     "identifier comes from)");
  if (o.compatible && out != Format::Xbm)
    throw UsageError("convert: --compatible is for XBM output (its text's "
                     "spacing)");
  if (!kHavePng && (out == Format::Png || o.from == Format::Png))
    throw UsageError("convert: " + (o.from == Format::Png ? o.in : o.out) +
                     ": PNG is not supported by this build of xbm (it was "
                     "built without libpng)");
  return out;
}

// XBM text above 2 GiB cannot be read back (file positions are 32-bit).
void checkXbmFits(ImageSize size, const std::string &out) {
  const uint64_t text =
      300 + static_cast<uint64_t>(size.height) *
                (XBM_SAVED_ROW_TEXT +
                 XBM_SAVED_ROW_BYTE_TEXT *
                     static_cast<uint64_t>(rowBytes(size.width)));
  if (text > 0x7fffffffu)
    throw ToolError(out, ERR_INVALID_FORMAT,
                    "an image of " + std::to_string(size.width) + " x " +
                        std::to_string(size.height) +
                        " pixels makes XBM text beyond 2 GiB, which cannot "
                        "be read back");
}

void convertImage(const ConvertOptions &o) {
  const Format outFormat = chooseOutput(o);
  const std::string &in = o.in;
  const std::string &out = o.out;
  const SafeTarget target(out);
  // The file made in the temporary folder: XBM under the name its
  // identifier comes from, anything else under the target's own name.
  const std::string made =
      outFormat != Format::Xbm ? target.fileName() : xbmName(o, target);
  // Made when first needed, so that a stream needs none.
  std::unique_ptr<Workspace> workspace;
  auto space = [&]() -> Workspace & {
    if (workspace == nullptr)
      workspace.reset(
          new Workspace(target.workspaceParent(), out, target.besideTarget()));
    return *workspace;
  };

  // The stages asked for run between the reader and the bitmapper; the
  // bits it makes are counted, to warn of a result of one colour.
  ColourTally tally;
  BitmapSettings bits = o.bits;
  bits.stages = &o.stages;
  bits.tally = &tally;
  std::unique_ptr<RowSource> source = openInput(
      in, o.from,
      [&] {
        Workspace &w = space();
        return ScratchFile{&w.folder(), w.file(scratchName("input", made))};
      },
      bits, o.invert);
  const ImageSize size = source->size();
  const bool spooled = outFormat == Format::Xbm && !source->pulls();
  const bool showProgress = o.progress && platform::standardErrorIsTerminal();
  ProgressLine line(in + " -> " + out,
                    static_cast<int64_t>(size.height) * (spooled ? 2 : 1),
                    showProgress);
  // A test names a phase to stop at (platform::testStop): halfway through
  // the rows of the spool, or of the file being written.
  const bool stops = !platform::environment("XBM_TEST_STOP_AT").empty();
  const int32_t half = size.height / 2;
  try {
    // No progress line: no callback at all, so rows cost nothing extra.
    RowProgress progress, saving;
    if (showProgress || stops) {
      progress = [&line, half, spooled](int32_t rows) {
        line.update(rows);
        if (rows == half)
          platform::testStop(spooled ? "spool" : "write");
      };
      saving = [&line, &size, spooled, half](int32_t done) {
        line.update(done + (spooled ? size.height : 0));
        if (done == half)
          platform::testStop("write");
      };
    }
    if (outFormat == Format::Xbm) {
      checkXbmFits(size, out);
      RowSource *rows = source.get();
      std::unique_ptr<Spool> spool;
      if (spooled) {
        spool.reset(new Spool(space().folder(),
                              space().file(scratchName("rows", made)), out));
        source->pushAll(*spool, progress);
        rows = spool.get();
      }
      const std::string file = space().file(made);
      {
        FolderChange inside(space().folder(), out);
        saveXbm(XbmFilter::get(), *rows, made, out, saving);
      }
      if (o.compatible) {
        const std::string spaced = space().file(scratchName("spaced", made));
        respace(space().folder(), file, spaced, out);
        target.commit(space(), spaced);
      } else {
        target.commit(space(), file);
      }
    } else if (target.streams()) {
      const std::unique_ptr<ByteOutput> stream = target.openStream();
      std::unique_ptr<RowSink> sink = makeSink(outFormat, *stream);
      source->pushAll(*sink, progress);
    } else {
      const std::string file = space().file(made);
      {
        KernelOutput output(space().folder(), file, KernelOutput::kMustBeNew,
                            out);
        std::unique_ptr<RowSink> sink = makeSink(outFormat, output);
        source->pushAll(*sink, progress);
      }
      target.commit(space(), file);
    }
  } catch (...) {
    line.clear();
    throw;
  }
  if (tally.single())
    fprintf(stderr, "xbm: warning: %s: %s\n", escapedName(in).c_str(),
            singleColourWarning(tally.white() != o.invert));
}

} // namespace

void convert(const ConvertOptions &o) {
  try {
    convertImage(o);
  } catch (const std::bad_alloc &) {
    // The input's header asked for more than the system would give.
    throw ToolError(o.in, ERR_NO_MEMORY,
                    "out of memory for the image this file describes");
  }
}

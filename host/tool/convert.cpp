#include "host/tool/convert.h"

#include <stdio.h>

#include <memory>
#include <new>
#include <string>

#include "filter/result_codes.h"
#include "host/convert/c_header_sink.h"
#include "host/convert/compatible_spacing.h"
#include "host/convert/errors.h"
#include "host/convert/filter_library.h"
#include "host/convert/hot_spot_lines.h"
#include "host/convert/identifier.h"
#include "host/convert/kernel_stream.h"
#include "host/convert/picture_readers.h"
#include "host/convert/single_colour.h"
#include "host/convert/xbm_save.h"
#include "host/platform/platform.h"
#include "host/tool/progress.h"
#include "host/tool/safe_target.h"
#include "host/tool/spool.h"
#include "host/tool/workspace.h"

namespace {

// The name XBM and C are saved under, which their identifiers come from:
// --name, else OUT's file name made a C identifier, else (standard output)
// image, for image_width, image_height and image_bits.
std::string xbmName(const ConvertOptions &o, const SafeTarget &target) {
  if (!o.name.empty())
    return o.name;
  if (target.isDescriptor())
    return kEmptyIdentifier;
  const std::string &file = target.fileName();
  char identifier[kMaxIdentifierLength + 1];
  identifierFromFileName(file.data(), file.size(), identifier);
  return identifier;
}

// The filter's text in the file served as `file`, copied into the file
// served as `to` with the hot spot's lines added (`name` the identifier it
// is saved under) and in the spacing other readers take, as the options
// ask.
void rewriteXbm(const std::string &file, const std::string &to,
                const std::string &shown, const ConvertOptions &o,
                const std::string &name) {
  KernelInput in(file);
  KernelOutput out(to, KernelOutput::kNewOrEmptied, shown);
  std::unique_ptr<CompatibleSpacing> spaced;
  std::unique_ptr<HotSpotLines> hot;
  ByteOutput *next = &out;
  if (o.compatible) {
    spaced.reset(new CompatibleSpacing(*next));
    next = spaced.get();
  }
  if (o.hotSpot.given) {
    hot.reset(new HotSpotLines(*next, name, o.hotSpot.x, o.hotSpot.y));
    next = hot.get();
  }
  copyStream(in, *next);
}

// --hotspot names a pixel of the image.
void checkHotSpot(const ConvertOptions &o, ImageSize size) {
  if (o.hotSpot.given &&
      (o.hotSpot.x >= size.width || o.hotSpot.y >= size.height))
    throw UsageError("convert: --hotspot " + std::to_string(o.hotSpot.x) + "," +
                     std::to_string(o.hotSpot.y) + " is outside " + o.in +
                     "'s " + std::to_string(size.width) + " x " +
                     std::to_string(size.height) + " pixels (0,0 to " +
                     std::to_string(size.width - 1) + "," +
                     std::to_string(size.height - 1) + ")");
}

Format chooseOutput(const ConvertOptions &o) {
  // Standard output by any name takes the format "-" does.
  bool open = false, foreign = false;
  const bool toStdout =
      o.out == "-" || platform::descriptorNamed(o.out, open, foreign) >= 0;
  Format out = o.forced;
  if (out == Format::Unknown)
    out = toStdout ? Format::Pbm : formatOfPath(o.out);
  if (out == Format::Unknown)
    throw UsageError("convert: cannot tell the format of " + o.out +
                     " (use .xbm, .h, .pbm or .png, or --format)");
  const bool named = out == Format::Xbm || out == Format::C;
  if (!o.name.empty() && !named)
    throw UsageError("convert: --name is for XBM and C output (the name "
                     "their identifiers come from)");
  if (o.hotSpot.given && !named)
    throw UsageError("convert: --hotspot is for XBM and C output");
  if (o.layoutGiven && out != Format::C)
    throw UsageError("convert: --layout is for C output (OUT.h or "
                     "--format c)");
  if (o.compatible && out != Format::Xbm)
    throw UsageError("convert: --compatible is for XBM output (its text's "
                     "spacing)");
  // Windows reads PNG through its own codecs; only writing it needs libpng.
  const bool readsPng = kHavePng || picturesRead(Format::Png);
  const bool unread = o.from == Format::Png && !readsPng;
  if (unread || (!kHavePng && out == Format::Png))
    throw UsageError("convert: " + (unread ? o.in : o.out) +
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
  SafeTarget target(out);
  // OUT that is IN (`- 1<>IN`, /dev/fd/N on it) is written, as a file always
  // is, only once IN is read and the image is complete.
  const bool streamsAsMade = target.streams() && !target.isFileOf(in);
  // The image as made, served to the filter: XBM under the name its
  // identifier comes from, anything else under the target's own name.
  const std::string made =
      outFormat != Format::Xbm ? target.fileName() : xbmName(o, target);
  Workspace space(out);
  auto makeOutput = [&](ByteOutput &output) {
    if (outFormat == Format::C)
      return std::unique_ptr<RowSink>(
          new CHeaderSink(output, xbmName(o, target), o.layout, o.hotSpot));
    return makeSink(outFormat, output);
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
        return ScratchFile{space.scratch(scratchName("input", made)),
                           space.temporaryShown()};
      },
      bits, o.invert);
  const ImageSize size = source->size();
  checkHotSpot(o, size);
  const bool spooled = outFormat == Format::Xbm && !source->pulls();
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
    // A test names a phase to stop at (platform::testStop): with the rows
    // spooled, and with the new image complete before it takes OUT's place.
    if (outFormat == Format::Xbm) {
      checkXbmFits(size, out);
      RowSource *rows = source.get();
      std::unique_ptr<Spool> spool;
      if (spooled) {
        spool.reset(new Spool(space.scratch(scratchName("rows", made)),
                              space.temporaryShown(), out));
        source->pushAll(*spool, progress);
        rows = spool.get();
        platform::testStop("spool");
      }
      const std::string file = target.newImage(space, made);
      {
        const ServedAs named(space, file, made);
        saveXbm(XbmFilter::get(), *rows, made, out, saving);
      }
      std::string image = file;
      if (o.compatible || o.hotSpot.given) {
        image = target.newImage(space, scratchName("edited", made));
        rewriteXbm(file, image, out, o, made);
      }
      platform::testStop("write");
      target.commit(space, image);
    } else if (streamsAsMade) {
      const std::unique_ptr<ByteOutput> stream = target.openStream();
      std::unique_ptr<RowSink> sink = makeOutput(*stream);
      source->pushAll(*sink, progress);
    } else {
      const std::string file = target.newImage(space, made);
      {
        KernelOutput output(file, KernelOutput::kNewOrEmptied, out);
        std::unique_ptr<RowSink> sink = makeOutput(output);
        source->pushAll(*sink, progress);
      }
      platform::testStop("write");
      target.commit(space, file);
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

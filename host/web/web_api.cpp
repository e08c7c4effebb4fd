// The web page's module: what web/app.js calls (see web_api.h).
#include "host/web/web_api.h"

#include <string.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "host/convert/c_header_sink.h"
#include "host/convert/compatible_spacing.h"
#include "host/convert/errors.h"
#include "host/convert/filter_library.h"
#include "host/convert/formats.h"
#include "host/convert/identifier.h"
#include "host/convert/inverted_rows.h"
#include "host/convert/kernel_stream.h"
#include "host/convert/netpbm_source.h"
#include "host/convert/orient.h"
#include "host/convert/single_colour.h"
#include "host/convert/xbm_save.h"
#include "host/convert/xbm_source.h"
#include "host/kernel/memory_kernel.h"
#include "host/tool/options.h"
#include "host/web/fitted_picture.h"
#include "host/web/picture.h"

namespace {

// The memory files: the picture the page hands in, and the text spaced for
// other readers. The saved XBM itself is kept under the name its
// identifier comes from, as the tool saves it, which has no colon.
const char kPictureFile[] = "picture:";
const char kSpacedFile[] = "spaced:";
const char kHeaderFile[] = "header:";

// The module's one session: the page shows one picture at a time.
struct Session {
  Bitmap1 bits;
  ConvertOptions options;  // the page's settings, as the tool's options
  bool netpbmKept = false; // kPictureFile holds a netpbm file
  std::string savedName;
  std::string shownFile; // the text the page takes: savedName or spaced
  std::string message;
  PictureConverter converter;
  PreviewPixels pixels;
  // A picture the fitting stages run on is held whole, then fitted.
  FittedConverter fitted;
  bool fitting = false;
  ImageSize planned; // xbmWebPlanFit's scaled size
};

Session &session() {
  static Session s;
  return s;
}

// The filter, linked into the module: no library to find.
const XbmFilter &linkedFilter() {
  static XbmFilter filter = [] {
    XbmFilter f;
    f.info = &fltInfo;
    f.load = &fltLoad;
    f.save = &fltSave;
    f.path = "the XBM filter";
    return f;
  }();
  return filter;
}

// `text` without `prefix` when it starts with it.
std::string without(const std::string &text, const std::string &prefix) {
  return text.compare(0, prefix.size(), prefix) == 0
             ? text.substr(prefix.size())
             : text;
}

// Runs `work`, turning what it throws into the session's message and a
// negative result code.
template <typename Work> int32_t guarded(Work &&work) {
  Session &s = session();
  s.message.clear();
  try {
    return work();
  } catch (const ToolError &e) {
    // The failure in words, without the file's name and the code's, which
    // the page puts in a sentence of its own: the error's own words, never
    // its message cut by a prefix made again (whose name would not be
    // escaped as the message's is).
    s.message = e.detail();
    return e.code() < 0 ? e.code() : ERR_FAILURE;
  } catch (const UsageError &e) {
    s.message = without(e.what(), "convert: ");
    return ERR_FAILURE;
  } catch (const std::bad_alloc &) {
    s.message = "out of memory";
    return ERR_NO_MEMORY;
  } catch (const std::exception &e) {
    s.message = e.what();
    return ERR_FAILURE;
  }
}

// Reads every row of a pull source into `bits`.
void pullAll(RowSource &source, Bitmap1 &bits) {
  bits.reset(source.size());
  for (int32_t y = 0; y < bits.size.height; ++y)
    source.readRow(bits.row(y));
}

// Hands out the rows of a 1-bit image, top to bottom.
class Bitmap1Source : public RowSource {
public:
  explicit Bitmap1Source(const Bitmap1 &bits) : bits_(bits) {}
  ImageSize size() const override { return bits_.size; }
  bool pulls() const override { return true; }
  void readRow(uint8_t *row) override {
    memcpy(row, bits_.row(next_++), bits_.rowBytes);
  }

private:
  const Bitmap1 &bits_;
  int32_t next_ = 0;
};

// The 1-bit image as the C header the tool writes for OUT.h, in the
// memory file the page then takes.
void saveHeader(Session &s, const std::string &name) {
  KernelOutput out(kHeaderFile, KernelOutput::kNewOrEmptied, name + ".h");
  CHeaderSink sink(out, name, s.options.layout, s.options.hotSpot);
  Bitmap1Source source(s.bits);
  source.pushAll(sink, RowProgress());
  s.shownFile = kHeaderFile;
}

void forgetPicture(Session &s) {
  memoryFileRemove(kPictureFile);
  s.netpbmKept = false;
}

} // namespace

extern "C" {

uint8_t *xbmWebFileBuffer(uint32_t size) {
  uint8_t *bytes = nullptr;
  guarded([&]() -> int32_t {
    Session &s = session();
    s.bits.clear();
    forgetPicture(s);
    bytes = memoryFileCreate(kPictureFile, size);
    return RESULT_OK;
  });
  return bytes;
}

int32_t xbmWebReadFile() {
  return guarded([&]() -> int32_t {
    Session &s = session();
    s.bits.clear();
    s.netpbmKept = false;
    // Forgotten on every path but a netpbm file read: that one is read
    // again by each conversion at its own size.
    struct Forget {
      Session &s;
      ~Forget() {
        if (!s.netpbmKept)
          forgetPicture(s);
      }
    } forget{s};
    size_t size = 0;
    const unsigned char *bytes = memoryFileBytes(kPictureFile, size);
    if (bytes == nullptr)
      throw ToolError("the picture", ERR_FILE_OPEN, "no file was handed in");
    XbmInfo info;
    if (queryXbm(linkedFilter(), kPictureFile, info) == RESULT_OK) {
      checkPictureSize(ImageSize{info.width, info.height});
      XbmSource source(linkedFilter(), kPictureFile);
      Bitmap1Sink sink(s.bits);
      source.pushAll(sink, RowProgress());
      return XBM_WEB_READ_XBM;
    }
    if (formatOfContent(bytes, size) != Format::Pbm)
      return XBM_WEB_READ_OTHER;
    const std::unique_ptr<RowSource> source =
        openNetpbm(KernelInput(kPictureFile));
    checkPictureSize(source->size());
    pullAll(*source, s.bits);
    s.netpbmKept = true;
    return XBM_WEB_READ_NETPBM;
  });
}

int32_t xbmWebWidth() {
  return session().bits.size.width;
}

int32_t xbmWebHeight() {
  return session().bits.size.height;
}

const uint8_t *xbmWebBits() {
  return session().bits.bytes.data();
}

const uint8_t *xbmWebPixels(int32_t y, int32_t rows) {
  const uint8_t *pixels = nullptr;
  guarded([&]() -> int32_t {
    Session &s = session();
    pixels = s.pixels.strip(s.bits, y, rows);
    return RESULT_OK;
  });
  return pixels;
}

const char *xbmWebMessage() {
  return session().message.c_str();
}

int32_t xbmWebCheckSize(int32_t width, int32_t height) {
  return guarded([&]() -> int32_t {
    checkPictureSize(ImageSize{width, height});
    return RESULT_OK;
  });
}

int32_t xbmWebSettings(const char *options) {
  return guarded([&]() -> int32_t {
    std::vector<std::string> args;
    const std::string text = options != nullptr ? options : "";
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      args.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    // Checked as the tool checks its command line, after "--" so that
    // nothing of the page's is taken for an option.
    args.push_back("--");
    args.push_back("in");
    args.push_back("out.xbm");
    session().options = parseConvert(args);
    return RESULT_OK;
  });
}

int32_t xbmWebConvertBegin(int32_t width, int32_t height) {
  return guarded([&]() -> int32_t {
    Session &s = session();
    s.bits.clear();
    checkPictureSize(ImageSize{width, height});
    s.fitting = s.options.stages.any();
    if (s.fitting)
      s.fitted.begin(ImageSize{width, height});
    else
      s.converter.begin(ImageSize{width, height}, s.options.bits,
                        s.options.invert, s.bits);
    return RESULT_OK;
  });
}

int32_t xbmWebConvertRows(const uint8_t *rgba, int32_t rows) {
  return guarded([&]() -> int32_t {
    Session &s = session();
    if (s.fitting)
      s.fitted.rows(rgba, rows);
    else
      s.converter.rows(rgba, rows);
    return RESULT_OK;
  });
}

int32_t xbmWebConvertEnd() {
  return guarded([&]() -> int32_t {
    Session &s = session();
    if (s.fitting)
      s.fitted.end(s.options.stages, s.options.bits, s.options.invert, s.bits);
    else
      s.converter.end();
    return RESULT_OK;
  });
}

int32_t xbmWebConvertNetpbm() {
  return guarded([&]() -> int32_t {
    Session &s = session();
    if (!s.netpbmKept)
      throw ToolError("the picture", ERR_FILE_OPEN, "no netpbm file is kept");
    s.bits.clear();
    // Through the stages the settings ask for, as the tool reads it.
    BitmapSettings bits = s.options.bits;
    bits.stages = &s.options.stages;
    const std::unique_ptr<RowSource> source = invertedIf(
        s.options.invert, openNetpbm(KernelInput(kPictureFile), bits));
    pullAll(*source, s.bits);
    return RESULT_OK;
  });
}

int32_t xbmWebSave(const char *fileName) {
  return guarded([&]() -> int32_t {
    Session &s = session();
    // As the tool names it: --name, else the picture's file name made a C
    // identifier.
    std::string name = s.options.name;
    if (name.empty()) {
      const std::string file = fileName != nullptr ? fileName : "";
      char identifier[kMaxIdentifierLength + 1];
      identifierFromFileName(file.data(), file.size(), identifier);
      name = identifier;
    }
    // Saved again under the same name, the file keeps its memory.
    if (!s.savedName.empty() && s.savedName != name)
      memoryFileRemove(s.savedName);
    s.savedName = name;
    if (s.options.forced == Format::C) {
      saveHeader(s, name);
    } else {
      s.shownFile = name;
      Bitmap1Source source(s.bits);
      saveXbm(linkedFilter(), source, name, name + ".xbm", RowProgress());
      if (s.options.compatible) {
        KernelInput in(name);
        KernelOutput out(kSpacedFile, KernelOutput::kNewOrEmptied,
                         name + ".xbm");
        CompatibleSpacing spaced(out);
        copyStream(in, spaced);
        s.shownFile = kSpacedFile;
      }
    }
    const int64_t size = memoryFileSize(s.shownFile);
    return size < 0 ? ERR_FILE_OPEN : static_cast<int32_t>(size);
  });
}

const char *xbmWebIdentifier() {
  return session().savedName.c_str();
}

const uint8_t *xbmWebSaved() {
  size_t size = 0;
  return memoryFileBytes(session().shownFile, size);
}

// --- Fitting ------------------------------------------------------------

int32_t xbmWebPlanFit(int32_t width, int32_t height) {
  return guarded([&]() -> int32_t {
    Session &s = session();
    const StageSettings &st = s.options.stages;
    checkPictureSize(ImageSize{width, height});
    const Orientation turn =
        Orientation::rotation(st.rotate)
            .then(st.flip ? Orientation::flip() : Orientation())
            .then(st.flop ? Orientation::flop() : Orientation());
    const FitPlan plan = planFit(turn.turned({width, height}), st.fit);
    s.planned = turn.swapsSides()
                    ? ImageSize{plan.scaled.height, plan.scaled.width}
                    : plan.scaled;
    return RESULT_OK;
  });
}

int32_t xbmWebPlanWidth() {
  return session().planned.width;
}

int32_t xbmWebPlanHeight() {
  return session().planned.height;
}

int32_t xbmWebSingleColour() {
  const Bitmap1 &bits = session().bits;
  ColourTally tally;
  for (int32_t y = 0; y < bits.size.height; ++y)
    tally.row(bits.row(y), bits.size.width);
  if (!tally.single())
    return 0;
  return tally.white() ? 1 : 2;
}

} // extern "C"

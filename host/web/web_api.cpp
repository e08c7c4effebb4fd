// The web page's module: what web/app.js calls (see web_api.h).
#include "host/web/web_api.h"

#include <string.h>

#include <exception>
#include <string>
#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "host/kernel/memory_kernel.h"
#include "host/tool/errors.h"
#include "host/tool/kernel_stream.h"
#include "host/tool/pbm.h"
#include "host/tool/xbm_filter.h"
#include "host/web/picture.h"

namespace {

// The memory file of the picture the page hands in (the saved XBM is kept
// under the name its identifier comes from, as the tool saves it, which
// has no colon).
const char kPictureFile[] = "picture:";

// The module's one session: the page shows one picture at a time.
struct Session {
  Bitmap1 bits;
  std::string savedName;
  std::string message;
  PictureConverter converter;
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

// Runs `work`, turning what it throws into the session's message and a
// negative result code.
template <typename Work> int32_t guarded(Work &&work) {
  Session &s = session();
  s.message.clear();
  try {
    return work();
  } catch (const ToolError &e) {
    // The failure in words, without the file's name and the code's, which
    // the page puts in a sentence of its own.
    const std::string prefix = e.file() + ": " + resultName(e.code()) + " (" +
                               std::to_string(e.code()) + "): ";
    const std::string what = e.what();
    s.message = what.compare(0, prefix.size(), prefix) == 0
                    ? what.substr(prefix.size())
                    : what;
    return e.code() < 0 ? e.code() : ERR_FAILURE;
  } catch (const std::bad_alloc &) {
    s.message = "out of memory";
    return ERR_NO_MEMORY;
  } catch (const std::exception &e) {
    s.message = e.what();
    return ERR_FAILURE;
  }
}

// A netpbm signature: "P" and a digit from 1 to 7.
bool looksNetpbm(const unsigned char *bytes, size_t size) {
  return size >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7';
}

// Reads every row of a pull source into `bits`.
void pullAll(RowSource &source, Bitmap1 &bits) {
  bits.reset(source.size());
  for (int32_t y = 0; y < bits.size.height; ++y)
    source.readRow(bits.row(y));
}

// Takes the rows the filter pushes.
class BitmapSink : public RowSink {
public:
  explicit BitmapSink(Bitmap1 &bits) : bits_(bits) {}
  void begin(ImageSize size) override {
    bits_.reset(size);
    next_ = 0;
  }
  void row(const uint8_t *row) override {
    memcpy(bits_.row(next_++), row, bits_.rowBytes);
  }
  void end() override {}

private:
  Bitmap1 &bits_;
  int32_t next_ = 0;
};

// Hands out the rows of a 1-bit image, top to bottom.
class BitmapSource : public RowSource {
public:
  explicit BitmapSource(const Bitmap1 &bits) : bits_(bits) {}
  ImageSize size() const override { return bits_.size; }
  bool pulls() const override { return true; }
  void readRow(uint8_t *row) override {
    memcpy(row, bits_.row(next_++), bits_.rowBytes);
  }

private:
  const Bitmap1 &bits_;
  int32_t next_ = 0;
};

} // namespace

extern "C" {

uint8_t *xbmWebFileBuffer(uint32_t size) {
  uint8_t *bytes = nullptr;
  guarded([&]() -> int32_t {
    session().bits.clear();
    bytes = memoryFileCreate(kPictureFile, size);
    return RESULT_OK;
  });
  return bytes;
}

int32_t xbmWebReadFile() {
  return guarded([&]() -> int32_t {
    Session &s = session();
    s.bits.clear();
    struct Forget {
      ~Forget() { memoryFileRemove(kPictureFile); }
    } forget;
    size_t size = 0;
    const unsigned char *bytes = memoryFileBytes(kPictureFile, size);
    if (bytes == nullptr)
      throw ToolError("the picture", ERR_FILE_OPEN, "no file was handed in");
    XbmInfo info;
    if (queryXbm(linkedFilter(), kPictureFile, info) == RESULT_OK) {
      checkPictureSize(ImageSize{info.width, info.height});
      XbmSource source(linkedFilter(), kPictureFile);
      BitmapSink sink(s.bits);
      source.pushAll(sink, RowProgress());
      return XBM_WEB_READ_XBM;
    }
    if (!looksNetpbm(bytes, size))
      return XBM_WEB_READ_OTHER;
    PbmSource source{KernelInput(kPictureFile)};
    checkPictureSize(source.size());
    pullAll(source, s.bits);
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

const char *xbmWebMessage() {
  return session().message.c_str();
}

int32_t xbmWebCheckSize(int32_t width, int32_t height) {
  return guarded([&]() -> int32_t {
    checkPictureSize(ImageSize{width, height});
    return RESULT_OK;
  });
}

int32_t xbmWebConvertBegin(int32_t width, int32_t height, int32_t threshold,
                           const char *method, int32_t invert) {
  return guarded([&]() -> int32_t {
    Session &s = session();
    s.bits.clear();
    checkPictureSize(ImageSize{width, height});
    s.converter.begin(ImageSize{width, height}, threshold,
                      method != nullptr ? method : "", invert != 0, s.bits);
    return RESULT_OK;
  });
}

int32_t xbmWebConvertRows(const uint8_t *rgba, int32_t rows) {
  return guarded([&]() -> int32_t {
    session().converter.rows(rgba, rows);
    return RESULT_OK;
  });
}

int32_t xbmWebConvertEnd() {
  return guarded([&]() -> int32_t {
    session().converter.end();
    return RESULT_OK;
  });
}

int32_t xbmWebSave(const char *name, int32_t peerSpacing) {
  return guarded([&]() -> int32_t {
    Session &s = session();
    if (peerSpacing != 0)
      throw ToolError("the picture", ERR_FAILURE,
                      "the other writers' spacing is not offered yet");
    const std::string wanted = name != nullptr && *name != 0 ? name : "image";
    // Saved again under the same name, the file keeps its memory.
    if (!s.savedName.empty() && s.savedName != wanted)
      memoryFileRemove(s.savedName);
    s.savedName = wanted;
    BitmapSource source(s.bits);
    saveXbm(linkedFilter(), source, s.savedName, s.savedName + ".xbm",
            RowProgress());
    const int64_t size = memoryFileSize(s.savedName);
    return size < 0 ? ERR_FILE_OPEN : static_cast<int32_t>(size);
  });
}

const char *xbmWebIdentifier() {
  return session().savedName.c_str();
}

const uint8_t *xbmWebSaved() {
  size_t size = 0;
  return memoryFileBytes(session().savedName, size);
}

} // extern "C"

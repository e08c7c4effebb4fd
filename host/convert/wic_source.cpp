/*
 * Decodes a picture by driving Windows' COM imaging interfaces and serves its rows top to bottom.
 * The constructor does all the setup: it reads the input into memory, opens a decoder over those
 * bytes, takes frame 0, picks a row of the format table or sets up a converter, and fills in size,
 * layout and orientation. After that, readRow8 and readRow16 both pull through State::readRow,
 * which moves one shared row counter on, so each call of either consumes a row. Failed COM calls
 * end in State::fail as a ToolError, except while looking for the orientation, which falls back to
 * 1.
 */
#include "host/convert/wic_source.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#define COBJMACROS
#include <propidl.h>
#include <wincodec.h>
#include <windows.h>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

namespace {

// A COM interface pointer, released when it goes.
template <typename T> class Com {
public:
  Com() = default;
  ~Com() {
    if (p_ != nullptr)
      p_->Release();
  }
  Com(const Com &) = delete;
  Com &operator=(const Com &) = delete;
  // For a call that stores a new interface pointer. Whatever is already held would be overwritten
  // without a Release, so use it on an empty holder only.
  T **out() { return &p_; }
  T *operator->() const { return p_; }
  T *get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

private:
  T *p_ = nullptr;
};

// The pixel formats taken as the codec decodes them: bytes a pixel, the
// samples, and where red and blue are.
struct Native {
  const GUID *format;
  uint32_t bytes;
  // Counts a padding sample too: 32bppBGR has 4 samples but 3 colours and no alpha.
  uint32_t samples;
  uint32_t colours;
  bool alpha;
  bool bgr;
  bool wide;
};
const Native kNative[] = {
    {&GUID_WICPixelFormat8bppGray, 1, 1, 1, false, false, false},
    {&GUID_WICPixelFormat16bppGray, 2, 1, 1, false, false, true},
    {&GUID_WICPixelFormat24bppRGB, 3, 3, 3, false, false, false},
    {&GUID_WICPixelFormat24bppBGR, 3, 3, 3, false, true, false},
    {&GUID_WICPixelFormat32bppBGR, 4, 4, 3, false, true, false},
    {&GUID_WICPixelFormat32bppRGBA, 4, 4, 3, true, false, false},
    {&GUID_WICPixelFormat32bppBGRA, 4, 4, 3, true, true, false},
    {&GUID_WICPixelFormat48bppRGB, 6, 3, 3, false, false, true},
    {&GUID_WICPixelFormat64bppRGBA, 8, 4, 3, true, false, true},
};
// Bound by position: a new entry placed before it in the table must move this index along.
const Native &kConverted = kNative[6]; // 32bppBGRA

// COM for this thread while a source lives: started first, so that it ends
// after every interface is released.
class ComScope {
public:
  // CoInitializeEx also succeeds when the thread had already started COM in the same mode, and
  // that call needs its own CoUninitialize. A failure, such as a thread already in another mode,
  // must not be balanced, hence the flag.
  ComScope()
      : started_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (started_)
      CoUninitialize();
  }
  ComScope(const ComScope &) = delete;
  ComScope &operator=(const ComScope &) = delete;

private:
  bool started_;
};

} // namespace

// Members are destroyed in reverse order, so their order matters: the interfaces go first, then
// the file bytes the stream reads from, and COM last.
struct WicSource::State {
  ComScope com;
  std::string path;
  std::vector<uint8_t> file;
  Com<IWICImagingFactory> factory;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  Com<IWICFormatConverter> converter;
  // Borrowed: the Com member it came from keeps the reference.
  IWICBitmapSource *source = nullptr; // the frame, or the converter
  Native native = kConverted;
  std::vector<uint8_t> row;
  UINT nextRow = 0;

  // Running out of memory overrides the caller's code, whichever step met it.
  [[noreturn]] void fail(int32_t code, const std::string &what, HRESULT hr) {
    char hex[16];
    snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(hr));
    throw ToolError(path, hr == E_OUTOFMEMORY ? ERR_NO_MEMORY : code,
                    what + " (Windows Imaging Component: " + hex + ")");
  }
  int readOrientation();
  const uint8_t *readRow(UINT width);
};

int WicSource::State::readOrientation() {
  Com<IWICMetadataQueryReader> query;
  if (FAILED(frame->GetMetadataQueryReader(query.out())))
    return 1;
  // The first path is where a JPEG keeps its EXIF block, the second a TIFF's own directory. A
  // missing tag, another type or a value outside 1 to 8 moves on to the next path, and then to 1,
  // upright.
  for (const wchar_t *name :
       {L"/app1/ifd/{ushort=274}", L"/ifd/{ushort=274}"}) {
    PROPVARIANT value;
    PropVariantInit(&value);
    int o = 0;
    if (SUCCEEDED(query->GetMetadataByName(name, &value)) && value.vt == VT_UI2)
      o = value.uiVal;
    PropVariantClear(&value);
    if (o >= 1 && o <= 8)
      return o;
  }
  return 1;
}

const uint8_t *WicSource::State::readRow(UINT width) {
  // Rows are packed without padding: 5 pixels of 24 bits take 15 bytes.
  const UINT stride = width * native.bytes;
  row.resize(stride);
  WICRect rect = {0, static_cast<INT>(nextRow), static_cast<INT>(width), 1};
  const HRESULT hr = source->CopyPixels(&rect, stride, stride, row.data());
  if (FAILED(hr))
    fail(ERR_BAD_DATA, "the picture's data is damaged", hr);
  // Moves on only after a successful copy. The returned pointer is good until the next call, which
  // reuses the buffer.
  ++nextRow;
  return row.data();
}

WicSource::WicSource(KernelInput &&in, const char *kind) : state_(new State) {
  State &s = *state_;
  s.path = in.path();
  s.file = reader_support::readWhole(in, kind);
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr,
                                CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void **>(s.factory.out()));
  if (FAILED(hr))
    s.fail(ERR_INVALID_FORMAT,
           std::string("a ") + kind +
               " image, which this build of xbm cannot read: the Windows "
               "Imaging Component is not there",
           hr);
  hr = s.factory->CreateStream(s.stream.out());
  // The stream uses these bytes in place and makes no copy, so the vector must stay unchanged
  // while the decoder lives.
  if (SUCCEEDED(hr))
    hr = s.stream->InitializeFromMemory(s.file.data(),
                                        static_cast<DWORD>(s.file.size()));
  if (FAILED(hr))
    s.fail(ERR_NO_MEMORY, "no memory to read the file", hr);
  hr = s.factory->CreateDecoderFromStream(
      s.stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, s.decoder.out());
  if (hr == WINCODEC_ERR_COMPONENTNOTFOUND)
    s.fail(ERR_INVALID_FORMAT,
           std::string("a ") + kind +
               " image, which this build of xbm cannot read: no codec of "
               "this system reads it",
           hr);
  if (FAILED(hr))
    s.fail(ERR_INVALID_FORMAT,
           std::string("not a ") + kind + " image this tool can read", hr);
  hr = s.decoder->GetFrame(0, s.frame.out());
  if (FAILED(hr))
    s.fail(ERR_BAD_DATA, std::string("a ") + kind + " file without a picture",
           hr);
  UINT width = 0, height = 0;
  hr = s.frame->GetSize(&width, &height);
  if (FAILED(hr))
    s.fail(ERR_BAD_DATA, std::string("a ") + kind + " file without a size", hr);
  reader_support::checkSize(s.path, kind, width, height);
  WICPixelFormatGUID format;
  hr = s.frame->GetPixelFormat(&format);
  bool found = false;
  // If the format could not be read, nothing matches and the converter is tried.
  for (const Native &n : kNative)
    if (SUCCEEDED(hr) && IsEqualGUID(format, *n.format)) {
      s.native = n;
      found = true;
    }
  s.source = s.frame.get();
  if (!found) {
    s.native = kConverted;
    hr = s.factory->CreateFormatConverter(s.converter.out());
    if (SUCCEEDED(hr))
      hr = s.converter->Initialize(s.frame.get(), GUID_WICPixelFormat32bppBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    if (FAILED(hr))
      s.fail(ERR_INVALID_FORMAT,
             std::string("a ") + kind +
                 " image of a kind this tool cannot "
                 "read",
             hr);
    s.source = s.converter.get();
  }
  // Widened before multiplying: 40000 x 40000 x 4 is 6.4 billion, which would wrap in 32 bits.
  reader_support::checkHeld(s.path, kind, width, height,
                            uint64_t(width) * height * s.native.bytes,
                            "decoded pixels");
  size_.width = static_cast<int32_t>(width);
  size_.height = static_cast<int32_t>(height);
  layout_.maxval = s.native.wide ? 65535 : 255;
  layout_.samplesPerPixel = s.native.samples;
  layout_.colours = s.native.colours;
  layout_.alpha = s.native.alpha;
  orientation_ = s.readOrientation();
}

// Defined here, where State is complete, as unique_ptr needs to delete it.
WicSource::~WicSource() = default;

void WicSource::readRow8(uint8_t *samples) {
  State &s = *state_;
  const UINT width = static_cast<UINT>(size_.width);
  const uint8_t *row = s.readRow(width);
  const size_t bytes = size_t(width) * s.native.bytes;
  memcpy(samples, row, bytes);
  // Swaps the first and third byte of each pixel, so 10, 20, 30 becomes 30, 20, 10; a fourth byte
  // stays put.
  if (s.native.bgr)
    for (size_t i = 0; i + 2 < bytes; i += s.native.bytes) {
      const uint8_t blue = samples[i];
      samples[i] = samples[i + 2];
      samples[i + 2] = blue;
    }
}

void WicSource::readRow16(uint16_t *samples) {
  State &s = *state_;
  const UINT width = static_cast<UINT>(size_.width);
  const uint8_t *row = s.readRow(width);
  const size_t count = size_t(width) * s.native.samples;
  // No 16-bit entry of the table is BGR, so returning before the swap loses nothing.
  if (s.native.wide) {
    memcpy(samples, row, count * 2);
    return;
  }
  // Widened but not scaled: 200 stays 200, matching the layout's maxval of 255.
  for (size_t i = 0; i < count; ++i)
    samples[i] = row[i];
  if (s.native.bgr)
    for (size_t i = 0; i + 2 < count; i += s.native.samples) {
      const uint16_t blue = samples[i];
      samples[i] = samples[i + 2];
      samples[i + 2] = blue;
    }
}

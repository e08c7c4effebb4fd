/*
 * Chooses an image format from a name, an extension or the first bytes, and opens the matching
 * reader or writer. openInput goes through openReader, which peeks at the head, looks the format
 * up in kReaders and hands the open input to that entry's reader. What has no entry goes to the
 * XBM filter, which works from a named file, so input that is no regular file is first checked by
 * refuseUnlessXbm and spooled by copyToFile.
 */
#include "host/convert/formats.h"

#include <string.h>

#include <vector>

#include "filter/result_codes.h"
#include "host/convert/bit_pixels.h"
#include "host/convert/errors.h"
#include "host/convert/netpbm_source.h"
#include "host/platform/platform.h"
#include "host/platform/text.h"
#ifdef XBM_HAVE_PNG
#include "host/convert/png_sink.h"
#include "host/convert/png_source.h"
#endif
#include "host/convert/bitmap_source.h"
#include "host/convert/inverted_rows.h"
#include "host/convert/pbm_sink.h"
#include "host/convert/picture_readers.h"
#include "host/convert/xbm_source.h"

#ifdef XBM_HAVE_PNG
// The extern declaration in the header gives this const external linkage; without it a const at
// namespace scope would be local to this file.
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
  const std::string name = platform::splitPath(path).name;
  // The search covers the file name alone, so a dot in a folder's name does not count. The last
  // dot decides: "a.old.png" gives Png, and "a." has an empty extension and gives Unknown.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return Format::Unknown;
  const std::string extension = name.substr(dot + 1);
  if (sameIgnoringCase(extension, "h"))
    return Format::C;
  return sameIgnoringCase(extension, "c") ? Format::Unknown
                                          : formatNamed(extension);
}

Format inputFormatNamed(const std::string &name) {
  const Format named = formatNamed(name);
  // kReaders has no entry for C, so openReader would pass it on to the XBM filter as if it were
  // XBM.
  if (named == Format::C)
    return Format::Unknown;
  if (named != Format::Unknown)
    return named;
  for (const char *netpbm : {"pgm", "ppm", "pam", "pnm"})
    if (sameIgnoringCase(name, netpbm))
      return Format::Pbm;
  static const struct {
    const char *name;
    Format format;
  } kPictures[] = {{"jpeg", Format::Jpeg}, {"jpg", Format::Jpeg},
                   {"gif", Format::Gif},   {"webp", Format::Webp},
                   {"bmp", Format::Bmp},   {"tiff", Format::Tiff},
                   {"tif", Format::Tiff}};
  for (const auto &picture : kPictures)
    if (sameIgnoringCase(name, picture.name))
      return picture.format;
  return Format::Unknown;
}

namespace {

// The readers the input's first bytes choose, in the order they are
// asked: each format's signature, and the reader that opens it. XBM has
// no signature; the filter is asked last (openReader). A new reader is a
// value of Format, its names above, and a line here.
struct Reader {
  Format format;
  bool (*matches)(const unsigned char *head, size_t n);
  std::unique_ptr<RowSource> (*open)(KernelInput &&in,
                                     const BitmapSettings &settings);
};

// The bytes looked at: as many as the longest signature.
constexpr size_t kSignatureBytes = kPictureSignatureBytes;

// Needs all eight bytes, so a file cut shorter does not match.
bool isPng(const unsigned char *head, size_t n) {
  static const unsigned char kPng[8] = {0x89, 'P',  'N',  'G',
                                        '\r', '\n', 0x1a, '\n'};
  static_assert(sizeof kPng <= kSignatureBytes, "the signature is looked at");
  return n >= sizeof kPng && memcmp(head, kPng, sizeof kPng) == 0;
}

// "P1" to "P7".
bool isNetpbm(const unsigned char *head, size_t n) {
  return n >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7';
}

// The pictures of picture_readers.h, each made bits by the bitmapper.
template <Format F> bool isPicture(const unsigned char *head, size_t n) {
  return pictureFormatOfContent(head, n) == F;
}
template <Format F>
std::unique_ptr<RowSource> openPictureReader(KernelInput &&in,
                                             const BitmapSettings &settings) {
  // The path is copied first because the next statement moves from in, and the order in which
  // constructor arguments are evaluated is not fixed.
  const std::string path = in.path();
  return std::unique_ptr<RowSource>(
      new BitmapSource(openPicture(F, std::move(in)), settings, path));
}

#ifdef XBM_HAVE_PNG
std::unique_ptr<RowSource> openPngReader(KernelInput &&in,
                                         const BitmapSettings &settings) {
  return openPng(std::move(in), settings);
}
#elif defined(_WIN32)
// Windows reads PNG through its own codecs.
std::unique_ptr<RowSource> openPngReader(KernelInput &&in,
                                         const BitmapSettings &settings) {
  return openPictureReader<Format::Png>(std::move(in), settings);
}
#else
// A build without libpng knows the signature and says why it reads none.
std::unique_ptr<RowSource> openPngReader(KernelInput &&in,
                                         const BitmapSettings &) {
  throw UsageError("convert: " + in.path() +
                   ": PNG is not supported by this build of xbm (it was "
                   "built without libpng)");
}
#endif

std::unique_ptr<RowSource> openNetpbmReader(KernelInput &&in,
                                            const BitmapSettings &settings) {
  return openNetpbm(std::move(in), settings);
}

const Reader kReaders[] = {
    {Format::Png, isPng, openPngReader},
    {Format::Pbm, isNetpbm, openNetpbmReader},
    {Format::Jpeg, isPicture<Format::Jpeg>, openPictureReader<Format::Jpeg>},
    {Format::Gif, isPicture<Format::Gif>, openPictureReader<Format::Gif>},
    {Format::Webp, isPicture<Format::Webp>, openPictureReader<Format::Webp>},
    {Format::Bmp, isPicture<Format::Bmp>, openPictureReader<Format::Bmp>},
    {Format::Tiff, isPicture<Format::Tiff>, openPictureReader<Format::Tiff>},
};

// The nullptr given for Xbm and Unknown is what leads openReader to the filter.
const Reader *readerOf(Format format) {
  for (const Reader &r : kReaders)
    if (r.format == format)
      return &r;
  return nullptr;
}

} // namespace

Format formatOfContent(const unsigned char *head, size_t n) {
  // The first match wins, so the order of kReaders would decide between overlapping signatures.
  for (const Reader &r : kReaders)
    if (r.matches(head, n))
      return r.format;
  return Format::Unknown;
}

// Why a file the filter does not take and no signature names is refused.
const char kNoSignature[] =
    ", and no signature of a picture this tool reads (PNG, JPEG, GIF, WebP, "
    "BMP, TIFF, netpbm)";

// Spares a pointless copy: input that is to be spooled must show "#define" and no zero byte within
// its first 64 KiB. Empty input is refused too, as it has no "#define". The bytes are peeked at,
// not consumed, so copyToFile still gets them from the start.
void refuseUnlessXbm(KernelInput &in) {
  static const char kDefine[] = "#define";
  std::vector<char> head(64 * 1024);
  const size_t n = in.peek(head.data(), head.size());
  const bool text = memchr(head.data(), 0, n) == nullptr;
  const std::string start(head.data(), n);
  if (!text || start.find(kDefine) == std::string::npos)
    throw ToolError(in.path(), ERR_BAD_DATA,
                    std::string(resultWords(ERR_BAD_DATA)) + kNoSignature);
}

void copyToFile(KernelInput &from, const ScratchFile &to) {
  constexpr uint64_t kLongestText = 0x7fffffff;
  KernelOutput out(to.name, KernelOutput::kNewOrEmptied, to.shown);
  std::vector<unsigned char> block(64 * 1024);
  uint64_t copied = 0;
  for (size_t n; (n = from.read(block.data(), block.size())) > 0;) {
    // Counted before the block is written, so the output does not grow past the limit; exactly
    // 2147483647 bytes still pass.
    copied += n;
    if (copied > kLongestText)
      throw ToolError(from.path(), ERR_INVALID_FORMAT,
                      "XBM text longer than 2147483647 bytes, the most the "
                      "filter reads");
    out.write(block.data(), n);
  }
  out.finish();
}

KernelInput openInputFile(const std::string &in) {
  if (in == "-")
    return KernelInput::standardInput();
  // Tested ahead of the open, so a folder gets this message and not whatever opening it would
  // give.
  if (platform::pathFacts(in).kind == platform::PathKind::Folder)
    throw ToolError(in, ERR_FILE_OPEN, "is a folder");
  return KernelInput(in);
}

bool needsCopy(const std::string &in) {
  return in == "-" ||
         platform::pathFacts(in).kind != platform::PathKind::Regular;
}

namespace {

std::unique_ptr<RowSource>
openReader(const std::string &in, Format from,
           const std::function<ScratchFile()> &spoolFile,
           const BitmapSettings &settings) {
  KernelInput input = openInputFile(in);
  Format format = from;
  // A format given by name skips this look at the content, and the input goes where the name says
  // whatever its bytes show.
  if (format == Format::Unknown) {
    unsigned char head[kSignatureBytes];
    const size_t n = input.peek(head, sizeof head);
    format = formatOfContent(head, n);
    // A picture of a kind no build reads says what it is.
    const char *kind =
        format == Format::Unknown ? unreadPictureOfContent(head, n) : nullptr;
    if (kind != nullptr)
      throw ToolError(in, ERR_INVALID_FORMAT,
                      std::string("a ") + kind +
                          " image, which this build of xbm cannot read");
  }
  // The peek took nothing away, so the reader starts at the first byte. It takes over input, which
  // is not used again on this path.
  if (const Reader *reader = readerOf(format))
    return reader->open(std::move(input), settings);
  // XBM, or nothing the tool reads: the filter says which.
  ScratchFile copy;
  if (needsCopy(in)) {
    refuseUnlessXbm(input);
    copy = spoolFile();
    copyToFile(input, copy);
  }
  try {
    // An empty copy.name means that no copy was made and the filter reads the file at its own
    // path. Otherwise it reads the copy, and the name the caller gave goes along with it.
    return bitsThroughStages(
        std::unique_ptr<RowSource>(
            copy.name.empty() ? new XbmSource(XbmFilter::get(), in)
                              : new XbmSource(XbmFilter::get(), copy.name, in)),
        settings, in);
  } catch (const ToolError &e) {
    // A file the filter turned down in its own words, when no format was
    // named: none the tool knows. One it took but found wanting says why.
    if (from != Format::Unknown || e.code() == ERR_FILE_OPEN ||
        e.detail() != resultWords(e.code()))
      throw;
    // Reached when the filter gave no more than the standard words for its code; the longer text
    // adds that no signature matched either. ERR_FILE_OPEN is passed on above, since loadFilter
    // throws it too when the library is missing, which says nothing about the picture.
    throw ToolError(in, e.code(),
                    std::string(resultWords(e.code())) + kNoSignature);
  }
}

} // namespace

std::unique_ptr<RowSource>
openInput(const std::string &in, Format from,
          const std::function<ScratchFile()> &spoolFile,
          const BitmapSettings &settings, bool invert) {
  // Inversion wraps the finished reader, so it acts on the bits that settings produced, whichever
  // format they came from.
  return invertedIf(invert, openReader(in, from, spoolFile, settings));
}

std::unique_ptr<RowSink> makeSink(Format format, ByteOutput &out) {
#ifdef XBM_HAVE_PNG
  if (format == Format::Png)
    return std::unique_ptr<RowSink>(new PngSink(out));
#else
  (void)format;
#endif
  // Formats other than Png end here, and so does Png in a build without XBM_HAVE_PNG, so kHavePng
  // has to be asked first.
  return std::unique_ptr<RowSink>(new PbmSink(out));
}

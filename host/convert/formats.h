// The image formats the tool converts between, and choosing one: for the
// output by name (--format) or by the file's extension; for the input by
// its content, as netpbm and ImageMagick do (X11 bitmaps carry no
// extension of their own), or by name (--from). Pbm stands for the whole
// netpbm family on input.
#ifndef XBM_HOST_CONVERT_FORMATS_H
#define XBM_HOST_CONVERT_FORMATS_H

#include <functional>
#include <memory>
#include <string>

#include "host/convert/bitmapper.h"
#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"

// Xbm, Pbm and Png are read and written; the rest are pictures read
// (picture_readers.h).
enum class Format { Unknown, Xbm, Pbm, Png, Jpeg, Gif, Webp, Bmp, Tiff };

// A file of the tool's own, by its name in a temporary folder.
struct ScratchFile {
  const platform::Folder *folder = nullptr;
  std::string name;
};

// PNG needs libpng, which a build for some targets goes without.
extern const bool kHavePng;

// "xbm", "pbm" or "png" in any case; Unknown otherwise.
Format formatNamed(std::string name);
// As formatNamed, "pgm", "ppm", "pam" and "pnm" for the netpbm reader, and
// "jpeg" (or "jpg"), "gif", "webp", "bmp" and "tiff" (or "tif").
Format inputFormatNamed(const std::string &name);
// The format an extension names; Unknown without one.
Format formatOfPath(const std::string &path);

// The format a file's first `n` bytes show by their signature (PNG, Pbm for
// "P1" to "P7", JPEG, GIF, WebP, BMP, TIFF); Unknown for any other, XBM
// included, which has none. Eighteen bytes are enough for every signature.
Format formatOfContent(const unsigned char *head, size_t n);

// A reader of `in` ("-": standard input), in the format `from`, or when that
// is Unknown the one its first bytes show: the PNG signature, a netpbm
// magic number ("P1" to "P7"), else XBM if the filter's information query
// accepts it. The filter reads XBM from a named file: XBM from standard
// input, a pipe or a device is first copied to the file `spoolFile()`
// names. Its rows are bits made by `settings`, black and white swapped with
// `invert`. Throws ToolError when `in`
// cannot be read (in words naming `in`), UsageError for PNG in a build
// without it.
std::unique_ptr<RowSource>
openInput(const std::string &in, Format from,
          const std::function<ScratchFile()> &spoolFile,
          const BitmapSettings &settings, bool invert = false);
// Opens `in` ("-": standard input) to be read; a folder is refused.
KernelInput openInputFile(const std::string &in);
// Whether the filter must read a copy of `in`: standard input, a pipe or a
// device, which cannot be opened again or read twice.
bool needsCopy(const std::string &in);
// Copies the rest of `from` into the new file `to`.
void copyToFile(KernelInput &from, const ScratchFile &to);
// A writer of `format` (PNG or PBM) into `out`.
std::unique_ptr<RowSink> makeSink(Format format, ByteOutput &out);

#endif

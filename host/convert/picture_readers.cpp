/*
 * Tells pictures apart by their first bytes and opens the reader for the format found. Detection
 * is the same in every build, while missingLibrary() and the preprocessor conditions decide what
 * can be opened, so a file may be recognised and still refused by name. openPicture() asks
 * picturesRead() first and hands the stream to a reader only after that check passes.
 */
#include "host/convert/picture_readers.h"

#include <string.h>

#include <string>

#include "filter/result_codes.h"
#include "host/convert/errors.h"
#ifdef _WIN32
#include "host/convert/wic_source.h"
#endif
#ifdef XBM_HAVE_JPEG
#include "host/convert/jpeg_source.h"
#endif
#ifdef XBM_HAVE_GIF
#include "host/convert/gif_source.h"
#endif
#ifdef XBM_HAVE_WEBP
#include "host/convert/webp_source.h"
#endif
#ifdef XBM_HAVE_BMP
#include "host/convert/bmp_source.h"
#endif
#ifdef XBM_HAVE_TIFF
#include "host/convert/tiff_source.h"
#endif

namespace {

// The length is passed because several signatures contain zero bytes, which would end a C string
// early. `n` is compared first, so a short head gives false and memcmp stays within it.
bool startsWith(const unsigned char *head, size_t n, const char *signature,
                size_t length, size_t at = 0) {
  return n >= at + length && memcmp(head + at, signature, length) == 0;
}

uint32_t littleEndian32(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
         uint32_t(p[3]) << 24;
}

// What reads each format in this build, for its refusal: nullptr when one
// does.
const char *missingLibrary(Format format) {
#ifdef _WIN32
  (void)format;
  return nullptr;
#else
  // A case is compiled in only when its library is absent, so a format that has its reader falls
  // to the default.
  switch (format) {
#ifndef XBM_HAVE_JPEG
  case Format::Jpeg:
    return "libjpeg";
#endif
#ifndef XBM_HAVE_GIF
  case Format::Gif:
    return "giflib";
#endif
#ifndef XBM_HAVE_WEBP
  case Format::Webp:
    return "libwebp";
#endif
#ifndef XBM_HAVE_BMP
  case Format::Bmp:
    return "its BMP reader";
#endif
#ifndef XBM_HAVE_TIFF
  case Format::Tiff:
    return "libtiff";
#endif
  default:
    return nullptr;
  }
#endif
}

} // namespace

static_assert(kPictureSignatureBytes >= 18,
              "a BMP's header size, bytes 14 to 17, is looked at");

Format pictureFormatOfContent(const unsigned char *head, size_t n) {
  if (startsWith(head, n, "\xFF\xD8\xFF", 3))
    return Format::Jpeg;
  if (startsWith(head, n, "GIF87a", 6) || startsWith(head, n, "GIF89a", 6))
    return Format::Gif;
  // The four bytes between the two words are the RIFF size, which varies, so "WEBP" is looked for
  // at offset 8 and takes a head of at least 12 bytes.
  if (startsWith(head, n, "RIFF", 4) && startsWith(head, n, "WEBP", 4, 8))
    return Format::Webp;
  // "BM" and a header size BMP has: two letters alone could begin a text.
  if (startsWith(head, n, "BM", 2) && n >= 18) {
    // Bytes 28 00 00 00 (hex) give 40, which is in the list.
    const uint32_t header = littleEndian32(head + 14);
    for (uint32_t size : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
      if (header == size)
        return Format::Bmp;
  }
  // The letters give the byte order and the next two bytes hold 42 ('*') in that order, or 43
  // ('+') for BigTIFF.
  if (startsWith(head, n, "II*\0", 4) || startsWith(head, n, "MM\0*", 4) ||
      startsWith(head, n, "II+\0", 4) || startsWith(head, n, "MM\0+", 4))
    return Format::Tiff;
  return Format::Unknown;
}

const char *unreadPictureOfContent(const unsigned char *head, size_t n) {
  if (startsWith(head, n, "\xFF\x4F\xFF\x51", 4) ||
      startsWith(head, n, "\0\0\0\x0CjP  \r\n\x87\n", 12))
    return "JPEG 2000";
  if (startsWith(head, n, "\xFF\x0A", 2) ||
      startsWith(head, n, "\0\0\0\x0CJXL \r\n\x87\n", 12))
    return "JPEG XL";
  // The box length in bytes 0 to 3 varies, so the match starts at offset 4. Only the major brand
  // at offset 8 is compared; a brand in neither list ends as nullptr.
  if (startsWith(head, n, "ftyp", 4, 4)) {
    for (const char *brand :
         {"heic", "heix", "hevc", "heim", "heis", "mif1", "msf1"})
      if (startsWith(head, n, brand, 4, 8))
        return "HEIF";
    if (startsWith(head, n, "avif", 4, 8) || startsWith(head, n, "avis", 4, 8))
      return "AVIF";
  }
  if (startsWith(head, n, "8BPS", 4))
    return "Photoshop";
  if (startsWith(head, n, "qoif", 4))
    return "QOI";
  return nullptr;
}

const char *pictureKindName(Format format) {
  switch (format) {
  case Format::Jpeg:
    return "JPEG";
  case Format::Gif:
    return "GIF";
  case Format::Webp:
    return "WebP";
  case Format::Bmp:
    return "BMP";
  case Format::Tiff:
    return "TIFF";
  case Format::Png:
    return "PNG";
  default:
    return nullptr;
  }
}

bool picturesRead(Format format) {
  // PNG has a name and no missing library, yet outside Windows it is excluded here, since
  // openPng() reads it there.
  return pictureKindName(format) != nullptr && missingLibrary(format) == nullptr
#ifndef _WIN32
         && format != Format::Png
#endif
      ;
}

std::unique_ptr<PixelSource> openPicture(Format format, KernelInput &&in) {
  const char *kind = pictureKindName(format);
  if (kind == nullptr || !picturesRead(format)) {
    const char *library = missingLibrary(format);
    // The stream has not been moved yet, so its path is still there for the message.
    throw ToolError(
        in.path(), ERR_INVALID_FORMAT,
        std::string("a ") + (kind != nullptr ? kind : "picture") +
            " image, which this build of xbm cannot read" +
            (library != nullptr
                 ? std::string(" (it was built without ") + library + ")"
                 : std::string()));
  }
#ifdef _WIN32
  return std::unique_ptr<PixelSource>(new WicSource(std::move(in), kind));
#else
  switch (format) {
#ifdef XBM_HAVE_JPEG
  case Format::Jpeg:
    return std::unique_ptr<PixelSource>(new JpegSource(std::move(in)));
#endif
#ifdef XBM_HAVE_GIF
  case Format::Gif:
    return std::unique_ptr<PixelSource>(new GifSource(std::move(in)));
#endif
#ifdef XBM_HAVE_WEBP
  case Format::Webp:
    return std::unique_ptr<PixelSource>(new WebpSource(std::move(in)));
#endif
#ifdef XBM_HAVE_BMP
  case Format::Bmp:
    return std::unique_ptr<PixelSource>(new BmpSource(std::move(in)));
#endif
#ifdef XBM_HAVE_TIFF
  case Format::Tiff:
    return std::unique_ptr<PixelSource>(new TiffSource(std::move(in)));
#endif
  default:
    break;
  }
  // Reached only if picturesRead() accepts a format that has no case above; a new format needs
  // both.
  throw ToolError(in.path(), ERR_INVALID_FORMAT,
                  "not a picture this tool reads");
#endif
}

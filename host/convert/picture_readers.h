// The readers of photos and other pictures, by format: each one told by its
// signature, and opened where this build has its library (on Windows the
// platform's own codecs read them all, PNG too). A picture of a kind the
// build cannot read, or that no build reads (JPEG 2000, HEIF, ...), is
// named in the refusal, so the user knows what the file is.
#ifndef XBM_HOST_CONVERT_PICTURE_READERS_H
#define XBM_HOST_CONVERT_PICTURE_READERS_H

#include <stddef.h>

#include <memory>

#include "host/convert/formats.h"
#include "host/convert/kernel_stream.h"
#include "host/convert/pixel_source.h"

// The first bytes a signature takes (a BMP's header size, WebP's RIFF form
// type, HEIF's brand).
constexpr size_t kPictureSignatureBytes = 18;

// Jpeg, Gif, Webp, Bmp or Tiff when `head` (the first `n` bytes of a file)
// begins with that format's signature; Unknown otherwise.
Format pictureFormatOfContent(const unsigned char *head, size_t n);
// The name of a kind of picture no build of the tool reads ("JPEG 2000",
// "HEIF", "AVIF", "JPEG XL", "Photoshop", "QOI") that `head` begins with;
// nullptr for none.
const char *unreadPictureOfContent(const unsigned char *head, size_t n);
// A format's name in messages ("JPEG"); nullptr for a format not read here.
const char *pictureKindName(Format format);
// A reader of `in`, in `format` (Jpeg, Gif, Webp, Bmp or Tiff; and Png on
// Windows). Throws ToolError ERR_INVALID_FORMAT, "a JPEG image, which this
// build of xbm cannot read" and why, when the build has no reader of it.
std::unique_ptr<PixelSource> openPicture(Format format, KernelInput &&in);
// Whether this build reads `format` through openPicture.
bool picturesRead(Format format);

#endif

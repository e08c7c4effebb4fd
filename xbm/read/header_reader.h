// The XBM header as read (the shape both sides share, xbm/common/
// image_shape.h, and the reader's own fields), and the reader that finds it
// in a file.
//
// An XBM file is C source text:
//
//   #define NAME_width 16
//   #define NAME_height 2
//   static unsigned char NAME_bits[] = { 0x01, 0x80, 0xff, 0x00 };
//
// The reader does not parse C. It reads line by line and looks for
//  - "#define" anywhere in a line, then a name token and a value token; the
//    name's text after its last underscore says what is defined ("width"
//    or "height"), the text before it is the base name (fixed by the first
//    such define, whatever its suffix);
//  - a later line holding the base name + "_bits", with "short" (16-bit
//    words) or "char" (bytes) before it, and a "{" after it on that line or
//    on a later one.
// The data offset is the file offset of the byte right after that "{".
// Matching is case-sensitive.
#ifndef XBM_READ_HEADER_READER_H
#define XBM_READ_HEADER_READER_H

#include <stdint.h>

#include "xbm/common/image_shape.h"

// A header as read: the shape both sides share, and the reader's own.
struct XbmHeader : XbmImageShape {
  char *baseName;     // the base name while the header is read, then null
  int32_t dataOffset; // offset of the byte right after the array's "{"
};

struct XbmReader;

// Reads the header of the reader's file into `header` and restores the
// reader's position found on entry (also on failure, where the position can
// be restored). Returns RESULT_OK, ERR_BAD_DATA (not XBM text, or a null
// header), ERR_INVALID_FORMAT (array line unusable, width or height 0),
// ERR_NO_MEMORY, ERR_FILE_SEEK or ERR_FILE_READ.
int32_t xbmReadHeader(XbmReader *reader, XbmHeader *header);

#endif

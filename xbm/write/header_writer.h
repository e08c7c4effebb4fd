// The header of a saved XBM file: two define lines and the start of the
// array, staged at the start of the file (block_writer.h).
//
// For the identifier t_xbm, width 16 and height 2 the file starts with these
// 86 bytes (each define line has a space before its LF, and the array line
// ends in "{" and a space; the row encoder starts every row on a new line):
//
//   "#define t_xbm_width 16 " LF
//   "#define t_xbm_height 2 " LF
//   "static unsigned char t_xbm_bits[] = { "
#ifndef XBM_WRITE_HEADER_WRITER_H
#define XBM_WRITE_HEADER_WRITER_H

#include <stdint.h>

#include "xbm/common/image_shape.h"

// Size of the scratch buffer each header line is formatted into.
constexpr int kXbmScratchSize = 256;

struct XbmWriter;

// A header as saved: the shape both sides share, and the save's own.
struct XbmSaveHeader : XbmImageShape {
  char *baseName; // the identifier to print, owned by the save driver
  int32_t invert; // non-zero inverts every data byte
};

// Stages the header for `header`'s base name, width and height at offset 0
// of the writer's file, which must have nothing staged and no failed write
// (as the save creates it, truncated); the file is positioned at its start.
// Returns RESULT_OK, ERR_FILE_SEEK, or ERR_BAD_BUFFER (no base name, or one
// too long for a header line; identifiers from xbmBaseName always fit),
// which stages nothing. The block is written later, by the writer.
int32_t xbmWriteHeader(XbmWriter *writer, const XbmSaveHeader *header);

#endif

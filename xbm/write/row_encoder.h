// The row encoder: one image row as array values, and the array's end.
//
// Every row starts on a new line and each of its bytes becomes the token
// " 0x%02x ," (a space, "0x", two lower-case hex digits, a space, a comma;
// seven characters) of the byte with its bit order reversed (the file holds
// the leftmost pixel in the least significant bit), inverted when the
// header says so. The last row's final comma gives way to the closing text
// "}; " and LF. A 16 x 2 image with rows 01 80 and ff 00 ends as:
//
//   \n 0x80 , 0x01 ,\n 0xff , 0x00 }; \n
//
// Rows are staged in a 1024-byte buffer: a row costs one write, or one per
// 146 tokens for longer rows.
#ifndef XBM_WRITE_ROW_ENCODER_H
#define XBM_WRITE_ROW_ENCODER_H

#include <stdint.h>

#include "filter/host_records.h"
#include "xbm/read/header_reader.h"

// Bytes of a saved row of `width` pixels: xbmRowBytes, and 0 for every
// negative width (a save writes no bytes of such a row).
inline int32_t xbmSavedRowBytes(int32_t width) {
  const int64_t bytes = xbmRowBytes(width);
  return bytes < 0 ? 0 : static_cast<int32_t>(bytes);
}

// Appends `row` (`rowBytes` bytes, leftmost pixel in the most significant
// bit) to the file open at `handle`, and closes the array when `last` is
// non-zero. Returns RESULT_OK, ERR_NO_MEMORY (no staging buffer),
// ERR_BAD_BUFFER (fewer row bytes than header->width needs, or a null row)
// or ERR_FILE_WRITE (a write stored fewer bytes than asked).
int32_t xbmWriteRow(int32_t handle, const XbmHeader *header, const uint8_t *row,
                    int32_t rowBytes, int32_t last);

#endif

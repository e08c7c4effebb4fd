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
// Rows are staged in the save's block (block_writer.h), across row
// boundaries: the encoder writes only when the block is full.
#ifndef XBM_WRITE_ROW_ENCODER_H
#define XBM_WRITE_ROW_ENCODER_H

#include <stdint.h>

#include "filter/host_records.h"
#include "xbm/write/header_writer.h"

// (The bytes of a saved row of a width: xbmSavedRowBytes, host_records.h.)

struct XbmWriter;

// Stages `row` (`rowBytes` bytes, leftmost pixel in the most significant
// bit) after what the writer holds, and closes the array when `last` is
// non-zero. Returns RESULT_OK, ERR_BAD_BUFFER (fewer row bytes than
// header->width needs, or a null row) or ERR_FILE_WRITE (a write of the
// block stored fewer bytes than asked, now or before).
int32_t xbmWriteRow(XbmWriter *writer, const XbmSaveHeader *header,
                    const uint8_t *row, int32_t rowBytes, int32_t last);

#endif

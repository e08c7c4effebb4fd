// The row decoder: the values of the pixel array, one image row at a time.
#ifndef XBM_READ_ROW_DECODER_H
#define XBM_READ_ROW_DECODER_H

#include <stdint.h>

#include "xbm/read/header_reader.h"

struct XbmReader;

// Decodes the next row of the array at the reader's position into `row`
// (`rowBytes` bytes, which must be (header->width + 7) / 8; leftmost pixel in
// the most significant bit) and leaves the position at the next value.
int32_t xbmReadRow(XbmReader *reader, const XbmHeader *header, uint8_t *row,
                   int32_t rowBytes, uint8_t elementWidth);

#endif

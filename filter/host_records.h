// The host's records, as the filter and its hosts read and write them.
//
// The host lays these records out; the filter knows only the fields below,
// by byte position from the record's start. Positions not listed belong to
// the host and are never touched. Fields may be unaligned (SaveRequest packs
// its function pointers at positions that are not multiples of 4), so a host
// writes and reads every field with memcpy.
//
// The home platform is 32-bit. On 64-bit builds every pointer field is 8
// bytes wide and every listed position moves by 4 bytes for each pointer
// field listed before it:
//
//   record       field                 i386   x86-64   width
//   InfoRequest  file handle              4        4   int32
//                FileInfo *               8        8   pointer
//   FileInfo     format (110)             4        4   int32
//                width                   24       24   int32
//                height                  28       28   int32
//                bits per pixel          32       32   int32
//                image size              40       40   int32
//                (set to 1)              64       64   int32
//                (set to 0)              68       68   int32
//   LoadRequest  file name                0        0   pointer
//                BitmapDesc *             4        8   pointer
//                RowCallback             12       20   function pointer
//                pass-through value      16       28   int32
//                user value              88      100   int32
//   SaveRequest  file name                0        0   pointer
//                BitmapDesc *             4        8   pointer
//                bits per pixel           8       16   int32
//                value16 (in/out)        16       24   int32
//                value20                 20       28   int32
//                value24                 24       32   int32
//                PrepareRows           1694     1702   function pointer
//                ReleaseRows           1698     1710   function pointer
//                FetchRow              1702     1718   function pointer
//   BitmapDesc   width                   12       12   int32 (signed)
//                height                  16       16   int32 (signed)
//                (set to 2 by loads)     40       40   int32
//                orientation code        48       48   int32
//                (set to 2 by loads)     52       52   int32
//   colours      invert byte             10       10   8-bit
//
// Orientation code 1 means row 0 is the top row; for codes 5 to 8 the
// number of stored rows is the width, for every other code the height. The
// colour record is the one PrepareRows hands back to a save.
//
// Each position below is named twice, XBM_I386_... and XBM_X86_64_..., and
// once more without the layout (XBM_LOAD_ROW_CALLBACK) for the layout of
// the build at hand: i386 where pointers are 32-bit, x86-64 where they are
// 64-bit. The ..._SIZE constants are the smallest records that hold every
// listed field. This header is C99 and C++; the filter itself reaches the
// fields only through its accessors (filter/record_access.h).
#ifndef XBM_FILTER_HOST_RECORDS_H
#define XBM_FILTER_HOST_RECORDS_H

#include <stdint.h>

#include "calling_convention.h"

// The records are opaque: a host lays them out as bytes at the positions
// below and passes their addresses.
typedef struct InfoRequest InfoRequest;
typedef struct LoadRequest LoadRequest;
typedef struct SaveRequest SaveRequest;
typedef struct FileInfo FileInfo;
typedef struct BitmapDesc BitmapDesc;

// Where a field of the 32-bit layout lands in the 64-bit one, after
// `pointersBefore` listed pointer fields that grew from 4 to 8 bytes.
#define XBM_X86_64_POSITION(position32, pointersBefore)                        \
  ((position32) + 4 * (pointersBefore))

// InfoRequest
enum {
  XBM_I386_INFO_FILE_HANDLE = 4,
  XBM_I386_INFO_FILE_INFO = 8,
  XBM_I386_INFO_REQUEST_SIZE = XBM_I386_INFO_FILE_INFO + 4,

  XBM_X86_64_INFO_FILE_HANDLE =
      XBM_X86_64_POSITION(XBM_I386_INFO_FILE_HANDLE, 0),
  XBM_X86_64_INFO_FILE_INFO = XBM_X86_64_POSITION(XBM_I386_INFO_FILE_INFO, 0),
  XBM_X86_64_INFO_REQUEST_SIZE = XBM_X86_64_INFO_FILE_INFO + 8
};

// FileInfo: no pointer fields, the same in both layouts.
enum {
  XBM_I386_FILE_INFO_FORMAT = 4,
  XBM_I386_FILE_INFO_WIDTH = 24,
  XBM_I386_FILE_INFO_HEIGHT = 28,
  XBM_I386_FILE_INFO_BITS_PER_PIXEL = 32,
  XBM_I386_FILE_INFO_IMAGE_SIZE = 40,
  XBM_I386_FILE_INFO_FIELD64 = 64,
  XBM_I386_FILE_INFO_FIELD68 = 68,
  XBM_I386_FILE_INFO_SIZE = XBM_I386_FILE_INFO_FIELD68 + 4,

  XBM_X86_64_FILE_INFO_FORMAT = XBM_I386_FILE_INFO_FORMAT,
  XBM_X86_64_FILE_INFO_WIDTH = XBM_I386_FILE_INFO_WIDTH,
  XBM_X86_64_FILE_INFO_HEIGHT = XBM_I386_FILE_INFO_HEIGHT,
  XBM_X86_64_FILE_INFO_BITS_PER_PIXEL = XBM_I386_FILE_INFO_BITS_PER_PIXEL,
  XBM_X86_64_FILE_INFO_IMAGE_SIZE = XBM_I386_FILE_INFO_IMAGE_SIZE,
  XBM_X86_64_FILE_INFO_FIELD64 = XBM_I386_FILE_INFO_FIELD64,
  XBM_X86_64_FILE_INFO_FIELD68 = XBM_I386_FILE_INFO_FIELD68,
  XBM_X86_64_FILE_INFO_SIZE = XBM_I386_FILE_INFO_SIZE
};

// LoadRequest
enum {
  XBM_I386_LOAD_FILE_NAME = 0,
  XBM_I386_LOAD_BITMAP = 4,
  XBM_I386_LOAD_ROW_CALLBACK = 12,
  XBM_I386_LOAD_PASS_THROUGH = 16,
  XBM_I386_LOAD_USER_VALUE = 88,
  XBM_I386_LOAD_REQUEST_SIZE = XBM_I386_LOAD_USER_VALUE + 4,

  XBM_X86_64_LOAD_FILE_NAME = XBM_X86_64_POSITION(XBM_I386_LOAD_FILE_NAME, 0),
  XBM_X86_64_LOAD_BITMAP = XBM_X86_64_POSITION(XBM_I386_LOAD_BITMAP, 1),
  XBM_X86_64_LOAD_ROW_CALLBACK =
      XBM_X86_64_POSITION(XBM_I386_LOAD_ROW_CALLBACK, 2),
  XBM_X86_64_LOAD_PASS_THROUGH =
      XBM_X86_64_POSITION(XBM_I386_LOAD_PASS_THROUGH, 3),
  XBM_X86_64_LOAD_USER_VALUE = XBM_X86_64_POSITION(XBM_I386_LOAD_USER_VALUE, 3),
  XBM_X86_64_LOAD_REQUEST_SIZE = XBM_X86_64_LOAD_USER_VALUE + 4
};

// SaveRequest
enum {
  XBM_I386_SAVE_FILE_NAME = 0,
  XBM_I386_SAVE_BITMAP = 4,
  XBM_I386_SAVE_BITS_PER_PIXEL = 8,
  XBM_I386_SAVE_VALUE16 = 16,
  XBM_I386_SAVE_VALUE20 = 20,
  XBM_I386_SAVE_VALUE24 = 24,
  XBM_I386_SAVE_PREPARE_ROWS = 1694,
  XBM_I386_SAVE_RELEASE_ROWS = 1698,
  XBM_I386_SAVE_FETCH_ROW = 1702,
  XBM_I386_SAVE_REQUEST_SIZE = XBM_I386_SAVE_FETCH_ROW + 4,

  XBM_X86_64_SAVE_FILE_NAME = XBM_X86_64_POSITION(XBM_I386_SAVE_FILE_NAME, 0),
  XBM_X86_64_SAVE_BITMAP = XBM_X86_64_POSITION(XBM_I386_SAVE_BITMAP, 1),
  XBM_X86_64_SAVE_BITS_PER_PIXEL =
      XBM_X86_64_POSITION(XBM_I386_SAVE_BITS_PER_PIXEL, 2),
  XBM_X86_64_SAVE_VALUE16 = XBM_X86_64_POSITION(XBM_I386_SAVE_VALUE16, 2),
  XBM_X86_64_SAVE_VALUE20 = XBM_X86_64_POSITION(XBM_I386_SAVE_VALUE20, 2),
  XBM_X86_64_SAVE_VALUE24 = XBM_X86_64_POSITION(XBM_I386_SAVE_VALUE24, 2),
  XBM_X86_64_SAVE_PREPARE_ROWS =
      XBM_X86_64_POSITION(XBM_I386_SAVE_PREPARE_ROWS, 2),
  XBM_X86_64_SAVE_RELEASE_ROWS =
      XBM_X86_64_POSITION(XBM_I386_SAVE_RELEASE_ROWS, 3),
  XBM_X86_64_SAVE_FETCH_ROW = XBM_X86_64_POSITION(XBM_I386_SAVE_FETCH_ROW, 4),
  XBM_X86_64_SAVE_REQUEST_SIZE = XBM_X86_64_SAVE_FETCH_ROW + 8
};

// BitmapDesc: no pointer fields, the same in both layouts.
enum {
  XBM_I386_BITMAP_WIDTH = 12,
  XBM_I386_BITMAP_HEIGHT = 16,
  XBM_I386_BITMAP_FIELD40 = 40,
  XBM_I386_BITMAP_ORIENTATION = 48,
  XBM_I386_BITMAP_FIELD52 = 52,
  XBM_I386_BITMAP_DESC_SIZE = XBM_I386_BITMAP_FIELD52 + 4,

  XBM_X86_64_BITMAP_WIDTH = XBM_I386_BITMAP_WIDTH,
  XBM_X86_64_BITMAP_HEIGHT = XBM_I386_BITMAP_HEIGHT,
  XBM_X86_64_BITMAP_FIELD40 = XBM_I386_BITMAP_FIELD40,
  XBM_X86_64_BITMAP_ORIENTATION = XBM_I386_BITMAP_ORIENTATION,
  XBM_X86_64_BITMAP_FIELD52 = XBM_I386_BITMAP_FIELD52,
  XBM_X86_64_BITMAP_DESC_SIZE = XBM_I386_BITMAP_DESC_SIZE
};

// The colour record PrepareRows hands back: the save reads one byte of it;
// below XBM_COLOURS_INVERT_BELOW every saved byte is inverted (pixel value
// 1 becomes a clear bit).
enum {
  XBM_I386_COLOURS_INVERT_BYTE = 10,
  XBM_I386_COLOURS_SIZE = XBM_I386_COLOURS_INVERT_BYTE + 1,

  XBM_X86_64_COLOURS_INVERT_BYTE = XBM_I386_COLOURS_INVERT_BYTE,
  XBM_X86_64_COLOURS_SIZE = XBM_I386_COLOURS_SIZE
};
enum { XBM_COLOURS_INVERT_BELOW = 0x7F };

// The layout of this build, chosen by the size of a pointer.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define XBM_LAYOUT(field) XBM_I386_##field
#else
#define XBM_LAYOUT(field) XBM_X86_64_##field
#endif

enum {
  XBM_INFO_FILE_HANDLE = XBM_LAYOUT(INFO_FILE_HANDLE),
  XBM_INFO_FILE_INFO = XBM_LAYOUT(INFO_FILE_INFO),
  XBM_INFO_REQUEST_SIZE = XBM_LAYOUT(INFO_REQUEST_SIZE),

  XBM_FILE_INFO_FORMAT = XBM_LAYOUT(FILE_INFO_FORMAT),
  XBM_FILE_INFO_WIDTH = XBM_LAYOUT(FILE_INFO_WIDTH),
  XBM_FILE_INFO_HEIGHT = XBM_LAYOUT(FILE_INFO_HEIGHT),
  XBM_FILE_INFO_BITS_PER_PIXEL = XBM_LAYOUT(FILE_INFO_BITS_PER_PIXEL),
  XBM_FILE_INFO_IMAGE_SIZE = XBM_LAYOUT(FILE_INFO_IMAGE_SIZE),
  XBM_FILE_INFO_FIELD64 = XBM_LAYOUT(FILE_INFO_FIELD64),
  XBM_FILE_INFO_FIELD68 = XBM_LAYOUT(FILE_INFO_FIELD68),
  XBM_FILE_INFO_SIZE = XBM_LAYOUT(FILE_INFO_SIZE),

  XBM_LOAD_FILE_NAME = XBM_LAYOUT(LOAD_FILE_NAME),
  XBM_LOAD_BITMAP = XBM_LAYOUT(LOAD_BITMAP),
  XBM_LOAD_ROW_CALLBACK = XBM_LAYOUT(LOAD_ROW_CALLBACK),
  XBM_LOAD_PASS_THROUGH = XBM_LAYOUT(LOAD_PASS_THROUGH),
  XBM_LOAD_USER_VALUE = XBM_LAYOUT(LOAD_USER_VALUE),
  XBM_LOAD_REQUEST_SIZE = XBM_LAYOUT(LOAD_REQUEST_SIZE),

  XBM_SAVE_FILE_NAME = XBM_LAYOUT(SAVE_FILE_NAME),
  XBM_SAVE_BITMAP = XBM_LAYOUT(SAVE_BITMAP),
  XBM_SAVE_BITS_PER_PIXEL = XBM_LAYOUT(SAVE_BITS_PER_PIXEL),
  XBM_SAVE_VALUE16 = XBM_LAYOUT(SAVE_VALUE16),
  XBM_SAVE_VALUE20 = XBM_LAYOUT(SAVE_VALUE20),
  XBM_SAVE_VALUE24 = XBM_LAYOUT(SAVE_VALUE24),
  XBM_SAVE_PREPARE_ROWS = XBM_LAYOUT(SAVE_PREPARE_ROWS),
  XBM_SAVE_RELEASE_ROWS = XBM_LAYOUT(SAVE_RELEASE_ROWS),
  XBM_SAVE_FETCH_ROW = XBM_LAYOUT(SAVE_FETCH_ROW),
  XBM_SAVE_REQUEST_SIZE = XBM_LAYOUT(SAVE_REQUEST_SIZE),

  XBM_BITMAP_WIDTH = XBM_LAYOUT(BITMAP_WIDTH),
  XBM_BITMAP_HEIGHT = XBM_LAYOUT(BITMAP_HEIGHT),
  XBM_BITMAP_FIELD40 = XBM_LAYOUT(BITMAP_FIELD40),
  XBM_BITMAP_ORIENTATION = XBM_LAYOUT(BITMAP_ORIENTATION),
  XBM_BITMAP_FIELD52 = XBM_LAYOUT(BITMAP_FIELD52),
  XBM_BITMAP_DESC_SIZE = XBM_LAYOUT(BITMAP_DESC_SIZE),

  XBM_COLOURS_INVERT_BYTE = XBM_LAYOUT(COLOURS_INVERT_BYTE),
  XBM_COLOURS_SIZE = XBM_LAYOUT(COLOURS_SIZE)
};

// Format number the information query reports for XBM.
enum { XBM_FORMAT_ID = 110 };

// Orientation codes of a BitmapDesc: 1 stores row 0 at the top; 5 to 8
// store the image transposed (the stored rows are its columns).
enum {
  XBM_ORIENTATION_TOP_DOWN = 1,
  XBM_ORIENTATION_FIRST_TRANSPOSED = 5,
  XBM_ORIENTATION_LAST_TRANSPOSED = 8
};

// Row flags given to RowCallback: bits 0 and 1 always, bit 2 on the first
// row, bit 3 on the last.
enum {
  XBM_ROW_FLAGS_ALWAYS = 3,
  XBM_ROW_FLAG_FIRST = 4,
  XBM_ROW_FLAG_LAST = 8
};

// Bytes of a 1-bit row of `width` pixels as the callbacks exchange it
// (leftmost pixel in the most significant bit): (width + 7) / 8, in 64 bits
// so that no width overflows, truncated towards zero. A negative width
// gives 0 down to -14 and a negative count below, which no buffer has.
static inline int64_t xbmRowBytes(int32_t width) {
  const int64_t pixels = width;
  return (pixels + 7) / 8;
}

// Bytes a row of `width` pixels takes where a negative width takes none (a
// save writes no bytes of such a row): xbmRowBytes, and 0 below. Computed
// in 32 bits, which no non-negative width overflows.
static inline int32_t xbmSavedRowBytes(int32_t width) {
  return width < 0 ? 0 : width / 8 + (width % 8 != 0);
}

// The text a save writes: XBM_SAVED_ROW_BYTE_TEXT characters for every row
// byte (" 0x%02x ,") and XBM_SAVED_ROW_TEXT more for every row (its line
// end), after a header of the identifier's length and a few dozen more.
enum { XBM_SAVED_ROW_BYTE_TEXT = 7, XBM_SAVED_ROW_TEXT = 1 };

#ifdef __cplusplus
extern "C" {
#endif

// Receives one decoded row; any result other than RESULT_OK stops the load.
// The row is valid only during the call.
typedef int32_t(XBM_CALL *RowCallback)(int32_t userValue, BitmapDesc *bitmap,
                                       const uint8_t *row, int32_t flags,
                                       int32_t rowIndex, int32_t rowCount,
                                       int32_t passThrough);
// Prepares 1-bit rows of the source bitmap for a save.
typedef int32_t(XBM_CALL *PrepareRows)(BitmapDesc *source,
                                       BitmapDesc **prepared, int32_t one,
                                       int32_t *value16, uint8_t **rowBuffer,
                                       int32_t one2, int32_t value20,
                                       int32_t value24, void **colours);
// Puts one row of the prepared bitmap into the row buffer.
typedef int32_t(XBM_CALL *FetchRow)(BitmapDesc *source, BitmapDesc *prepared,
                                    uint8_t *rowBuffer, int32_t rowIndex,
                                    int32_t one, int32_t value16,
                                    int32_t value20, int32_t value24,
                                    void *colours);
// Undoes PrepareRows; its result is not looked at.
typedef int32_t(XBM_CALL *ReleaseRows)(BitmapDesc *source,
                                       BitmapDesc **prepared, int32_t *value16,
                                       uint8_t **rowBuffer, void **colours);

#ifdef __cplusplus
}
#endif

#endif

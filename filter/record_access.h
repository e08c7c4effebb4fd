// The accessors of the host's records: the only code that reads or writes
// a record's bytes, at the positions filter/host_records.h names for this
// build's layout. Fields may be unaligned, so every access is a memcpy.
#ifndef XBM_FILTER_RECORD_ACCESS_H
#define XBM_FILTER_RECORD_ACCESS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "filter/host_records.h"

// XBM_LAYOUT picks the positions from UINTPTR_MAX, so this ties that choice to the real pointer
// width. The pointer field sits at 8 and ends the record: 8 + 4 = 12 with 32-bit pointers, 8 + 8 =
// 16 with 64-bit ones. A mismatch stops the build instead of shifting fields at run time.
static_assert(XBM_INFO_REQUEST_SIZE == XBM_INFO_FILE_INFO + sizeof(void *),
              "the record layout matches this build's pointer size");

namespace host_records {

// The caller names T, and T alone decides how many bytes are read. Neither null nor the record's
// length is checked: the record must hold at least position + sizeof(T) bytes.
template <typename T> inline T get(const void *record, size_t position) {
  T value;
  // The record types are incomplete, so the cast to bytes is what lets position be added.
  // Dereferencing a T pointer here instead would be undefined behaviour at positions such as 1694.
  memcpy(&value, static_cast<const unsigned char *>(record) + position,
         sizeof value);
  return value;
}

// T is deduced from the argument, so the argument's type sets the width written. The generated
// setters fix it through their typed parameter; a direct call with a wider integer would run over
// the next field.
template <typename T> inline void put(void *record, size_t position, T value) {
  // Exactly sizeof value bytes change. On i386 a pointer put at 1694 covers 1694 to 1697 and stops
  // just before the field at 1698.
  memcpy(static_cast<unsigned char *>(record) + position, &value, sizeof value);
}

// Smallest record sizes that hold every listed field.
constexpr size_t kInfoRequestSize = XBM_INFO_REQUEST_SIZE;
// 68 + 4 = 72 bytes in both layouts.
constexpr size_t kFileInfoSize = XBM_FILE_INFO_SIZE;
// 88 + 4 = 92 bytes on i386, 100 + 4 = 104 on x86-64.
constexpr size_t kLoadRequestSize = XBM_LOAD_REQUEST_SIZE;
// 1702 + 4 = 1706 bytes on i386, 1718 + 8 = 1726 on x86-64.
constexpr size_t kSaveRequestSize = XBM_SAVE_REQUEST_SIZE;
// 52 + 4 = 56 bytes in both layouts.
constexpr size_t kBitmapDescSize = XBM_BITMAP_DESC_SIZE;

// A field of `Record` at `position`: `getter` reads it, `setter` writes it.
#define XBM_RECORD_FIELD(Record, Type, getter, setter, position)               \
  inline Type getter(const Record *r) {                                        \
    return get<Type>(r, position);                                             \
  }                                                                            \
  inline void setter(Record *r, Type v) {                                      \
    put(r, position, v);                                                       \
  }

// The type argument must keep the width listed for the position, since it sets how many bytes
// move. Pointer and callback fields copy only the address, so no ownership changes hands.
XBM_RECORD_FIELD(InfoRequest, int32_t, infoFileHandle, setInfoFileHandle,
                 XBM_INFO_FILE_HANDLE)
XBM_RECORD_FIELD(InfoRequest, FileInfo *, infoFileInfo, setInfoFileInfo,
                 XBM_INFO_FILE_INFO)

XBM_RECORD_FIELD(FileInfo, int32_t, fileInfoFormat, setFileInfoFormat,
                 XBM_FILE_INFO_FORMAT)
XBM_RECORD_FIELD(FileInfo, int32_t, fileInfoWidth, setFileInfoWidth,
                 XBM_FILE_INFO_WIDTH)
XBM_RECORD_FIELD(FileInfo, int32_t, fileInfoHeight, setFileInfoHeight,
                 XBM_FILE_INFO_HEIGHT)
XBM_RECORD_FIELD(FileInfo, int32_t, fileInfoBitsPerPixel,
                 setFileInfoBitsPerPixel, XBM_FILE_INFO_BITS_PER_PIXEL)
XBM_RECORD_FIELD(FileInfo, int32_t, fileInfoImageSize, setFileInfoImageSize,
                 XBM_FILE_INFO_IMAGE_SIZE)
XBM_RECORD_FIELD(FileInfo, int32_t, fileInfoField64, setFileInfoField64,
                 XBM_FILE_INFO_FIELD64)
XBM_RECORD_FIELD(FileInfo, int32_t, fileInfoField68, setFileInfoField68,
                 XBM_FILE_INFO_FIELD68)

XBM_RECORD_FIELD(LoadRequest, const char *, loadFileName, setLoadFileName,
                 XBM_LOAD_FILE_NAME)
XBM_RECORD_FIELD(LoadRequest, BitmapDesc *, loadBitmap, setLoadBitmap,
                 XBM_LOAD_BITMAP)
XBM_RECORD_FIELD(LoadRequest, RowCallback, loadRowCallback, setLoadRowCallback,
                 XBM_LOAD_ROW_CALLBACK)
XBM_RECORD_FIELD(LoadRequest, int32_t, loadPassThrough, setLoadPassThrough,
                 XBM_LOAD_PASS_THROUGH)
XBM_RECORD_FIELD(LoadRequest, int32_t, loadUserValue, setLoadUserValue,
                 XBM_LOAD_USER_VALUE)

XBM_RECORD_FIELD(SaveRequest, const char *, saveFileName, setSaveFileName,
                 XBM_SAVE_FILE_NAME)
XBM_RECORD_FIELD(SaveRequest, BitmapDesc *, saveBitmap, setSaveBitmap,
                 XBM_SAVE_BITMAP)
XBM_RECORD_FIELD(SaveRequest, int32_t, saveBitsPerPixel, setSaveBitsPerPixel,
                 XBM_SAVE_BITS_PER_PIXEL)
XBM_RECORD_FIELD(SaveRequest, int32_t, saveValue16, setSaveValue16,
                 XBM_SAVE_VALUE16)
XBM_RECORD_FIELD(SaveRequest, int32_t, saveValue20, setSaveValue20,
                 XBM_SAVE_VALUE20)
XBM_RECORD_FIELD(SaveRequest, int32_t, saveValue24, setSaveValue24,
                 XBM_SAVE_VALUE24)
XBM_RECORD_FIELD(SaveRequest, PrepareRows, savePrepareRows, setSavePrepareRows,
                 XBM_SAVE_PREPARE_ROWS)
XBM_RECORD_FIELD(SaveRequest, ReleaseRows, saveReleaseRows, setSaveReleaseRows,
                 XBM_SAVE_RELEASE_ROWS)
XBM_RECORD_FIELD(SaveRequest, FetchRow, saveFetchRow, setSaveFetchRow,
                 XBM_SAVE_FETCH_ROW)

XBM_RECORD_FIELD(BitmapDesc, int32_t, bitmapWidth, setBitmapWidth,
                 XBM_BITMAP_WIDTH)
XBM_RECORD_FIELD(BitmapDesc, int32_t, bitmapHeight, setBitmapHeight,
                 XBM_BITMAP_HEIGHT)
XBM_RECORD_FIELD(BitmapDesc, int32_t, bitmapField40, setBitmapField40,
                 XBM_BITMAP_FIELD40)
XBM_RECORD_FIELD(BitmapDesc, int32_t, bitmapOrientation, setBitmapOrientation,
                 XBM_BITMAP_ORIENTATION)
XBM_RECORD_FIELD(BitmapDesc, int32_t, bitmapField52, setBitmapField52,
                 XBM_BITMAP_FIELD52)

#undef XBM_RECORD_FIELD

// Colour record (handed back by PrepareRows): the save reads only the
// invert byte.
inline uint8_t coloursInvertByte(const void *colours) {
  // Unsigned matters for the XBM_COLOURS_INVERT_BELOW threshold: 0x80 to 0xFF stay above 0x7F,
  // where a signed byte would turn negative and fall below it.
  return get<uint8_t>(colours, XBM_COLOURS_INVERT_BYTE);
}

// Number of stored rows of a bitmap: its width for orientation codes 5 to 8
// (the image is stored transposed), its height for every other code.
inline int32_t bitmapStoredRows(const BitmapDesc *b) {
  const int32_t code = bitmapOrientation(b);
  // Both ends are inclusive. With width 640 and height 480, code 6 gives 640 and code 1 gives 480;
  // 0 or a negative code also gives the height. The fields are signed and returned as stored, so
  // the count can be zero or negative.
  return (code >= XBM_ORIENTATION_FIRST_TRANSPOSED &&
          code <= XBM_ORIENTATION_LAST_TRANSPOSED)
             ? bitmapWidth(b)
             : bitmapHeight(b);
}

} // namespace host_records

#endif

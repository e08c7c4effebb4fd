// The host's records, as the filter and its hosts read and write them.
//
// The host lays these records out; the filter knows only the fields below,
// by byte position from the record's start. Positions not listed belong to
// the host and are never touched. Fields may be unaligned (SaveRequest packs
// its function pointers at positions that are not multiples of 4), so every
// access is a memcpy. This module is the only place that knows a position.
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
//
// Orientation code 1 means row 0 is the top row; for codes 5 to 8 the
// number of stored rows is the width, for every other code the height.
#ifndef XBM_FILTER_HOST_RECORDS_H
#define XBM_FILTER_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "filter/calling_convention.h"

// The records are opaque: only the accessors below reach their fields.
struct InfoRequest;
struct LoadRequest;
struct SaveRequest;
struct FileInfo;
struct BitmapDesc;

// Format number the information query reports for XBM.
enum { XBM_FORMAT_ID = 110 };

// Row flags given to RowCallback: bits 0 and 1 always, bit 2 on the first
// row, bit 3 on the last.
enum {
  XBM_ROW_FLAGS_ALWAYS = 3,
  XBM_ROW_FLAG_FIRST = 4,
  XBM_ROW_FLAG_LAST = 8
};

extern "C" {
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
}

namespace host_records {

// Position of a field that follows `pointersBefore` pointer fields and sits
// at `position32` in the 32-bit layout.
constexpr size_t at(size_t position32, size_t pointersBefore) {
  return position32 + pointersBefore * (sizeof(void *) - 4);
}

template <typename T> inline T get(const void *record, size_t position) {
  T value;
  memcpy(&value, static_cast<const unsigned char *>(record) + position,
         sizeof value);
  return value;
}

template <typename T>
inline void put(void *record, size_t position, T value) {
  memcpy(static_cast<unsigned char *>(record) + position, &value,
         sizeof value);
}

namespace pos {
constexpr size_t kInfoFileHandle = at(4, 0);
constexpr size_t kInfoFileInfo = at(8, 0);

constexpr size_t kFileInfoFormat = 4;
constexpr size_t kFileInfoWidth = 24;
constexpr size_t kFileInfoHeight = 28;
constexpr size_t kFileInfoBitsPerPixel = 32;
constexpr size_t kFileInfoImageSize = 40;
constexpr size_t kFileInfoField64 = 64;
constexpr size_t kFileInfoField68 = 68;

constexpr size_t kLoadFileName = at(0, 0);
constexpr size_t kLoadBitmap = at(4, 1);
constexpr size_t kLoadRowCallback = at(12, 2);
constexpr size_t kLoadPassThrough = at(16, 3);
constexpr size_t kLoadUserValue = at(88, 3);

constexpr size_t kSaveFileName = at(0, 0);
constexpr size_t kSaveBitmap = at(4, 1);
constexpr size_t kSaveBitsPerPixel = at(8, 2);
constexpr size_t kSaveValue16 = at(16, 2);
constexpr size_t kSaveValue20 = at(20, 2);
constexpr size_t kSaveValue24 = at(24, 2);
constexpr size_t kSavePrepareRows = at(1694, 2);
constexpr size_t kSaveReleaseRows = at(1698, 3);
constexpr size_t kSaveFetchRow = at(1702, 4);

constexpr size_t kBitmapWidth = 12;
constexpr size_t kBitmapHeight = 16;
constexpr size_t kBitmapField40 = 40;
constexpr size_t kBitmapOrientation = 48;
constexpr size_t kBitmapField52 = 52;
} // namespace pos

// Smallest record sizes that hold every listed field.
constexpr size_t kInfoRequestSize = pos::kInfoFileInfo + sizeof(void *);
constexpr size_t kFileInfoSize = 72;
constexpr size_t kLoadRequestSize = pos::kLoadUserValue + 4;
constexpr size_t kSaveRequestSize = pos::kSaveFetchRow + sizeof(void *);
constexpr size_t kBitmapDescSize = 56;

// InfoRequest
inline int32_t infoFileHandle(const InfoRequest *r) {
  return get<int32_t>(r, pos::kInfoFileHandle);
}
inline void setInfoFileHandle(InfoRequest *r, int32_t v) {
  put(r, pos::kInfoFileHandle, v);
}
inline FileInfo *infoFileInfo(const InfoRequest *r) {
  return get<FileInfo *>(r, pos::kInfoFileInfo);
}
inline void setInfoFileInfo(InfoRequest *r, FileInfo *v) {
  put(r, pos::kInfoFileInfo, v);
}

// FileInfo
inline int32_t fileInfoFormat(const FileInfo *f) {
  return get<int32_t>(f, pos::kFileInfoFormat);
}
inline void setFileInfoFormat(FileInfo *f, int32_t v) {
  put(f, pos::kFileInfoFormat, v);
}
inline int32_t fileInfoWidth(const FileInfo *f) {
  return get<int32_t>(f, pos::kFileInfoWidth);
}
inline void setFileInfoWidth(FileInfo *f, int32_t v) {
  put(f, pos::kFileInfoWidth, v);
}
inline int32_t fileInfoHeight(const FileInfo *f) {
  return get<int32_t>(f, pos::kFileInfoHeight);
}
inline void setFileInfoHeight(FileInfo *f, int32_t v) {
  put(f, pos::kFileInfoHeight, v);
}
inline int32_t fileInfoBitsPerPixel(const FileInfo *f) {
  return get<int32_t>(f, pos::kFileInfoBitsPerPixel);
}
inline void setFileInfoBitsPerPixel(FileInfo *f, int32_t v) {
  put(f, pos::kFileInfoBitsPerPixel, v);
}
inline int32_t fileInfoImageSize(const FileInfo *f) {
  return get<int32_t>(f, pos::kFileInfoImageSize);
}
inline void setFileInfoImageSize(FileInfo *f, int32_t v) {
  put(f, pos::kFileInfoImageSize, v);
}
inline int32_t fileInfoField64(const FileInfo *f) {
  return get<int32_t>(f, pos::kFileInfoField64);
}
inline void setFileInfoField64(FileInfo *f, int32_t v) {
  put(f, pos::kFileInfoField64, v);
}
inline int32_t fileInfoField68(const FileInfo *f) {
  return get<int32_t>(f, pos::kFileInfoField68);
}
inline void setFileInfoField68(FileInfo *f, int32_t v) {
  put(f, pos::kFileInfoField68, v);
}

// LoadRequest
inline const char *loadFileName(const LoadRequest *r) {
  return get<const char *>(r, pos::kLoadFileName);
}
inline void setLoadFileName(LoadRequest *r, const char *v) {
  put(r, pos::kLoadFileName, v);
}
inline BitmapDesc *loadBitmap(const LoadRequest *r) {
  return get<BitmapDesc *>(r, pos::kLoadBitmap);
}
inline void setLoadBitmap(LoadRequest *r, BitmapDesc *v) {
  put(r, pos::kLoadBitmap, v);
}
inline RowCallback loadRowCallback(const LoadRequest *r) {
  return get<RowCallback>(r, pos::kLoadRowCallback);
}
inline void setLoadRowCallback(LoadRequest *r, RowCallback v) {
  put(r, pos::kLoadRowCallback, v);
}
inline int32_t loadPassThrough(const LoadRequest *r) {
  return get<int32_t>(r, pos::kLoadPassThrough);
}
inline void setLoadPassThrough(LoadRequest *r, int32_t v) {
  put(r, pos::kLoadPassThrough, v);
}
inline int32_t loadUserValue(const LoadRequest *r) {
  return get<int32_t>(r, pos::kLoadUserValue);
}
inline void setLoadUserValue(LoadRequest *r, int32_t v) {
  put(r, pos::kLoadUserValue, v);
}

// SaveRequest
inline const char *saveFileName(const SaveRequest *r) {
  return get<const char *>(r, pos::kSaveFileName);
}
inline void setSaveFileName(SaveRequest *r, const char *v) {
  put(r, pos::kSaveFileName, v);
}
inline BitmapDesc *saveBitmap(const SaveRequest *r) {
  return get<BitmapDesc *>(r, pos::kSaveBitmap);
}
inline void setSaveBitmap(SaveRequest *r, BitmapDesc *v) {
  put(r, pos::kSaveBitmap, v);
}
inline int32_t saveBitsPerPixel(const SaveRequest *r) {
  return get<int32_t>(r, pos::kSaveBitsPerPixel);
}
inline void setSaveBitsPerPixel(SaveRequest *r, int32_t v) {
  put(r, pos::kSaveBitsPerPixel, v);
}
inline int32_t saveValue16(const SaveRequest *r) {
  return get<int32_t>(r, pos::kSaveValue16);
}
inline void setSaveValue16(SaveRequest *r, int32_t v) {
  put(r, pos::kSaveValue16, v);
}
inline int32_t saveValue20(const SaveRequest *r) {
  return get<int32_t>(r, pos::kSaveValue20);
}
inline void setSaveValue20(SaveRequest *r, int32_t v) {
  put(r, pos::kSaveValue20, v);
}
inline int32_t saveValue24(const SaveRequest *r) {
  return get<int32_t>(r, pos::kSaveValue24);
}
inline void setSaveValue24(SaveRequest *r, int32_t v) {
  put(r, pos::kSaveValue24, v);
}
inline PrepareRows savePrepareRows(const SaveRequest *r) {
  return get<PrepareRows>(r, pos::kSavePrepareRows);
}
inline void setSavePrepareRows(SaveRequest *r, PrepareRows v) {
  put(r, pos::kSavePrepareRows, v);
}
inline ReleaseRows saveReleaseRows(const SaveRequest *r) {
  return get<ReleaseRows>(r, pos::kSaveReleaseRows);
}
inline void setSaveReleaseRows(SaveRequest *r, ReleaseRows v) {
  put(r, pos::kSaveReleaseRows, v);
}
inline FetchRow saveFetchRow(const SaveRequest *r) {
  return get<FetchRow>(r, pos::kSaveFetchRow);
}
inline void setSaveFetchRow(SaveRequest *r, FetchRow v) {
  put(r, pos::kSaveFetchRow, v);
}

// BitmapDesc
inline int32_t bitmapWidth(const BitmapDesc *b) {
  return get<int32_t>(b, pos::kBitmapWidth);
}
inline void setBitmapWidth(BitmapDesc *b, int32_t v) {
  put(b, pos::kBitmapWidth, v);
}
inline int32_t bitmapHeight(const BitmapDesc *b) {
  return get<int32_t>(b, pos::kBitmapHeight);
}
inline void setBitmapHeight(BitmapDesc *b, int32_t v) {
  put(b, pos::kBitmapHeight, v);
}
inline int32_t bitmapField40(const BitmapDesc *b) {
  return get<int32_t>(b, pos::kBitmapField40);
}
inline void setBitmapField40(BitmapDesc *b, int32_t v) {
  put(b, pos::kBitmapField40, v);
}
inline int32_t bitmapOrientation(const BitmapDesc *b) {
  return get<int32_t>(b, pos::kBitmapOrientation);
}
inline void setBitmapOrientation(BitmapDesc *b, int32_t v) {
  put(b, pos::kBitmapOrientation, v);
}
inline int32_t bitmapField52(const BitmapDesc *b) {
  return get<int32_t>(b, pos::kBitmapField52);
}
inline void setBitmapField52(BitmapDesc *b, int32_t v) {
  put(b, pos::kBitmapField52, v);
}

// Colour record (handed back by PrepareRows): the save reads only the byte
// at position 10; below 0x7F every saved byte is inverted.
namespace pos {
constexpr size_t kColoursInvertByte = 10;
} // namespace pos
inline uint8_t coloursInvertByte(const void *colours) {
  return get<uint8_t>(colours, pos::kColoursInvertByte);
}

// Number of stored rows of a bitmap: its width for orientation codes 5 to 8
// (the image is stored transposed), its height for every other code.
inline int32_t bitmapStoredRows(const BitmapDesc *b) {
  const int32_t code = bitmapOrientation(b);
  return (code >= 5 && code <= 8) ? bitmapWidth(b) : bitmapHeight(b);
}

} // namespace host_records

#endif

// Host records as raw bytes, at positions written out here as literal
// numbers, independently of the filter's own record module: a test that
// fills these and calls an exported function checks the binary interface.
#ifndef XBM_TESTS_RAW_RECORDS_H
#define XBM_TESTS_RAW_RECORDS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <initializer_list>

namespace raw {

#if defined(__i386__) || defined(_M_IX86)
// The home platform's layout.
constexpr size_t kInfoHandle = 4, kInfoFileInfo = 8;
constexpr size_t kLoadFileName = 0, kLoadBitmap = 4, kLoadRowCallback = 12,
                 kLoadPassThrough = 16, kLoadUserValue = 88;
constexpr size_t kSaveFileName = 0, kSaveBitmap = 4, kSaveBitsPerPixel = 8,
                 kSaveValue16 = 16, kSaveValue20 = 20, kSaveValue24 = 24,
                 kSavePrepareRows = 1694, kSaveReleaseRows = 1698,
                 kSaveFetchRow = 1702;
#else
// 64-bit layout: pointers are 8 bytes and push later fields along.
constexpr size_t kInfoHandle = 4, kInfoFileInfo = 8;
constexpr size_t kLoadFileName = 0, kLoadBitmap = 8, kLoadRowCallback = 20,
                 kLoadPassThrough = 28, kLoadUserValue = 100;
constexpr size_t kSaveFileName = 0, kSaveBitmap = 8, kSaveBitsPerPixel = 16,
                 kSaveValue16 = 24, kSaveValue20 = 28, kSaveValue24 = 32,
                 kSavePrepareRows = 1702, kSaveReleaseRows = 1710,
                 kSaveFetchRow = 1718;
#endif
constexpr size_t kFileInfoFormat = 4, kFileInfoWidth = 24, kFileInfoHeight = 28,
                 kFileInfoBitsPerPixel = 32, kFileInfoImageSize = 40,
                 kFileInfo64 = 64, kFileInfo68 = 68;
constexpr size_t kBitmapWidth = 12, kBitmapHeight = 16, kBitmap40 = 40,
                 kBitmapOrientation = 48, kBitmap52 = 52;

// A record of N bytes, filled with a marker byte so that any write to a
// position the filter does not own shows.
template <size_t N> struct Record {
  static constexpr unsigned char kMarker = 0x5C;
  alignas(16) unsigned char bytes[N];

  Record() { memset(bytes, kMarker, N); }
  template <typename T> void put(size_t position, T value) {
    memcpy(bytes + position, &value, sizeof value);
  }
  template <typename T> T get(size_t position) const {
    T value;
    memcpy(&value, bytes + position, sizeof value);
    return value;
  }
  // True when every byte outside the listed [position, position + 4) fields
  // still holds the marker.
  bool untouchedExcept(std::initializer_list<size_t> fields) const {
    for (size_t i = 0; i < N; ++i) {
      bool owned = false;
      for (size_t f : fields)
        owned = owned || (i >= f && i < f + 4);
      if (!owned && bytes[i] != kMarker)
        return false;
    }
    return true;
  }
};

using InfoRequestBytes = Record<32>;
using FileInfoBytes = Record<96>;
using LoadRequestBytes = Record<128>;
using SaveRequestBytes = Record<1760>;
using BitmapBytes = Record<96>;

} // namespace raw

#endif

// The binary interface as the installed headers name it, against numbers
// written out here: every position and record size of both layouts, the
// names of this build's layout (against tests/support/raw_records.h), the
// ordinals and the bytes of a row.
#include <gtest/gtest.h>

#include <stdint.h>

#include "filter/exports.h"
#include "filter/host_records.h"
#include "kernel/services.h"
#include "tests/support/raw_records.h"

namespace {

// One row of a table for expectAll. Both numbers are int64_t, so int offsets, size_t sums and
// ordinals share one type and compare without mixing signed and unsigned.
struct Constant {
  const char *name;
  int64_t value;
  int64_t expected;
};
// The # operator takes the argument as spelled, before macro expansion, so a failure prints
// XBM_LOAD_BITMAP and not its number. The second use is the value itself. Because the entry is
// brace-initialised, a size_t sum such as raw::kLoadUserValue + 4 is accepted only as a constant
// expression that fits int64_t; a value known only at run time would be rejected as narrowing.
#define CONSTANT(name, expected)                                               \
  { #name, name, expected }

// Uses EXPECT, not ASSERT, so one run reports all the wrong constants of a table. A failure
// carries the source position of this loop, not of the table entry, which makes the printed name
// the way to find it.
void expectAll(std::initializer_list<Constant> constants) {
  for (const Constant &c : constants)
    EXPECT_EQ(c.value, c.expected) << c.name;
}

// Pointers take 4 bytes here and the records are packed: the save callbacks start at 1694, which
// is no multiple of 4, and follow each other at 1698 and 1702, ending the record at 1706. In the
// load request the gap from 16 to 88 is 72 bytes, the same as the file info size, and the 4-byte
// user value then ends it at 92.
TEST(RecordLayout, I386PositionsAndSizes) {
  expectAll({
      CONSTANT(XBM_I386_INFO_FILE_HANDLE, 4),
      CONSTANT(XBM_I386_INFO_FILE_INFO, 8),
      CONSTANT(XBM_I386_INFO_REQUEST_SIZE, 12),
      CONSTANT(XBM_I386_FILE_INFO_FORMAT, 4),
      CONSTANT(XBM_I386_FILE_INFO_WIDTH, 24),
      CONSTANT(XBM_I386_FILE_INFO_HEIGHT, 28),
      CONSTANT(XBM_I386_FILE_INFO_BITS_PER_PIXEL, 32),
      CONSTANT(XBM_I386_FILE_INFO_IMAGE_SIZE, 40),
      CONSTANT(XBM_I386_FILE_INFO_FIELD64, 64),
      CONSTANT(XBM_I386_FILE_INFO_FIELD68, 68),
      CONSTANT(XBM_I386_FILE_INFO_SIZE, 72),
      CONSTANT(XBM_I386_LOAD_FILE_NAME, 0),
      CONSTANT(XBM_I386_LOAD_BITMAP, 4),
      CONSTANT(XBM_I386_LOAD_ROW_CALLBACK, 12),
      CONSTANT(XBM_I386_LOAD_PASS_THROUGH, 16),
      CONSTANT(XBM_I386_LOAD_USER_VALUE, 88),
      CONSTANT(XBM_I386_LOAD_REQUEST_SIZE, 92),
      CONSTANT(XBM_I386_SAVE_FILE_NAME, 0),
      CONSTANT(XBM_I386_SAVE_BITMAP, 4),
      CONSTANT(XBM_I386_SAVE_BITS_PER_PIXEL, 8),
      CONSTANT(XBM_I386_SAVE_VALUE16, 16),
      CONSTANT(XBM_I386_SAVE_VALUE20, 20),
      CONSTANT(XBM_I386_SAVE_VALUE24, 24),
      CONSTANT(XBM_I386_SAVE_PREPARE_ROWS, 1694),
      CONSTANT(XBM_I386_SAVE_RELEASE_ROWS, 1698),
      CONSTANT(XBM_I386_SAVE_FETCH_ROW, 1702),
      CONSTANT(XBM_I386_SAVE_REQUEST_SIZE, 1706),
      CONSTANT(XBM_I386_BITMAP_WIDTH, 12),
      CONSTANT(XBM_I386_BITMAP_HEIGHT, 16),
      CONSTANT(XBM_I386_BITMAP_FIELD40, 40),
      CONSTANT(XBM_I386_BITMAP_ORIENTATION, 48),
      CONSTANT(XBM_I386_BITMAP_FIELD52, 52),
      CONSTANT(XBM_I386_BITMAP_DESC_SIZE, 56),
      CONSTANT(XBM_I386_COLOURS_INVERT_BYTE, 10),
      CONSTANT(XBM_I386_COLOURS_SIZE, 11),
  });
}

// Pointers take 8 bytes here, still without padding: the row callback lies at 20 and the next
// field at 28. The names VALUE16, VALUE20 and VALUE24 keep their i386 positions, while the fields
// lie 8 bytes later, since the file name and bitmap pointers before them each grew by 4. The save
// callbacks move by the same 8, from 1694 to 1702, and then step by 8 up to the size of 1726. File
// info, bitmap and colours have the same numbers in both layouts.
TEST(RecordLayout, X86_64PositionsAndSizes) {
  expectAll({
      CONSTANT(XBM_X86_64_INFO_FILE_HANDLE, 4),
      CONSTANT(XBM_X86_64_INFO_FILE_INFO, 8),
      CONSTANT(XBM_X86_64_INFO_REQUEST_SIZE, 16),
      CONSTANT(XBM_X86_64_FILE_INFO_FORMAT, 4),
      CONSTANT(XBM_X86_64_FILE_INFO_WIDTH, 24),
      CONSTANT(XBM_X86_64_FILE_INFO_HEIGHT, 28),
      CONSTANT(XBM_X86_64_FILE_INFO_BITS_PER_PIXEL, 32),
      CONSTANT(XBM_X86_64_FILE_INFO_IMAGE_SIZE, 40),
      CONSTANT(XBM_X86_64_FILE_INFO_FIELD64, 64),
      CONSTANT(XBM_X86_64_FILE_INFO_FIELD68, 68),
      CONSTANT(XBM_X86_64_FILE_INFO_SIZE, 72),
      CONSTANT(XBM_X86_64_LOAD_FILE_NAME, 0),
      CONSTANT(XBM_X86_64_LOAD_BITMAP, 8),
      CONSTANT(XBM_X86_64_LOAD_ROW_CALLBACK, 20),
      CONSTANT(XBM_X86_64_LOAD_PASS_THROUGH, 28),
      CONSTANT(XBM_X86_64_LOAD_USER_VALUE, 100),
      CONSTANT(XBM_X86_64_LOAD_REQUEST_SIZE, 104),
      CONSTANT(XBM_X86_64_SAVE_FILE_NAME, 0),
      CONSTANT(XBM_X86_64_SAVE_BITMAP, 8),
      CONSTANT(XBM_X86_64_SAVE_BITS_PER_PIXEL, 16),
      CONSTANT(XBM_X86_64_SAVE_VALUE16, 24),
      CONSTANT(XBM_X86_64_SAVE_VALUE20, 28),
      CONSTANT(XBM_X86_64_SAVE_VALUE24, 32),
      CONSTANT(XBM_X86_64_SAVE_PREPARE_ROWS, 1702),
      CONSTANT(XBM_X86_64_SAVE_RELEASE_ROWS, 1710),
      CONSTANT(XBM_X86_64_SAVE_FETCH_ROW, 1718),
      CONSTANT(XBM_X86_64_SAVE_REQUEST_SIZE, 1726),
      CONSTANT(XBM_X86_64_BITMAP_WIDTH, 12),
      CONSTANT(XBM_X86_64_BITMAP_HEIGHT, 16),
      CONSTANT(XBM_X86_64_BITMAP_FIELD40, 40),
      CONSTANT(XBM_X86_64_BITMAP_ORIENTATION, 48),
      CONSTANT(XBM_X86_64_BITMAP_FIELD52, 52),
      CONSTANT(XBM_X86_64_BITMAP_DESC_SIZE, 56),
      CONSTANT(XBM_X86_64_COLOURS_INVERT_BYTE, 10),
      CONSTANT(XBM_X86_64_COLOURS_SIZE, 11),
  });
}

// The names without a layout are the positions the records of this build
// have, as the tests that call the filter lay them out.
TEST(RecordLayout, ThisBuildHasThePositionsOfItsPointerSize) {
  // Only the layout of the current build is compared here; the two tests above check both layouts
  // in any build. The sizes are computed from the last field, so they follow the pointer size: a
  // save request ends at 1718 + 8 = 1726 with 8-byte pointers and at 1702 + 4 = 1706 with 4-byte
  // ones. A field appended to a record needs its sum here changed too.
  expectAll({
      CONSTANT(XBM_INFO_FILE_HANDLE, raw::kInfoHandle),
      CONSTANT(XBM_INFO_FILE_INFO, raw::kInfoFileInfo),
      CONSTANT(XBM_FILE_INFO_FORMAT, raw::kFileInfoFormat),
      CONSTANT(XBM_FILE_INFO_WIDTH, raw::kFileInfoWidth),
      CONSTANT(XBM_FILE_INFO_HEIGHT, raw::kFileInfoHeight),
      CONSTANT(XBM_FILE_INFO_BITS_PER_PIXEL, raw::kFileInfoBitsPerPixel),
      CONSTANT(XBM_FILE_INFO_IMAGE_SIZE, raw::kFileInfoImageSize),
      CONSTANT(XBM_FILE_INFO_FIELD64, raw::kFileInfo64),
      CONSTANT(XBM_FILE_INFO_FIELD68, raw::kFileInfo68),
      CONSTANT(XBM_LOAD_FILE_NAME, raw::kLoadFileName),
      CONSTANT(XBM_LOAD_BITMAP, raw::kLoadBitmap),
      CONSTANT(XBM_LOAD_ROW_CALLBACK, raw::kLoadRowCallback),
      CONSTANT(XBM_LOAD_PASS_THROUGH, raw::kLoadPassThrough),
      CONSTANT(XBM_LOAD_USER_VALUE, raw::kLoadUserValue),
      CONSTANT(XBM_SAVE_FILE_NAME, raw::kSaveFileName),
      CONSTANT(XBM_SAVE_BITMAP, raw::kSaveBitmap),
      CONSTANT(XBM_SAVE_BITS_PER_PIXEL, raw::kSaveBitsPerPixel),
      CONSTANT(XBM_SAVE_VALUE16, raw::kSaveValue16),
      CONSTANT(XBM_SAVE_VALUE20, raw::kSaveValue20),
      CONSTANT(XBM_SAVE_VALUE24, raw::kSaveValue24),
      CONSTANT(XBM_SAVE_PREPARE_ROWS, raw::kSavePrepareRows),
      CONSTANT(XBM_SAVE_RELEASE_ROWS, raw::kSaveReleaseRows),
      CONSTANT(XBM_SAVE_FETCH_ROW, raw::kSaveFetchRow),
      CONSTANT(XBM_BITMAP_WIDTH, raw::kBitmapWidth),
      CONSTANT(XBM_BITMAP_HEIGHT, raw::kBitmapHeight),
      CONSTANT(XBM_BITMAP_FIELD40, raw::kBitmap40),
      CONSTANT(XBM_BITMAP_ORIENTATION, raw::kBitmapOrientation),
      CONSTANT(XBM_BITMAP_FIELD52, raw::kBitmap52),
      // Each record ends with its last listed field.
      CONSTANT(XBM_INFO_REQUEST_SIZE, raw::kInfoFileInfo + sizeof(void *)),
      CONSTANT(XBM_FILE_INFO_SIZE, raw::kFileInfo68 + 4),
      CONSTANT(XBM_LOAD_REQUEST_SIZE, raw::kLoadUserValue + 4),
      CONSTANT(XBM_SAVE_REQUEST_SIZE, raw::kSaveFetchRow + sizeof(void *)),
      CONSTANT(XBM_BITMAP_DESC_SIZE, raw::kBitmap52 + 4),
  });
}

// A caller that links by ordinal holds only the number, so a renumbered export or import would
// still build and then reach another function or none. That is why the numbers are repeated here
// as literals.
TEST(InterfaceConstants, OrdinalsAndValues) {
  expectAll({
      CONSTANT(XBM_ORDINAL_DLL_MAIN, 1),
      CONSTANT(XBM_ORDINAL_FLT_INFO, 100),
      CONSTANT(XBM_ORDINAL_FLT_LOAD, 101),
      CONSTANT(XBM_ORDINAL_FLT_SAVE, 102),
      CONSTANT(KERNEL_ORDINAL_SET_BITMAP_PALETTE, 126),
      CONSTANT(KERNEL_ORDINAL_FILE_CLOSE, 188),
      CONSTANT(KERNEL_ORDINAL_FILE_OPEN, 189),
      CONSTANT(KERNEL_ORDINAL_FILE_READ, 190),
      CONSTANT(KERNEL_ORDINAL_FILE_SEEK, 191),
      CONSTANT(KERNEL_ORDINAL_FILE_WRITE, 192),
      CONSTANT(KERNEL_ORDINAL_MEM_ALLOC, 282),
      CONSTANT(KERNEL_ORDINAL_MEM_FREE, 283),
      CONSTANT(XBM_FORMAT_ID, 110),
      CONSTANT(XBM_ORIENTATION_TOP_DOWN, 1),
      CONSTANT(XBM_COLOURS_INVERT_BELOW, 0x7F),
  });
}

// (width + 7) / 8 in 64 bits, truncated towards zero: no width overflows,
// and widths below -14 give a count no buffer has.
TEST(RowBytes, EveryWidthHasItsCountWithoutOverflow) {
  // The cases sit on both sides of each step. Width 8 gives 15 / 8 = 1 and 9 gives 16 / 8 = 2; -14
  // gives -7 / 8 = 0 and -15 gives -8 / 8 = -1. INT32_MAX + 7 does not fit 32 bits, but in 64 bits
  // it is 2147483654, and divided by 8 that is 268435456. INT32_MIN gives -2147483641 / 8 =
  // -268435455, where rounding down would give one less.
  const struct {
    int32_t width;
    int64_t bytes;
  } cases[] = {{0, 0},
               {1, 1},
               {8, 1},
               {9, 2},
               {-1, 0},
               {-14, 0},
               {-15, -1},
               {-16, -1},
               {INT32_MAX, 268435456},
               {INT32_MIN, -268435455}};
  for (const auto &c : cases)
    EXPECT_EQ(xbmRowBytes(c.width), c.bytes) << c.width;
}

} // namespace

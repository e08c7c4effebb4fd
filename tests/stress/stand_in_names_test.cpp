// A directory and a missing file as the name, through the POSIX stand-in
// kernel: opening a directory read-only succeeds there and its first read
// fails, so a load gives ERR_FILE_READ (a Windows kernel refuses to open a
// directory: ERR_FILE_OPEN); a missing file fails to open (ERR_FILE_OPEN).
// A query on a directory the host managed to open fails on the read as
// well. Nothing is written to the bitmap or the FileInfo.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "kernel/services.h"
#include "tests/support/raw_records.h"

namespace {

const std::string kScratch = std::string(XBM_TEST_SCRATCH) + "/names";

int32_t XBM_CALL noRow(int32_t, BitmapDesc *, const uint8_t *, int32_t, int32_t,
                       int32_t, int32_t) {
  ADD_FAILURE() << "a row was delivered";
  return RESULT_OK;
}

int32_t load(const std::string &name, raw::BitmapBytes *bitmap) {
  bitmap->put<int32_t>(raw::kBitmapWidth, 16);
  bitmap->put<int32_t>(raw::kBitmapHeight, 2);
  raw::LoadRequestBytes request;
  request.put<const char *>(raw::kLoadFileName, name.c_str());
  request.put<void *>(raw::kLoadBitmap, bitmap->bytes);
  request.put(raw::kLoadRowCallback, &noRow);
  return fltLoad(reinterpret_cast<LoadRequest *>(request.bytes));
}

TEST(StandInNames, ADirectoryFailsOnItsFirstRead) {
  mkdir(kScratch.c_str(), 0755);
  raw::BitmapBytes bitmap;
  EXPECT_EQ(load(kScratch, &bitmap), ERR_FILE_READ);
  EXPECT_TRUE(bitmap.untouchedExcept({raw::kBitmapWidth, raw::kBitmapHeight}));

  const int32_t handle =
      FileOpen(kScratch.c_str(), KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  ASSERT_GE(handle, 0);
  raw::InfoRequestBytes request;
  raw::FileInfoBytes info;
  request.put<int32_t>(raw::kInfoHandle, handle);
  request.put<void *>(raw::kInfoFileInfo, info.bytes);
  EXPECT_EQ(fltInfo(reinterpret_cast<InfoRequest *>(request.bytes)),
            ERR_FILE_READ);
  EXPECT_TRUE(info.untouchedExcept({}));
  FileClose(handle);
}

TEST(StandInNames, AMissingFileDoesNotOpen) {
  raw::BitmapBytes bitmap;
  EXPECT_EQ(load(kScratch + "/no such file.xbm", &bitmap), ERR_FILE_OPEN);
  EXPECT_TRUE(bitmap.untouchedExcept({raw::kBitmapWidth, raw::kBitmapHeight}));
}

} // namespace

// The stand-in kernel DLL as the filter binds it: the services found by
// ordinal, files read and written as raw bytes (no line-end translation, no
// end of file at a Ctrl-Z byte), positions that agree with the byte counts.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "filter/calling_convention.h"
#include "tests/windows/pe_image.h"

namespace {

using FileOpenFn = int32_t(XBM_CALL *)(const char *, int32_t, int32_t);
using FileCloseFn = int32_t(XBM_CALL *)(int32_t);
using FileIoFn = int32_t(XBM_CALL *)(int32_t, void *, uint32_t);
using FileSeekFn = int32_t(XBM_CALL *)(int32_t, int32_t, int32_t);

class StandInKernel : public ::testing::Test {
protected:
  void SetUp() override {
    // Loaded by its full path: a module apart from the test kernel of the
    // same name beside this program.
    module_ = LoadLibraryA((pe::programFolder() + XBM_STAND_IN_KERNEL).c_str());
    ASSERT_NE(module_, nullptr) << "LoadLibrary failed: " << GetLastError();
    ASSERT_NE(module_, GetModuleHandleA("corvane_kernel.dll"))
        << "the test kernel was loaded instead";
    open_ = reinterpret_cast<FileOpenFn>(service(189));
    close_ = reinterpret_cast<FileCloseFn>(service(188));
    read_ = reinterpret_cast<FileIoFn>(service(190));
    seek_ = reinterpret_cast<FileSeekFn>(service(191));
    write_ = reinterpret_cast<FileIoFn>(service(192));
    ASSERT_TRUE(open_ && close_ && read_ && seek_ && write_);
    path_ = pe::programFolder() + "stand_in_kernel_test.tmp";
    remove(path_.c_str());
  }
  void TearDown() override {
    remove(path_.c_str());
    if (module_ != nullptr) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
  }

  void *service(WORD ordinal) const {
    return reinterpret_cast<void *>(
        GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)));
  }

  HMODULE module_ = nullptr;
  FileOpenFn open_ = nullptr;
  FileCloseFn close_ = nullptr;
  FileIoFn read_ = nullptr, write_ = nullptr;
  FileSeekFn seek_ = nullptr;
  std::string path_;
};

TEST_F(StandInKernel, FilesAreRawBytesAndPositionsAgreeWithCounts) {
  // CR LF pairs, a lone LF and a Ctrl-Z: the bytes text mode would change.
  const char bytes[] = "a\r\nb\n\x1a"
                       "c\r\n";
  const uint32_t size = sizeof bytes - 1;

  // Save's flags and mode: read and write, create when missing.
  int32_t h = open_(path_.c_str(), 0x0102, 0x0080);
  ASSERT_GE(h, 0);
  EXPECT_EQ(write_(h, const_cast<char *>(bytes), size), int32_t(size));
  EXPECT_EQ(seek_(h, 0, 1), int32_t(size));
  EXPECT_EQ(close_(h), 0);

  FILE *f = fopen(path_.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char onDisk[32] = {};
  EXPECT_EQ(fread(onDisk, 1, sizeof onDisk, f), size_t(size));
  fclose(f);
  EXPECT_EQ(std::string(onDisk, size), std::string(bytes, size));

  // Load's flags and mode: read-only.
  h = open_(path_.c_str(), 0x0000, 0x0100);
  ASSERT_GE(h, 0);
  EXPECT_EQ(seek_(h, 6, 0), 6);
  char back[32] = {};
  EXPECT_EQ(read_(h, back, sizeof back), int32_t(size - 6));
  EXPECT_EQ(std::string(back, size - 6), std::string(bytes + 6, size - 6));
  EXPECT_EQ(seek_(h, 0, 1), int32_t(size));
  EXPECT_EQ(read_(h, back, sizeof back), 0) << "not at the end of the file";
  EXPECT_EQ(seek_(h, 0, 0), 0);
  EXPECT_EQ(read_(h, back, 3), 3);
  EXPECT_EQ(std::string(back, 3), "a\r\n");
  EXPECT_LT(write_(h, const_cast<char *>("x"), 1), 1)
      << "a read-only file took a write";
  EXPECT_EQ(close_(h), 0);
}

TEST_F(StandInKernel, FailuresAreReportedAsSuch) {
  EXPECT_EQ(open_((path_ + ".missing").c_str(), 0x0000, 0x0100), -1);
  EXPECT_EQ(open_(nullptr, 0x0000, 0x0100), -1);
  const int32_t h = open_(path_.c_str(), 0x0102, 0x0080);
  ASSERT_GE(h, 0);
  EXPECT_LT(seek_(h, -1, 0), 0) << "seek before the start";
  EXPECT_LT(seek_(h, 0, 7), 0) << "unknown origin";
  EXPECT_EQ(close_(h), 0);
  EXPECT_EQ(close_(h), -1) << "closed twice";
}

} // namespace

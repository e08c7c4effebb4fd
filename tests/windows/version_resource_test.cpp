// The version resource of both DLLs: the project's version as Windows gives
// it to GetFileVersionInfo (the numbers and the strings shown in the file's
// properties).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/version.h"
#include "tests/windows/pe_image.h"

namespace {

// What versionOf could read from one file. When found is false the other fields keep their zero or
// empty defaults and mean nothing.
struct Version {
  bool found = false;
  DWORD fileMS = 0, fileLS = 0, productMS = 0, fileType = 0;
  std::string fileVersion, originalName;
};

// Copies the file's whole version resource into a local buffer and queries that. The pointers
// VerQueryValueA returns point into the buffer, so each value is copied out before it goes away.
Version versionOf(const std::string &path) {
  Version version;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0)
    return version;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data()))
    return version;
  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT length = 0;
  // The block must be at least as long as the structure before its fields are read.
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void **>(&fixed),
                      &length) ||
      length < sizeof *fixed)
    return version;
  version.found = true;
  version.fileMS = fixed->dwFileVersionMS;
  version.fileLS = fixed->dwFileVersionLS;
  version.productMS = fixed->dwProductVersionMS;
  version.fileType = fixed->dwFileType;
  char *text = nullptr;
  // A missing string leaves its field empty while found stays true, so the test reports it as a
  // mismatch.
  if (VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                     reinterpret_cast<void **>(&text), &length))
    version.fileVersion = text;
  if (VerQueryValueA(data.data(),
                     "\\StringFileInfo\\040904B0\\OriginalFilename",
                     reinterpret_cast<void **>(&text), &length))
    version.originalName = text;
  return version;
}

TEST(VersionResource, BothDllsCarryTheProjectsVersion) {
  const struct {
    // The path finds the file; the name is what its resource must state, whatever the file is
    // called on disk.
    std::string path, name;
  } dlls[] = {
      {pe::programFolder() + "xbmfilter.dll", "xbmfilter.dll"},
      {pe::programFolder() + XBM_STAND_IN_KERNEL, "corvane_kernel.dll"},
  };
  for (const auto &dll : dlls) {
    SCOPED_TRACE(dll.path);
    const Version version = versionOf(dll.path);
    ASSERT_TRUE(version.found) << "no version resource";
    // Major sits in the high 16 bits, minor in the low: 1.2 would give 0x00010002.
    EXPECT_EQ(version.fileMS,
              static_cast<DWORD>(XBM_FILTER_VERSION_MAJOR << 16 |
                                 XBM_FILTER_VERSION_MINOR));
    // The low 16 bits, the fourth version part, must be zero.
    EXPECT_EQ(version.fileLS,
              static_cast<DWORD>(XBM_FILTER_VERSION_PATCH << 16));
    EXPECT_EQ(version.productMS, version.fileMS);
    EXPECT_EQ(version.fileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(version.fileVersion, XBM_FILTER_VERSION_STRING);
    EXPECT_EQ(version.originalName, dll.name);
  }
}

} // namespace

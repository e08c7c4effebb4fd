// The export and import tables of the built DLLs, read from the files: the
// filter exports exactly DllMain, fltInfo, fltLoad and fltSave at their
// ordinals under bare names, and binds the kernel by ordinal only; both
// kernels export the eight services at the kernel's ordinals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "tests/windows/pe_image.h"

namespace {

// The kernel services' ordinals.
const std::set<uint32_t> kServiceOrdinals = {126, 188, 189, 190,
                                             191, 192, 282, 283};

std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

pe::Image readBesideProgram(const char *relativePath) {
  pe::Image image = pe::read(pe::programFolder() + relativePath);
  EXPECT_EQ(image.error, "");
  EXPECT_EQ(image.machine, 0x14c) << "not an i386 image";
  return image;
}

TEST(FilterExportTable, HoldsExactlyTheFourEntryPointsAtTheirOrdinals) {
  const pe::Image image = readBesideProgram("xbmfilter.dll");
  std::map<uint32_t, std::string> exported;
  for (const pe::Export &e : image.exports) {
    EXPECT_FALSE(e.forwarded) << "ordinal " << e.ordinal;
    EXPECT_TRUE(exported.emplace(e.ordinal, e.name).second);
  }
  const std::map<uint32_t, std::string> expected = {
      {1, "DllMain"}, {100, "fltInfo"}, {101, "fltLoad"}, {102, "fltSave"}};
  EXPECT_EQ(exported, expected);
}

TEST(FilterImportTable, BindsTheKernelByOrdinalAndNeedsOnlyWindowsDlls) {
  const pe::Image image = readBesideProgram("xbmfilter.dll");
  const std::set<std::string> allowed = {"corvane_kernel.dll", "kernel32.dll",
                                         "msvcrt.dll"};
  std::set<uint32_t> kernelOrdinals;
  for (const pe::Import &im : image.imports) {
    const std::string module = lower(im.module);
    EXPECT_EQ(allowed.count(module), 1u) << "depends on " << im.module;
    if (module != "corvane_kernel.dll")
      continue;
    EXPECT_TRUE(im.byOrdinal) << "kernel service bound by name: " << im.name;
    EXPECT_EQ(kServiceOrdinals.count(im.ordinal), 1u)
        << "kernel ordinal " << im.ordinal << " is no service";
    kernelOrdinals.insert(im.ordinal);
  }
  // The file and memory services every operation needs are bound.
  EXPECT_FALSE(kernelOrdinals.empty()) << "the kernel is not imported";
  for (uint32_t needed : {188u, 189u, 190u, 191u, 282u, 283u})
    EXPECT_EQ(kernelOrdinals.count(needed), 1u) << "ordinal " << needed;
}

// Both kernels: every service at its ordinal, none of them under a name.
// With `nothingElse`, the only other export is the tool's hook for files
// it opened itself (served_files.h), by name.
void expectServicesByOrdinalOnly(const pe::Image &image, bool nothingElse) {
  std::set<uint32_t> services;
  for (const pe::Export &e : image.exports) {
    if (kServiceOrdinals.count(e.ordinal) != 0) {
      EXPECT_EQ(e.name, "") << "service at " << e.ordinal << " has a name";
      services.insert(e.ordinal);
    } else {
      const bool hook =
          e.name == "corvaneServeFile@8" || e.name == "corvaneServeFile";
      EXPECT_FALSE(nothingElse && !hook)
          << "unexpected export " << e.ordinal << " " << e.name;
      EXPECT_NE(e.name, "") << "unnamed export " << e.ordinal;
    }
  }
  EXPECT_EQ(services, kServiceOrdinals);
}

TEST(KernelExportTable, StandInExportsTheEightServicesByOrdinalAndItsHook) {
  expectServicesByOrdinalOnly(readBesideProgram(XBM_STAND_IN_KERNEL), true);
}

TEST(KernelExportTable, TestKernelServesTheSameOrdinals) {
  expectServicesByOrdinalOnly(readBesideProgram("corvane_kernel.dll"), false);
}

} // namespace

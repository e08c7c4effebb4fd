// The filter as a host on Windows binds it: LoadLibrary, then GetProcAddress
// by ordinal. Every entry point removes its own arguments (stdcall), each
// ordinal reaches the operation it stands for, and DllMain acknowledges
// every notification.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "tests/support/raw_records.h"
#include "tests/windows/pe_image.h"

namespace {

enum : WORD {
  kDllMain = 1,
  kFltInfo = 100,
  kFltLoad = 101,
  kFltSave = 102,
};

// What a call through a raw entry point did: its result, and how far the
// stack pointer moved across the call (0 when the callee removed its
// arguments, minus the arguments' size when it left them to the caller).
struct Outcome {
  int32_t result;
  int32_t stackMoved;
};

// Calls `fn` with `count` 32-bit arguments without assuming its calling
// convention: the arguments are pushed by hand, the stack pointer compared
// after the call and then restored, whatever the callee did.
Outcome callMeasured(const void *fn, const uint32_t *args, uint32_t count) {
  int32_t result, moved;
  asm volatile("movl %%esp, %%esi\n\t"
               "movl %[count], %%ecx\n\t"
               "1:\n\t"
               "testl %%ecx, %%ecx\n\t"
               "jz 2f\n\t"
               "pushl -4(%[args],%%ecx,4)\n\t"
               "decl %%ecx\n\t"
               "jmp 1b\n\t"
               "2:\n\t"
               "call *%[fn]\n\t"
               "movl %%esp, %%edx\n\t"
               "subl %%esi, %%edx\n\t"
               "movl %%esi, %%esp\n\t"
               : "=a"(result), "=d"(moved)
               : [fn] "b"(fn), [args] "D"(args), [count] "r"(count)
               : "esi", "ecx", "memory", "cc");
  return Outcome{result, moved};
}

Outcome callMeasured(const void *fn, const void *request) {
  const uint32_t arg =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(request));
  return callMeasured(fn, &arg, 1);
}

int32_t __attribute__((cdecl)) cdeclTwice(int32_t v) {
  return 2 * v;
}
int32_t __attribute__((stdcall)) stdcallTwice(int32_t v) {
  return 2 * v;
}

// The measurement itself tells the two conventions apart.
TEST(CallMeasured, SeesWhoRemovesTheArguments) {
  const uint32_t arg = 21;
  const Outcome callerCleans =
      callMeasured(reinterpret_cast<const void *>(&cdeclTwice), &arg, 1);
  EXPECT_EQ(callerCleans.result, 42);
  EXPECT_EQ(callerCleans.stackMoved, -4);
  const Outcome calleeCleans =
      callMeasured(reinterpret_cast<const void *>(&stdcallTwice), &arg, 1);
  EXPECT_EQ(calleeCleans.result, 42);
  EXPECT_EQ(calleeCleans.stackMoved, 0);
}

// The filter loaded from beside the test program, as a host loads it; the
// kernel it binds is the test kernel, which sits there too.
class LoadedFilter : public KernelTest {
protected:
  void SetUp() override {
    KernelTest::SetUp();
    module_ = LoadLibraryA((pe::programFolder() + "xbmfilter.dll").c_str());
    ASSERT_NE(module_, nullptr) << "LoadLibrary failed: " << GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
    KernelTest::TearDown();
  }

  const void *byOrdinal(WORD ordinal) const {
    return reinterpret_cast<const void *>(
        GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)));
  }
  const void *byName(const char *name) const {
    return reinterpret_cast<const void *>(GetProcAddress(module_, name));
  }

  HMODULE module_ = nullptr;
};

TEST_F(LoadedFilter, OrdinalsAndBareNamesResolveToTheSameEntryPoints) {
  const struct {
    WORD ordinal;
    const char *name;
  } entries[] = {{kDllMain, "DllMain"},
                 {kFltInfo, "fltInfo"},
                 {kFltLoad, "fltLoad"},
                 {kFltSave, "fltSave"}};
  for (const auto &e : entries) {
    SCOPED_TRACE(e.name);
    ASSERT_NE(byOrdinal(e.ordinal), nullptr);
    EXPECT_EQ(byOrdinal(e.ordinal), byName(e.name));
  }
  EXPECT_NE(byOrdinal(kFltInfo), byOrdinal(kFltLoad));
  EXPECT_NE(byOrdinal(kFltLoad), byOrdinal(kFltSave));
}

TEST_F(LoadedFilter, NothingElseResolves) {
  for (WORD ordinal = 2; ordinal <= 99; ++ordinal)
    EXPECT_EQ(byOrdinal(ordinal), nullptr) << "ordinal " << ordinal;
  for (WORD ordinal : {0, 103, 126, 188, 189, 282, 1000})
    EXPECT_EQ(byOrdinal(ordinal), nullptr) << "ordinal " << ordinal;
  // No decorated or case-folded aliases.
  for (const char *name : {"_fltInfo@4", "fltInfo@4", "_fltInfo", "FLTINFO",
                           "fltLoad@4", "fltSave@4", "DllMain@12",
                           "_DllMain@12", "DllMainCRTStartup", "xbmInfo"})
    EXPECT_EQ(byName(name), nullptr) << name;
}

TEST_F(LoadedFilter, OperationsRemoveTheirArgumentAndRejectANullRequest) {
  for (WORD ordinal : {kFltInfo, kFltLoad, kFltSave}) {
    SCOPED_TRACE(ordinal);
    const Outcome o = callMeasured(byOrdinal(ordinal), nullptr);
    EXPECT_EQ(o.result, ERR_NULL_REQUEST);
    EXPECT_EQ(o.stackMoved, 0) << "the caller was left the argument";
  }
  EXPECT_EQ(tkLogCount(), 0u);
}

// Each ordinal reaches its own operation: the information query reads the
// host's open file, the load opens the named file read-only, the save checks
// the bit depth first.
TEST_F(LoadedFilter, EachOrdinalReachesItsOwnOperation) {
  putFile("icon.xbm", "#define icon_width 8\n#define icon_height 1\n"
                      "static unsigned char icon_bits[] = { 0x01 };\n");

  const int32_t handle = tkHostOpen("icon.xbm");
  raw::InfoRequestBytes info;
  raw::FileInfoBytes fileInfo;
  info.put<int32_t>(raw::kInfoHandle, handle);
  info.put<void *>(raw::kInfoFileInfo, &fileInfo);
  const Outcome infoOutcome = callMeasured(byOrdinal(kFltInfo), &info);
  tkHostClose(handle);
  EXPECT_EQ(infoOutcome.stackMoved, 0);
  EXPECT_NE(infoOutcome.result, ERR_NULL_REQUEST);
  bool readHostFile = false;
  for (const TkCall &c : calls())
    readHostFile = readHostFile || (c.service == TK_FILE_READ && c.a == handle);
  EXPECT_TRUE(readHostFile) << "ordinal 100 did not read the host's file";

  tkClearLog();
  const char missing[] = "missing.xbm";
  raw::LoadRequestBytes load;
  raw::BitmapBytes bitmap;
  load.put<const char *>(raw::kLoadFileName, missing);
  load.put<void *>(raw::kLoadBitmap, &bitmap);
  const Outcome loadOutcome = callMeasured(byOrdinal(kFltLoad), &load);
  EXPECT_EQ(loadOutcome.stackMoved, 0);
  EXPECT_EQ(loadOutcome.result, ERR_FILE_OPEN);
  ASSERT_GE(tkLogCount(), 1u);
  bool openedReadOnly = false;
  for (const TkCall &c : calls())
    openedReadOnly =
        openedReadOnly || (c.service == TK_FILE_OPEN &&
                           c.a == reinterpret_cast<intptr_t>(missing) &&
                           c.b == 0x0000 && c.c == 0x0100);
  EXPECT_TRUE(openedReadOnly) << "ordinal 101 did not open for reading";

  tkClearLog();
  raw::SaveRequestBytes save;
  save.put<const char *>(raw::kSaveFileName, "out.xbm");
  save.put<void *>(raw::kSaveBitmap, &bitmap);
  save.put<int32_t>(raw::kSaveBitsPerPixel, 8);
  const Outcome saveOutcome = callMeasured(byOrdinal(kFltSave), &save);
  EXPECT_EQ(saveOutcome.stackMoved, 0);
  EXPECT_EQ(saveOutcome.result, ERR_BITS_PER_PIXEL);
  EXPECT_EQ(tkCallCount(TK_FILE_OPEN), 0u);
  EXPECT_FALSE(tkHasFile("out.xbm"));
}

TEST_F(LoadedFilter, DllMainAcknowledgesEveryNotification) {
  const void *dllMain = byOrdinal(kDllMain);
  ASSERT_NE(dllMain, nullptr);
  const uint32_t module =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module_));
  for (uint32_t reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH,
                          DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
    for (uint32_t reserved : {0u, 1u}) {
      SCOPED_TRACE(reason);
      const uint32_t args[3] = {module, reason, reserved};
      const Outcome o = callMeasured(dllMain, args, 3);
      EXPECT_EQ(o.result, TRUE);
      EXPECT_EQ(o.stackMoved, 0) << "the caller was left the arguments";
    }
  }
  EXPECT_EQ(tkLogCount(), 0u) << "DllMain called the kernel";
}

// The loader's own notifications: threads started and ended while the filter
// is loaded, and the filter unloaded and loaded again, leave it working.
TEST_F(LoadedFilter, ThreadsAndReloadingLeaveTheFilterWorking) {
  int32_t fromThread = 0;
  std::thread worker(
      [&] { fromThread = callMeasured(byOrdinal(kFltInfo), nullptr).result; });
  worker.join();
  EXPECT_EQ(fromThread, ERR_NULL_REQUEST);

  ASSERT_TRUE(FreeLibrary(module_));
  module_ = LoadLibraryA((pe::programFolder() + "xbmfilter.dll").c_str());
  ASSERT_NE(module_, nullptr);
  EXPECT_EQ(callMeasured(byOrdinal(kFltSave), nullptr).result,
            ERR_NULL_REQUEST);
}

} // namespace

// A kernel for the tests: the eight services over an in-memory file system,
// with a log of every call, poisoned allocations, counts of live
// allocations and open handles, and failure injection.
//
// It is built as a library of the kernel's own name, so a filter that
// imports the services binds to it when a test program links it.
#ifndef XBM_TESTS_TEST_KERNEL_H
#define XBM_TESTS_TEST_KERNEL_H

#include <stddef.h>
#include <stdint.h>

#include "kernel/services.h"

#if defined(_WIN32) && defined(TEST_KERNEL_BUILD)
#define TK_API __declspec(dllexport)
#elif defined(_WIN32)
#define TK_API __declspec(dllimport)
#else
#define TK_API __attribute__((visibility("default")))
#endif

enum TkService {
  TK_FILE_OPEN,
  TK_FILE_CLOSE,
  TK_FILE_READ,
  TK_FILE_WRITE,
  TK_FILE_SEEK,
  TK_MEM_ALLOC,
  TK_MEM_FREE,
  TK_SET_BITMAP_PALETTE,
  TK_SERVICE_COUNT
};

// Byte every new allocation is filled with, so that reliance on cleared
// memory shows.
enum { TK_POISON = 0xA5 };

struct TkCall {
  int32_t service; // TkService
  int64_t a, b, c; // arguments (pointers as integers, 0 for unused)
  int64_t result;  // result (pointers as integers; 0 for MemFree)
};

extern "C" {
// Forget every file, handle, allocation record, log entry and failure plan.
TK_API void tkReset(void);

// Files: the in-memory file system, by exact name.
TK_API void tkPutFile(const char *name, const void *data, size_t size);
TK_API int tkHasFile(const char *name);
TK_API size_t tkFileSize(const char *name);
// Copies up to `capacity` bytes of the file; returns its size.
TK_API size_t tkGetFile(const char *name, void *out, size_t capacity);
TK_API void tkRemoveFile(const char *name);
// Opens a file as the host would, without logging or failure injection.
TK_API int32_t tkHostOpen(const char *name);
TK_API void tkHostClose(int32_t handle);
// Current position of an open handle, or -1.
TK_API int64_t tkPosition(int32_t handle);

// Log of service calls since the last reset or tkClearLog.
TK_API size_t tkLogCount(void);
TK_API TkCall tkLogAt(size_t index);
TK_API void tkClearLog(void);
// Calls made to one service since the last reset or tkClearLog.
TK_API size_t tkCallCount(int32_t service);

// Live state.
TK_API size_t tkLiveAllocations(void);
TK_API size_t tkOpenHandles(void); // excludes handles opened by tkHostOpen

// Failure injection: the `nth` call (1-based, counted from the last reset)
// of `service` fails; with `persistent` every later call fails too.
// Failures: FileOpen -1, FileRead -1, FileWrite -1, FileSeek -1,
// FileClose -1 (the handle is still closed), MemAlloc null,
// SetBitmapPalette -1. MemFree cannot fail.
TK_API void tkFailCall(int32_t service, size_t nth, int persistent);
// What a FileSeek the failure plan picks returns (-1 until set): a kernel
// that lands, or says it stands, somewhere else than it does. The position
// does not change.
TK_API void tkSetSeekFailure(int32_t result);
// Reads return at most this many bytes per call (0: no limit).
TK_API void tkSetReadLimit(uint32_t maxBytes);
// Writes store at most this many bytes per call and report that count
// (0: no limit).
TK_API void tkSetWriteLimit(uint32_t maxBytes);

// Palette last set through SetBitmapPalette for a bitmap: copies up to
// `capacity` bytes of its colours, returns the colour count, or -1 when none
// was set.
TK_API int32_t tkPaletteOf(const void *bitmap, void *out, size_t capacity);
}

#endif

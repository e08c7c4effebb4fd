// The eight services of the host's kernel library that the filter uses.
//
// The filter does no file input/output and no memory management of its own:
// every such call goes through this interface, which the host's kernel
// library supplies (on Windows bound by ordinal, given in brackets).
//
//   FileOpen (189)          handle, or -1 on failure
//   FileClose (188)         0, or negative when the file could not be
//                           flushed and closed (loads ignore it)
//   FileRead (190)          bytes read; 0 at end of file; -1 on error
//   FileWrite (192)         bytes written
//   FileSeek (191)          new position from the start, negative on failure
//   MemAlloc (282)          pointer, or null; memory is not cleared
//   MemFree (283)
//   SetBitmapPalette (126)  colours are 4-byte entries (3 colour bytes and
//                           a reserved one); result not relied on
//
// Handles and positions are 32-bit signed integers. Files are raw bytes: no
// line-end translation, so file positions and character counts agree.
// C99 and C++.
#ifndef XBM_KERNEL_SERVICES_H
#define XBM_KERNEL_SERVICES_H

#include <stdint.h>

#include "../filter/calling_convention.h"

#if defined(_WIN32) && defined(CORVANE_KERNEL_BUILD)
#define CORVANE_KERNEL_API __declspec(dllexport)
#elif defined(CORVANE_KERNEL_BUILD)
#define CORVANE_KERNEL_API __attribute__((visibility("default")))
#else
#define CORVANE_KERNEL_API
#endif

// Ordinals of the services in the kernel's Windows DLL (corvane_kernel.dll),
// by which the filter imports them.
enum {
  KERNEL_ORDINAL_SET_BITMAP_PALETTE = 126,
  KERNEL_ORDINAL_FILE_CLOSE = 188,
  KERNEL_ORDINAL_FILE_OPEN = 189,
  KERNEL_ORDINAL_FILE_READ = 190,
  KERNEL_ORDINAL_FILE_SEEK = 191,
  KERNEL_ORDINAL_FILE_WRITE = 192,
  KERNEL_ORDINAL_MEM_ALLOC = 282,
  KERNEL_ORDINAL_MEM_FREE = 283
};

// FileOpen flags: the C run-time's open flags. Text/binary bits are ignored;
// bytes are always raw.
enum {
  KERNEL_OPEN_READ_ONLY = 0x0000,
  KERNEL_OPEN_WRITE_ONLY = 0x0001,
  KERNEL_OPEN_READ_WRITE = 0x0002,
  KERNEL_OPEN_APPEND = 0x0008,
  KERNEL_OPEN_CREATE = 0x0100,
  KERNEL_OPEN_TRUNCATE = 0x0200,
  KERNEL_OPEN_EXCLUSIVE = 0x0400
};

// FileOpen mode: permission of a newly created file.
enum { KERNEL_MODE_READ = 0x0100, KERNEL_MODE_WRITE = 0x0080 };

// FileSeek origins.
enum { KERNEL_SEEK_SET = 0, KERNEL_SEEK_CUR = 1 };

#define KERNEL_INVALID_HANDLE (-1)

#ifdef __cplusplus
extern "C" {
#endif

CORVANE_KERNEL_API int32_t XBM_CALL FileOpen(const char *name, int32_t flags,
                                             int32_t mode);
CORVANE_KERNEL_API int32_t XBM_CALL FileClose(int32_t handle);
CORVANE_KERNEL_API int32_t XBM_CALL FileRead(int32_t handle, void *buffer,
                                             uint32_t count);
CORVANE_KERNEL_API int32_t XBM_CALL FileWrite(int32_t handle,
                                              const void *buffer,
                                              uint32_t count);
CORVANE_KERNEL_API int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset,
                                             int32_t origin);
CORVANE_KERNEL_API void *XBM_CALL MemAlloc(uint32_t size);
CORVANE_KERNEL_API void XBM_CALL MemFree(void *pointer);
CORVANE_KERNEL_API int32_t XBM_CALL SetBitmapPalette(void *bitmap,
                                                     const void *colours,
                                                     int32_t count);

#ifdef __cplusplus
}
#endif

#endif

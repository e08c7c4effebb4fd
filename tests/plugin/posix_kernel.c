/* The eight services as a host on Linux defines them, over open(2) and
 * malloc: the open flags mapped to the system's (create and truncate as the
 * filter asks). Built with PLUGIN_HOST_WITHOUT_PALETTE, SetBitmapPalette is
 * missing: a kernel that forgot one service. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "kernel/services.h"
#include "tests/plugin/posix_kernel.h"

unsigned long posixKernelAllocations;

int32_t XBM_CALL FileOpen(const char *name, int32_t flags, int32_t mode) {
  int how = (flags & KERNEL_OPEN_READ_WRITE) ? O_RDWR : O_RDONLY;
  if (flags & KERNEL_OPEN_CREATE)
    how |= O_CREAT;
  if (flags & KERNEL_OPEN_TRUNCATE)
    how |= O_TRUNC;
  return open(name, how, (mode & KERNEL_MODE_WRITE) ? 0644 : 0444);
}

int32_t XBM_CALL FileClose(int32_t handle) {
  return close(handle);
}

int32_t XBM_CALL FileRead(int32_t handle, void *buffer, uint32_t count) {
  return (int32_t)read(handle, buffer, count);
}

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer, uint32_t count) {
  return (int32_t)write(handle, buffer, count);
}

int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin) {
  return (int32_t)lseek(handle, offset,
                        origin == KERNEL_SEEK_CUR ? SEEK_CUR : SEEK_SET);
}

void *XBM_CALL MemAlloc(uint32_t size) {
  ++posixKernelAllocations;
  return malloc(size);
}

void XBM_CALL MemFree(void *pointer) {
  free(pointer);
}

#ifndef PLUGIN_HOST_WITHOUT_PALETTE
int32_t XBM_CALL SetBitmapPalette(void *bitmap, const void *colours,
                                  int32_t count) {
  (void)bitmap;
  (void)colours;
  return count;
}
#endif

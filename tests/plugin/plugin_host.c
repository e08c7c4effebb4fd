/* A host that loads the filter as a plug-in (dlopen) and is its own kernel:
 * the services are defined here, over C stdio, and reach the filter only if
 * the program exports them (linked with -rdynamic).
 *
 *   plugin_host FILTER FILE.xbm
 *
 * Prints "load: " and the loader's message and exits 3 when the filter does
 * not load; otherwise asks fltInfo about FILE and prints its size and how
 * many blocks the filter took from this program's MemAlloc.
 *
 * Built with PLUGIN_HOST_WITHOUT_PALETTE, the program lacks SetBitmapPalette,
 * which the filter needs: a kernel missing a service. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "kernel/services.h"

enum { MAX_FILES = 8 };
static FILE *files[MAX_FILES];
static unsigned long allocations;

int32_t XBM_CALL FileOpen(const char *name, int32_t flags, int32_t mode) {
  int32_t handle;
  (void)mode;
  for (handle = 0; handle < MAX_FILES; ++handle)
    if (files[handle] == NULL) {
      files[handle] =
          fopen(name, (flags & KERNEL_OPEN_READ_WRITE) ? "r+b" : "rb");
      return files[handle] != NULL ? handle : KERNEL_INVALID_HANDLE;
    }
  return KERNEL_INVALID_HANDLE;
}

int32_t XBM_CALL FileClose(int32_t handle) {
  int closed = fclose(files[handle]);
  files[handle] = NULL;
  return closed == 0 ? 0 : -1;
}

int32_t XBM_CALL FileRead(int32_t handle, void *buffer, uint32_t count) {
  size_t got = fread(buffer, 1, count, files[handle]);
  return got == 0 && ferror(files[handle]) ? -1 : (int32_t)got;
}

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer, uint32_t count) {
  return (int32_t)fwrite(buffer, 1, count, files[handle]);
}

int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin) {
  if (fseek(files[handle], offset,
            origin == KERNEL_SEEK_CUR ? SEEK_CUR : SEEK_SET) != 0)
    return -1;
  return (int32_t)ftell(files[handle]);
}

void *XBM_CALL MemAlloc(uint32_t size) {
  ++allocations;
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

typedef int32_t(XBM_CALL *InfoEntry)(InfoRequest *);

int main(int argc, char **argv) {
  unsigned char request[XBM_INFO_REQUEST_SIZE] = {0};
  unsigned char info[XBM_FILE_INFO_SIZE] = {0};
  void *filter, *entry;
  InfoEntry fltInfoEntry;
  int32_t handle, result, width, height;
  unsigned char *infoPointer = info;

  if (argc != 3) {
    fprintf(stderr, "usage: plugin_host FILTER FILE.xbm\n");
    return 2;
  }
  filter = dlopen(argv[1], RTLD_LAZY | RTLD_LOCAL);
  if (filter == NULL) {
    printf("load: %s\n", dlerror());
    return 3;
  }
  entry = dlsym(filter, "fltInfo");
  memcpy(&fltInfoEntry, &entry, sizeof entry);
  handle = FileOpen(argv[2], KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  if (handle < 0) {
    printf("open: %s\n", argv[2]);
    return 1;
  }
  memcpy(request + XBM_INFO_FILE_HANDLE, &handle, sizeof handle);
  memcpy(request + XBM_INFO_FILE_INFO, &infoPointer, sizeof infoPointer);
  result = fltInfoEntry((InfoRequest *)(void *)request);
  FileClose(handle);
  memcpy(&width, info + XBM_FILE_INFO_WIDTH, sizeof width);
  memcpy(&height, info + XBM_FILE_INFO_HEIGHT, sizeof height);
  if (result != RESULT_OK) {
    printf("info: result %d\n", (int)result);
    return 1;
  }
  printf("info: %d x %d, %lu blocks from the host's MemAlloc\n", (int)width,
         (int)height, allocations);
  dlclose(filter);
  return allocations > 0 ? 0 : 1;
}

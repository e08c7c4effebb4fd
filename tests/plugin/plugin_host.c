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
#include "tests/plugin/posix_kernel.h"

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
         (int)height, posixKernelAllocations);
  dlclose(filter);
  return posixKernelAllocations > 0 ? 0 : 1;
}

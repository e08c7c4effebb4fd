/* A kernel DLL as a host builds one with Microsoft's tools (clang for
 * i686-pc-windows-msvc, lld-link with kernel/corvane_kernel.msvc.def), with
 * no C library at all: the eight services over files kept in memory (a few
 * named files of up to 4 KiB) and blocks cut from a fixed 256 KiB arena
 * (the filter reads through 64 KiB blocks), which
 * MemFree returns only when every block is back. Enough for msvc_probe.c,
 * which runs against it in place of the stand-in kernel. */
#include "kernel/services.h"

enum { FILES = 4, FILE_BYTES = 4096, NAME_BYTES = 64, ARENA_BYTES = 1 << 18 };

static struct {
  char name[NAME_BYTES];
  unsigned char data[FILE_BYTES];
  uint32_t size, position;
  int used, open;
} files[FILES];
static unsigned char arena[ARENA_BYTES];
static uint32_t arenaUsed, blocksOut;

static int sameName(const char *a, const char *b) {
  while (*a != '\0' && *a == *b)
    ++a, ++b;
  return *a == *b;
}

int32_t XBM_CALL FileOpen(const char *name, int32_t flags, int32_t mode) {
  int32_t i, free = -1;
  (void)mode;
  for (i = 0; i < FILES; ++i) {
    if (files[i].used && sameName(files[i].name, name))
      break;
    if (!files[i].used && free < 0)
      free = i;
  }
  if (i == FILES) {
    uint32_t n = 0;
    if (!(flags & KERNEL_OPEN_CREATE) || free < 0)
      return KERNEL_INVALID_HANDLE;
    i = free;
    while (name[n] != '\0' && n + 1 < NAME_BYTES)
      files[i].name[n] = name[n], ++n;
    files[i].name[n] = '\0';
    files[i].used = 1;
    files[i].size = 0;
  }
  if (flags & KERNEL_OPEN_TRUNCATE)
    files[i].size = 0;
  files[i].position = 0;
  files[i].open = 1;
  return i;
}

static int known(int32_t handle) {
  return handle >= 0 && handle < FILES && files[handle].open;
}

int32_t XBM_CALL FileClose(int32_t handle) {
  if (!known(handle))
    return -1;
  files[handle].open = 0;
  return 0;
}

int32_t XBM_CALL FileRead(int32_t handle, void *buffer, uint32_t count) {
  uint32_t n = 0;
  if (!known(handle))
    return -1;
  while (n < count && files[handle].position < files[handle].size)
    ((unsigned char *)buffer)[n++] =
        files[handle].data[files[handle].position++];
  return (int32_t)n;
}

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer, uint32_t count) {
  uint32_t n = 0;
  if (!known(handle))
    return -1;
  while (n < count && files[handle].position < FILE_BYTES)
    files[handle].data[files[handle].position++] =
        ((const unsigned char *)buffer)[n++];
  if (files[handle].position > files[handle].size)
    files[handle].size = files[handle].position;
  return (int32_t)n;
}

int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin) {
  int64_t at;
  if (!known(handle))
    return -1;
  at = (origin == KERNEL_SEEK_CUR ? (int64_t)files[handle].position : 0) +
       offset;
  if (at < 0 || at > FILE_BYTES)
    return -1;
  files[handle].position = (uint32_t)at;
  return (int32_t)at;
}

void *XBM_CALL MemAlloc(uint32_t size) {
  uint32_t rounded = (size + 15u) & ~15u;
  void *block;
  if (rounded < size || rounded > ARENA_BYTES - arenaUsed)
    return 0;
  block = arena + arenaUsed;
  arenaUsed += rounded;
  ++blocksOut;
  return block;
}

void XBM_CALL MemFree(void *pointer) {
  if (pointer != 0 && --blocksOut == 0)
    arenaUsed = 0;
}

int32_t XBM_CALL SetBitmapPalette(void *bitmap, const void *colours,
                                  int32_t count) {
  (void)colours;
  return bitmap == 0 ? -1 : count;
}

/* The DLL's entry point: nothing to set up. */
int XBM_CALL entry(void *module, uint32_t reason, void *reserved) {
  (void)module;
  (void)reason;
  (void)reserved;
  return 1;
}

/* A host in C: drives the XBM filter through its installed headers alone.
 *
 * It is its own kernel: the eight services the filter calls (FileOpen ...
 * SetBitmapPalette) are defined below over C stdio. It lays out the host
 * records as byte arrays at the positions filter/host_records.h names, and
 * runs the three operations on one file:
 *
 *   c_host IN.xbm OUT.pbm OUT.xbm
 *
 *   info  fltInfo on IN, opened with this kernel's FileOpen: size and depth;
 *   load  fltLoad of IN into a bitmap of that size, written as PBM (P4);
 *   save  fltSave of the loaded pixels as OUT.xbm.
 *
 * Exit status 0 when all three succeed, 1 when one fails, 2 for a usage
 * error.
 *
 * C99 or C++. Built two ways (P is the prefix the filter is installed
 * under; CMakeLists.txt beside this file does the same with the CMake
 * package):
 *  - Linux, one program that defines the services itself. The filter is a
 *    plug-in that names no kernel library: the loader binds its services to
 *    the program's definitions, which the linker exports because the filter
 *    needs them (with P/lib/pkgconfig on PKG_CONFIG_PATH, and P/lib where
 *    the dynamic loader looks):
 *      cc c_host.c $(pkg-config --cflags --libs xbmfilter) -o c_host
 *    A host that uses the stand-in kernel instead links it as well
 *    ($(pkg-config --cflags --libs xbmfilter corvane_kernel)) and leaves
 *    the services out; one that loads the filter with dlopen links with
 *    -rdynamic.
 *  - Windows, where the filter imports the services by ordinal from
 *    corvane_kernel.dll: this file's services as that DLL,
 *      gcc -std=c99 -shared -DC_HOST_KERNEL_DLL -I P/include/xbmfilter
 *          c_host.c P/include/xbmfilter/kernel/corvane_kernel.def
 *          -o corvane_kernel.dll
 *    and the host beside it, importing the services from it,
 *      dlltool --input-def P/include/xbmfilter/kernel/corvane_kernel.def
 *              --output-lib libcorvane_kernel.a
 *      gcc -std=c99 -DC_HOST_KERNEL_IN_DLL -I P/include/xbmfilter c_host.c
 *          -L P/lib -lxbmfilter libcorvane_kernel.a -o c_host.exe
 *    with xbmfilter.dll in the same folder. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "filter/exports.h"
#include "filter/host_records.h"
#include "filter/result_codes.h"
#include "kernel/services.h"

#define C_HOST_MAX_COLOURS 16

/* The host's bitmap. The record the filter reads and writes comes first, so
 * the BitmapDesc pointer the filter hands to the callbacks and to
 * SetBitmapPalette leads back to the whole structure. */
struct HostBitmap {
  unsigned char record[XBM_BITMAP_DESC_SIZE];
  /* The image: `height` rows of `rowBytes` bytes, top row first, 1 = black
   * (PBM's sense), the bits after the last pixel of a row clear. */
  int32_t width;
  int32_t height;
  size_t rowBytes;
  unsigned char *pixels;
  int32_t rowsLoaded;
  /* Given to the filter by PrepareRows for a save. */
  unsigned char *rowBuffer;
  unsigned char colourRecord[XBM_COLOURS_SIZE];
  /* Set by this kernel's SetBitmapPalette: 4-byte entries, red, green, blue
   * and a reserved byte. */
  int32_t colourCount;
  unsigned char colours[C_HOST_MAX_COLOURS][4];
};

/* ---- The kernel ------------------------------------------------------- */
#ifndef C_HOST_KERNEL_IN_DLL

/* Open files by handle: a handle is an index into this table. */
#define KERNEL_MAX_FILES 16
static FILE *kernelFiles[KERNEL_MAX_FILES];
/* Blocks MemAlloc handed out, and those MemFree has not taken back. */
static long kernelAllocations;
static long kernelBlocks;

static FILE *kernelFile(int32_t handle) {
  return handle >= 0 && handle < KERNEL_MAX_FILES ? kernelFiles[handle] : NULL;
}

static int fileExists(const char *name) {
  FILE *file = fopen(name, "rb");
  if (file != NULL)
    fclose(file);
  return file != NULL;
}

/* The stdio mode for the C run-time's open flags, or NULL when the file
 * cannot be opened so. stdio has no write-only mode that keeps a file, so
 * write-only opens for reading and writing. */
static const char *stdioMode(const char *name, int32_t flags) {
  const int exists = fileExists(name);
  if ((flags & 3) == KERNEL_OPEN_READ_ONLY)
    return exists ? "rb" : NULL;
  if (!exists && (flags & KERNEL_OPEN_CREATE) == 0)
    return NULL;
  if (exists && (flags & KERNEL_OPEN_CREATE) != 0 &&
      (flags & KERNEL_OPEN_EXCLUSIVE) != 0)
    return NULL;
  if ((flags & KERNEL_OPEN_APPEND) != 0)
    return "a+b";
  if (!exists || (flags & KERNEL_OPEN_TRUNCATE) != 0)
    return "w+b";
  return "r+b";
}

/* `mode` (the permission of a new file) is left to the C library: stdio
 * creates files with the process's default permission. */
int32_t XBM_CALL FileOpen(const char *name, int32_t flags, int32_t mode) {
  const char *how = name != NULL ? stdioMode(name, flags) : NULL;
  int32_t handle;
  (void)mode;
  if (how == NULL)
    return KERNEL_INVALID_HANDLE;
  for (handle = 0; handle < KERNEL_MAX_FILES; ++handle) {
    if (kernelFiles[handle] == NULL) {
      kernelFiles[handle] = fopen(name, how);
      return kernelFiles[handle] != NULL ? handle : KERNEL_INVALID_HANDLE;
    }
  }
  return KERNEL_INVALID_HANDLE;
}

int32_t XBM_CALL FileClose(int32_t handle) {
  FILE *file = kernelFile(handle);
  if (file == NULL)
    return -1;
  kernelFiles[handle] = NULL;
  /* A failed flush of buffered writes shows here. */
  return fclose(file) == 0 ? 0 : -1;
}

int32_t XBM_CALL FileRead(int32_t handle, void *buffer, uint32_t count) {
  FILE *file = kernelFile(handle);
  size_t got;
  if (file == NULL)
    return -1;
  if (count > INT32_MAX)
    count = INT32_MAX;
  got = fread(buffer, 1, count, file);
  if (got < count && ferror(file))
    return -1;
  return (int32_t)got;
}

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer, uint32_t count) {
  FILE *file = kernelFile(handle);
  if (file == NULL || count > INT32_MAX)
    return -1;
  return (int32_t)fwrite(buffer, 1, count, file);
}

int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin) {
  FILE *file = kernelFile(handle);
  long position;
  if (file == NULL || (origin != KERNEL_SEEK_SET && origin != KERNEL_SEEK_CUR))
    return -1;
  if (fseek(file, offset, origin == KERNEL_SEEK_SET ? SEEK_SET : SEEK_CUR) != 0)
    return -1;
  position = ftell(file);
  return position >= 0 && position <= INT32_MAX ? (int32_t)position : -1;
}

void *XBM_CALL MemAlloc(uint32_t size) {
  /* A block of no bytes is still a block: the filter takes null for a
   * refusal. */
  void *block = malloc(size > 0 ? size : 1);
  if (block != NULL) {
    ++kernelAllocations;
    ++kernelBlocks;
  }
  return block;
}

void XBM_CALL MemFree(void *pointer) {
  if (pointer != NULL)
    --kernelBlocks;
  free(pointer);
}

/* This kernel keeps a bitmap's colours in the host's own structure. */
int32_t XBM_CALL SetBitmapPalette(void *bitmap, const void *colours,
                                  int32_t count) {
  struct HostBitmap *host = (struct HostBitmap *)bitmap;
  if (count < 0 || count > C_HOST_MAX_COLOURS)
    return -1;
  host->colourCount = count;
  memcpy(host->colours, colours, (size_t)count * 4);
  return 0;
}

#ifndef C_HOST_KERNEL_DLL
/* Whether the filter took its memory from this kernel, and closed every
 * file and gave back every block it had from it. */
static int kernelServedAndIdle(void) {
  int32_t handle;
  for (handle = 0; handle < KERNEL_MAX_FILES; ++handle)
    if (kernelFiles[handle] != NULL)
      return 0;
  return kernelAllocations > 0 && kernelBlocks == 0;
}
#endif

#endif /* C_HOST_KERNEL_IN_DLL */

/* ---- The host --------------------------------------------------------- */
#ifndef C_HOST_KERNEL_DLL

/* Record fields, written and read with memcpy: fields need not be
 * aligned. */
static void putInt32(unsigned char *record, int position, int32_t value) {
  memcpy(record + position, &value, sizeof value);
}
static void putPointer(unsigned char *record, int position, const void *value) {
  memcpy(record + position, &value, sizeof value);
}
static int32_t getInt32(const unsigned char *record, int position) {
  int32_t value;
  memcpy(&value, record + position, sizeof value);
  return value;
}

/* Values the load request carries to the callback and back. */
enum { USER_VALUE = 0x55, PASS_THROUGH = 0x77 };

static struct HostBitmap *hostBitmap(BitmapDesc *bitmap) {
  return (struct HostBitmap *)(void *)bitmap;
}

static int luminance(const unsigned char rgb[4]) {
  return 299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2];
}

static void clearPadding(unsigned char *row, int32_t width) {
  const int spare = width > 0 ? (8 - width % 8) % 8 : 0;
  if (spare > 0)
    row[(width - 1) / 8] &= (unsigned char)(0xFF << spare);
}

/* RowCallback: one decoded row, pixel value 1 in a set bit. Stored in
 * PBM's sense: black is 1, whichever entry of the palette is black. */
static int32_t XBM_CALL takeRow(int32_t userValue, BitmapDesc *bitmap,
                                const uint8_t *row, int32_t flags,
                                int32_t rowIndex, int32_t rowCount,
                                int32_t passThrough) {
  struct HostBitmap *host = hostBitmap(bitmap);
  const int32_t expectedFlags =
      XBM_ROW_FLAGS_ALWAYS | (rowIndex == 0 ? XBM_ROW_FLAG_FIRST : 0) |
      (rowIndex == host->height - 1 ? XBM_ROW_FLAG_LAST : 0);
  unsigned char *to;
  size_t i;
  int oneIsWhite;
  if (userValue != USER_VALUE || passThrough != PASS_THROUGH ||
      rowIndex != host->rowsLoaded || rowCount != 1 || flags != expectedFlags ||
      host->colourCount != 2)
    return ERR_FAILURE;
  oneIsWhite = luminance(host->colours[1]) > luminance(host->colours[0]);
  to = host->pixels + (size_t)rowIndex * host->rowBytes;
  for (i = 0; i < host->rowBytes; ++i)
    to[i] = (unsigned char)(oneIsWhite ? ~row[i] : row[i]);
  clearPadding(to, host->width);
  ++host->rowsLoaded;
  return RESULT_OK;
}

/* PrepareRows: the bitmap is 1-bit already and is its own prepared bitmap;
 * its rows go to the filter through one row buffer. */
static int32_t XBM_CALL prepareRows(BitmapDesc *source, BitmapDesc **prepared,
                                    int32_t one, int32_t *value16,
                                    uint8_t **rowBuffer, int32_t one2,
                                    int32_t value20, int32_t value24,
                                    void **colours) {
  struct HostBitmap *host = hostBitmap(source);
  (void)one, (void)value16, (void)one2, (void)value20, (void)value24;
  host->rowBuffer =
      (unsigned char *)malloc(host->rowBytes > 0 ? host->rowBytes : 1);
  if (host->rowBuffer == NULL)
    return ERR_NO_MEMORY;
  /* At or above XBM_COLOURS_INVERT_BELOW: pixel value 1 (black) is saved
   * as a set bit, as loads read it. */
  memset(host->colourRecord, 0, sizeof host->colourRecord);
  host->colourRecord[XBM_COLOURS_INVERT_BYTE] = 0xFF;
  *prepared = source;
  *rowBuffer = host->rowBuffer;
  *colours = host->colourRecord;
  return RESULT_OK;
}

/* FetchRow: row `rowIndex` of the image into the row buffer. */
static int32_t XBM_CALL fetchRow(BitmapDesc *source, BitmapDesc *prepared,
                                 uint8_t *rowBuffer, int32_t rowIndex,
                                 int32_t one, int32_t value16, int32_t value20,
                                 int32_t value24, void *colours) {
  struct HostBitmap *host = hostBitmap(source);
  (void)prepared, (void)one, (void)value16, (void)value20, (void)value24;
  (void)colours;
  if (rowIndex < 0 || rowIndex >= host->height)
    return ERR_FAILURE;
  memcpy(rowBuffer, host->pixels + (size_t)rowIndex * host->rowBytes,
         host->rowBytes);
  return RESULT_OK;
}

/* ReleaseRows: undoes prepareRows. */
static int32_t XBM_CALL releaseRows(BitmapDesc *source, BitmapDesc **prepared,
                                    int32_t *value16, uint8_t **rowBuffer,
                                    void **colours) {
  struct HostBitmap *host = hostBitmap(source);
  (void)value16;
  free(host->rowBuffer);
  host->rowBuffer = NULL;
  *prepared = NULL;
  *rowBuffer = NULL;
  *colours = NULL;
  return RESULT_OK;
}

/* fltInfo on `name`: fills `info` (a FileInfo record) and returns the
 * filter's result. */
static int32_t info(const char *name, unsigned char *fileInfo) {
  unsigned char request[XBM_INFO_REQUEST_SIZE] = {0};
  const int32_t file = FileOpen(name, KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  int32_t result;
  if (file == KERNEL_INVALID_HANDLE)
    return ERR_FILE_OPEN;
  putInt32(request, XBM_INFO_FILE_HANDLE, file);
  putPointer(request, XBM_INFO_FILE_INFO, fileInfo);
  result = fltInfo((InfoRequest *)(void *)request);
  FileClose(file);
  return result;
}

static int32_t load(const char *name, struct HostBitmap *host) {
  unsigned char request[XBM_LOAD_REQUEST_SIZE] = {0};
  RowCallback callback = takeRow;
  putPointer(request, XBM_LOAD_FILE_NAME, name);
  putPointer(request, XBM_LOAD_BITMAP, host->record);
  memcpy(request + XBM_LOAD_ROW_CALLBACK, &callback, sizeof callback);
  putInt32(request, XBM_LOAD_USER_VALUE, USER_VALUE);
  putInt32(request, XBM_LOAD_PASS_THROUGH, PASS_THROUGH);
  return fltLoad((LoadRequest *)(void *)request);
}

static int32_t save(const char *name, struct HostBitmap *host) {
  unsigned char request[XBM_SAVE_REQUEST_SIZE] = {0};
  PrepareRows prepare = prepareRows;
  ReleaseRows release = releaseRows;
  FetchRow fetch = fetchRow;
  putPointer(request, XBM_SAVE_FILE_NAME, name);
  putPointer(request, XBM_SAVE_BITMAP, host->record);
  putInt32(request, XBM_SAVE_BITS_PER_PIXEL, 1);
  memcpy(request + XBM_SAVE_PREPARE_ROWS, &prepare, sizeof prepare);
  memcpy(request + XBM_SAVE_RELEASE_ROWS, &release, sizeof release);
  memcpy(request + XBM_SAVE_FETCH_ROW, &fetch, sizeof fetch);
  return fltSave((SaveRequest *)(void *)request);
}

static int writePbm(const char *name, const struct HostBitmap *host) {
  FILE *out = fopen(name, "wb");
  int ok;
  if (out == NULL)
    return 0;
  fprintf(out, "P4\n%ld %ld\n", (long)host->width, (long)host->height);
  ok = fwrite(host->pixels, host->rowBytes, (size_t)host->height, out) ==
           (size_t)host->height ||
       host->rowBytes == 0;
  return fclose(out) == 0 && ok;
}

static int failed(const char *step, const char *name, int32_t result) {
  fprintf(stderr, "%s %s: result %ld\n", step, name, (long)result);
  return 1;
}

int main(int argc, char **argv) {
  unsigned char fileInfo[XBM_FILE_INFO_SIZE] = {0};
  struct HostBitmap host;
  int32_t result;
  int64_t rowBytes;
  if (argc != 4) {
    fprintf(stderr, "usage: c_host IN.xbm OUT.pbm OUT.xbm\n");
    return 2;
  }

  result = info(argv[1], fileInfo);
  if (result != RESULT_OK)
    return failed("info", argv[1], result);
  printf("info: %ld x %ld pixels, %ld bit per pixel, image size %ld bytes\n",
         (long)getInt32(fileInfo, XBM_FILE_INFO_WIDTH),
         (long)getInt32(fileInfo, XBM_FILE_INFO_HEIGHT),
         (long)getInt32(fileInfo, XBM_FILE_INFO_BITS_PER_PIXEL),
         (long)getInt32(fileInfo, XBM_FILE_INFO_IMAGE_SIZE));

  /* The bitmap the size fltInfo reported, top row first. */
  memset(&host, 0, sizeof host);
  host.width = getInt32(fileInfo, XBM_FILE_INFO_WIDTH);
  host.height = getInt32(fileInfo, XBM_FILE_INFO_HEIGHT);
  rowBytes = xbmRowBytes(host.width);
  host.rowBytes = (size_t)rowBytes;
  host.pixels =
      (unsigned char *)calloc(host.rowBytes * (size_t)host.height + 1, 1);
  if (host.pixels == NULL)
    return failed("load", argv[1], ERR_NO_MEMORY);
  putInt32(host.record, XBM_BITMAP_WIDTH, host.width);
  putInt32(host.record, XBM_BITMAP_HEIGHT, host.height);
  putInt32(host.record, XBM_BITMAP_ORIENTATION, XBM_ORIENTATION_TOP_DOWN);

  result = load(argv[1], &host);
  if (result != RESULT_OK || host.rowsLoaded != host.height)
    return failed("load", argv[1], result);
  if (!writePbm(argv[2], &host))
    return failed("load", argv[2], ERR_FILE_WRITE);
  printf("load: %ld rows, palette %02x%02x%02x %02x%02x%02x, PBM in %s\n",
         (long)host.rowsLoaded, host.colours[0][0], host.colours[0][1],
         host.colours[0][2], host.colours[1][0], host.colours[1][1],
         host.colours[1][2], argv[2]);

  result = save(argv[3], &host);
  if (result != RESULT_OK)
    return failed("save", argv[3], result);
  printf("save: XBM in %s\n", argv[3]);
  free(host.pixels);

#ifndef C_HOST_KERNEL_IN_DLL
  if (!kernelServedAndIdle())
    return failed("kernel", "unused, or files or memory left", ERR_FAILURE);
  printf("kernel: every file closed, every block freed\n");
#endif
  return 0;
}

#endif /* C_HOST_KERNEL_DLL */

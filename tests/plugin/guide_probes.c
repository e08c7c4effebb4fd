/* What docs/hosts.md says a host trips over, shown by a host as host
 * authors write one: linked with the filter (-lxbmfilter), its own kernel
 * (posix_kernel.c), records laid out from the installed constants.
 *
 *   guide_probes SAMPLE.xbm SCRATCH_DIR
 *
 * One line a probe, "ok: ..." when the filter behaves as the guide says,
 * "NOT AS DOCUMENTED: ..." otherwise; exit status 0 only when all are ok.
 *   handle -1       fltInfo on handle -1 returns ERR_FILE_SEEK
 *   callback 0      a RowCallback returning 0 ends the load, fltLoad
 *                   returns 0 (not negative)
 *   orientation 0   a zeroed bitmap record is saved bottom row first
 *   failed save     a save whose first FetchRow fails leaves the old file
 *                   cut short (the file is truncated when opened) */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "kernel/services.h"

static int failures;

static void report(int ok, const char *what) {
  printf("%s: %s\n", ok ? "ok" : "NOT AS DOCUMENTED", what);
  failures += !ok;
}

static void put32(unsigned char *at, int32_t value) {
  memcpy(at, &value, 4);
}

static long fileSize(const char *path) {
  FILE *f = fopen(path, "rb");
  long size;
  if (f == NULL)
    return -1;
  fseek(f, 0, SEEK_END);
  size = ftell(f);
  fclose(f);
  return size;
}

/* --- callback 0 -------------------------------------------------------- */
static int rowsSeen;
static int32_t XBM_CALL stopAtOnce(int32_t userValue, BitmapDesc *bitmap,
                                   const uint8_t *row, int32_t flags,
                                   int32_t rowIndex, int32_t rowCount,
                                   int32_t passThrough) {
  (void)userValue, (void)bitmap, (void)row, (void)flags, (void)rowIndex;
  (void)rowCount, (void)passThrough;
  ++rowsSeen;
  return 0;
}

/* --- saves: a 2 x 3 source, each row's first byte its index ------------ */
enum { SAVE_ROWS = 3 };
static unsigned char source[XBM_BITMAP_DESC_SIZE];
static unsigned char colours[XBM_COLOURS_SIZE];
static uint8_t rowBuffer[1];
static int fetched[SAVE_ROWS], fetches, failFetch;

static int32_t XBM_CALL prepare(BitmapDesc *src, BitmapDesc **prepared,
                                int32_t one, int32_t *value16, uint8_t **buffer,
                                int32_t one2, int32_t value20, int32_t value24,
                                void **colourRecord) {
  (void)one, (void)value16, (void)one2, (void)value20, (void)value24;
  *prepared = src;
  *buffer = rowBuffer;
  *colourRecord = colours;
  return RESULT_OK;
}

static int32_t XBM_CALL fetch(BitmapDesc *src, BitmapDesc *prepared,
                              uint8_t *buffer, int32_t rowIndex, int32_t one,
                              int32_t value16, int32_t value20, int32_t value24,
                              void *colourRecord) {
  (void)src, (void)prepared, (void)one, (void)value16, (void)value20;
  (void)value24, (void)colourRecord;
  if (failFetch)
    return ERR_FAILURE;
  if (fetches < SAVE_ROWS)
    fetched[fetches++] = rowIndex;
  buffer[0] = (uint8_t)rowIndex;
  return RESULT_OK;
}

static int32_t XBM_CALL release(BitmapDesc *src, BitmapDesc **prepared,
                                int32_t *value16, uint8_t **buffer,
                                void **colourRecord) {
  (void)src, (void)prepared, (void)value16, (void)buffer, (void)colourRecord;
  return RESULT_OK;
}

static int32_t save(const char *name) {
  unsigned char request[XBM_SAVE_REQUEST_SIZE] = {0};
  unsigned char *bitmap = source;
  PrepareRows p = prepare;
  FetchRow f = fetch;
  ReleaseRows r = release;
  memcpy(request + XBM_SAVE_FILE_NAME, &name, sizeof name);
  memcpy(request + XBM_SAVE_BITMAP, &bitmap, sizeof bitmap);
  put32(request + XBM_SAVE_BITS_PER_PIXEL, 1);
  memcpy(request + XBM_SAVE_PREPARE_ROWS, &p, sizeof p);
  memcpy(request + XBM_SAVE_FETCH_ROW, &f, sizeof f);
  memcpy(request + XBM_SAVE_RELEASE_ROWS, &r, sizeof r);
  return fltSave((SaveRequest *)(void *)request);
}

int main(int argc, char **argv) {
  char path[4096];
  int32_t result;

  if (argc != 3) {
    fprintf(stderr, "usage: guide_probes SAMPLE.xbm SCRATCH_DIR\n");
    return 2;
  }

  { /* handle -1 */
    unsigned char request[XBM_INFO_REQUEST_SIZE] = {0};
    unsigned char info[XBM_FILE_INFO_SIZE] = {0};
    unsigned char *infoPointer = info;
    put32(request + XBM_INFO_FILE_HANDLE, -1);
    memcpy(request + XBM_INFO_FILE_INFO, &infoPointer, sizeof infoPointer);
    result = fltInfo((InfoRequest *)(void *)request);
    report(result == ERR_FILE_SEEK, "fltInfo on handle -1 gives ERR_FILE_SEEK");
  }

  { /* callback 0 */
    unsigned char request[XBM_LOAD_REQUEST_SIZE] = {0};
    unsigned char bitmap[XBM_BITMAP_DESC_SIZE] = {0};
    unsigned char *bitmapPointer = bitmap;
    const char *name = argv[1];
    RowCallback callback = stopAtOnce;
    put32(bitmap + XBM_BITMAP_WIDTH, 16);
    put32(bitmap + XBM_BITMAP_HEIGHT, 16);
    memcpy(request + XBM_LOAD_FILE_NAME, &name, sizeof name);
    memcpy(request + XBM_LOAD_BITMAP, &bitmapPointer, sizeof bitmapPointer);
    memcpy(request + XBM_LOAD_ROW_CALLBACK, &callback, sizeof callback);
    result = fltLoad((LoadRequest *)(void *)request);
    report(result == 0 && rowsSeen == 1,
           "a callback returning 0 ends the load after its row, fltLoad "
           "returns 0");
  }

  /* orientation 0: the record zeroed but for its size */
  put32(source + XBM_BITMAP_WIDTH, 2);
  put32(source + XBM_BITMAP_HEIGHT, SAVE_ROWS);
  colours[XBM_COLOURS_INVERT_BYTE] = 0xFF;
  snprintf(path, sizeof path, "%s/orientation0.xbm", argv[2]);
  result = save(path);
  report(result == RESULT_OK && fetches == SAVE_ROWS && fetched[0] == 2 &&
             fetched[1] == 1 && fetched[2] == 0,
         "a zeroed bitmap record (orientation 0) is saved bottom row first");

  { /* failed save */
    FILE *old;
    long before, after;
    int i;
    snprintf(path, sizeof path, "%s/old.xbm", argv[2]);
    old = fopen(path, "wb");
    if (old == NULL)
      return 2;
    for (i = 0; i < 100; ++i)
      fputs("/* the old file's content, one line of many */\n", old);
    fclose(old);
    before = fileSize(path);
    failFetch = 1;
    result = save(path);
    after = fileSize(path);
    printf("   the old file: %ld bytes before the save, %ld after\n", before,
           after);
    report(result == ERR_FAILURE && after >= 0 && after < before,
           "a save whose FetchRow fails leaves the old file cut short");
  }
  return failures == 0 ? 0 : 1;
}

// A host whose kernel is one system call per service: the eight services
// are defined here as direct open/read/lseek/write/close and malloc/free,
// with no buffering of any kind, exported from the program so that the
// filter binds to them in place of the kernel stand-in's. This is the
// kernel a host brings when its services are thin wrappers over the
// platform run-time; the benchmark times the whole process.
//
//   bench_syscall_host load IN.xbm          rows discarded
//   bench_syscall_host save IN.pbm OUT.xbm  rows taken from a P4 PBM
//   bench_syscall_host -v ...               also prints the kernel calls and
//                                           the filter's time on stderr
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "filter/exports.h"
#include "filter/record_access.h"
#include "filter/result_codes.h"
#include "host/kernel/posix_open_flags.h"
#include "kernel/services.h"

using namespace host_records;

namespace {

long gCalls = 0;
// The filter's load or save alone: its kernel calls and time.
long gOperationCalls = 0;
double gOperationSeconds = 0;

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs `operation` on `request`, noting its calls and time.
template <typename Request>
int32_t timed(int32_t(XBM_CALL *operation)(Request *), Request *request) {
  const long calls = gCalls;
  const double start = now();
  const int32_t result = operation(request);
  gOperationSeconds = now() - start;
  gOperationCalls = gCalls - calls;
  return result;
}

} // namespace

extern "C" {

int32_t XBM_CALL FileOpen(const char *name, int32_t flags, int32_t mode) {
  ++gCalls;
  const mode_t permission = ((mode & KERNEL_MODE_READ) ? 0444 : 0) |
                            ((mode & KERNEL_MODE_WRITE) ? 0222 : 0);
  return open(name, posixOpenFlags(flags), permission);
}

int32_t XBM_CALL FileClose(int32_t handle) {
  ++gCalls;
  return close(handle);
}

int32_t XBM_CALL FileRead(int32_t handle, void *buffer, uint32_t count) {
  ++gCalls;
  return static_cast<int32_t>(read(handle, buffer, count));
}

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer, uint32_t count) {
  ++gCalls;
  return static_cast<int32_t>(write(handle, buffer, count));
}

int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin) {
  ++gCalls;
  const off_t at = lseek(handle, offset, origin);
  return at > 0x7fffffff ? -1 : static_cast<int32_t>(at);
}

void *XBM_CALL MemAlloc(uint32_t size) {
  ++gCalls;
  return malloc(size == 0 ? 1 : size);
}

void XBM_CALL MemFree(void *pointer) {
  ++gCalls;
  free(pointer);
}

int32_t XBM_CALL SetBitmapPalette(void *, const void *, int32_t count) {
  ++gCalls;
  return count;
}

} // extern "C"

namespace {

struct Bitmap {
  alignas(8) unsigned char record[128] = {};
  BitmapDesc *desc() { return reinterpret_cast<BitmapDesc *>(record); }
};

// The PBM being saved: its rows in place, mapped.
struct Pbm {
  Bitmap bitmap; // first: the filter hands it back as the source
  const unsigned char *rows = nullptr;
  size_t rowBytes = 0;
  unsigned char *row = nullptr;
  unsigned char colours[16] = {};
};

volatile unsigned char gSink;

extern "C" int32_t XBM_CALL discardRow(int32_t, BitmapDesc *,
                                       const uint8_t *row, int32_t, int32_t,
                                       int32_t, int32_t) {
  gSink = row[0];
  return RESULT_OK;
}

extern "C" int32_t XBM_CALL prepareRows(BitmapDesc *source,
                                        BitmapDesc **prepared, int32_t,
                                        int32_t *, uint8_t **rowBuffer, int32_t,
                                        int32_t, int32_t, void **colours) {
  Pbm *pbm = reinterpret_cast<Pbm *>(source);
  *prepared = source;
  *rowBuffer = pbm->row;
  *colours = pbm->colours;
  return RESULT_OK;
}

extern "C" int32_t XBM_CALL fetchRow(BitmapDesc *source, BitmapDesc *,
                                     uint8_t *rowBuffer, int32_t rowIndex,
                                     int32_t, int32_t, int32_t, int32_t,
                                     void *) {
  const Pbm *pbm = reinterpret_cast<const Pbm *>(source);
  memcpy(rowBuffer, pbm->rows + static_cast<size_t>(rowIndex) * pbm->rowBytes,
         pbm->rowBytes);
  return RESULT_OK;
}

extern "C" int32_t XBM_CALL releaseRows(BitmapDesc *, BitmapDesc **prepared,
                                        int32_t *, uint8_t **rowBuffer,
                                        void **colours) {
  *prepared = nullptr;
  *rowBuffer = nullptr;
  *colours = nullptr;
  return RESULT_OK;
}

int load(const char *path, int32_t *result) {
  alignas(8) unsigned char info[128] = {};
  alignas(8) unsigned char infoRequest[kInfoRequestSize] = {};
  const int fd = open(path, O_RDONLY);
  if (fd < 0)
    return 1;
  InfoRequest *ir = reinterpret_cast<InfoRequest *>(infoRequest);
  setInfoFileHandle(ir, fd);
  setInfoFileInfo(ir, reinterpret_cast<FileInfo *>(info));
  *result = fltInfo(ir);
  close(fd);
  if (*result != RESULT_OK)
    return 1;
  Bitmap bitmap;
  setBitmapWidth(bitmap.desc(),
                 fileInfoWidth(reinterpret_cast<FileInfo *>(info)));
  setBitmapHeight(bitmap.desc(),
                  fileInfoHeight(reinterpret_cast<FileInfo *>(info)));
  alignas(8) unsigned char request[kLoadRequestSize] = {};
  LoadRequest *r = reinterpret_cast<LoadRequest *>(request);
  setLoadFileName(r, path);
  setLoadBitmap(r, bitmap.desc());
  setLoadRowCallback(r, &discardRow);
  *result = timed(fltLoad, r);
  return *result == RESULT_OK ? 0 : 1;
}

// A binary PBM: "P4", width, height, one white space, then the rows.
int save(const char *in, const char *out, int32_t *result) {
  const int fd = open(in, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0)
    return 1;
  const size_t size = static_cast<size_t>(st.st_size);
  void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED)
    return 1;
  const char *text = static_cast<const char *>(map);
  int width = 0, height = 0, used = 0;
  if (size < 3 || memcmp(text, "P4", 2) != 0 ||
      sscanf(text + 2, "%d %d%n", &width, &height, &used) != 2)
    return 1;
  Pbm pbm;
  pbm.rowBytes = (static_cast<size_t>(width) + 7) / 8;
  pbm.rows = reinterpret_cast<const unsigned char *>(text) + 2 + used + 1;
  pbm.row = static_cast<unsigned char *>(malloc(pbm.rowBytes + 1));
  pbm.colours[10] = 0xFF; // a set bit is pixel value 1, black
  BitmapDesc *desc = pbm.bitmap.desc();
  setBitmapWidth(desc, width);
  setBitmapHeight(desc, height);
  setBitmapOrientation(desc, 1);
  alignas(8) unsigned char request[kSaveRequestSize] = {};
  SaveRequest *r = reinterpret_cast<SaveRequest *>(request);
  setSaveFileName(r, out);
  setSaveBitmap(r, desc);
  setSaveBitsPerPixel(r, 1);
  setSavePrepareRows(r, &prepareRows);
  setSaveFetchRow(r, &fetchRow);
  setSaveReleaseRows(r, &releaseRows);
  *result = timed(fltSave, r);
  return *result == RESULT_OK ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  const bool verbose = argc > 1 && strcmp(argv[1], "-v") == 0;
  if (verbose) {
    --argc;
    ++argv;
  }
  int32_t result = 0;
  int status = 2;
  if (argc == 3 && strcmp(argv[1], "load") == 0)
    status = load(argv[2], &result);
  else if (argc == 4 && strcmp(argv[1], "save") == 0)
    status = save(argv[2], argv[3], &result);
  else
    fprintf(stderr, "usage: bench_syscall_host [-v] load IN.xbm | save IN.pbm "
                    "OUT.xbm\n");
  if (status == 1)
    fprintf(stderr, "bench_syscall_host: result %d\n", result);
  if (verbose)
    fprintf(stderr, "kernel calls %ld (%s alone %ld, %.3f s)\n", gCalls,
            argv[1], gOperationCalls, gOperationSeconds);
  return status;
}

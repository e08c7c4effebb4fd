// fltLoad and fltSave in process, with a host that discards the rows it is
// given and hands out rows it made once: what is measured is the filter
// and the kernel stand-in's files, without the tool's image formats.
//
//   bench_filter [--benchmark_filter=...]    (files in $XBM_BENCH_DIR or /tmp)
//   bench_filter_memory [...]                the same over the in-memory
//                                            kernel
//                                            (host/kernel/memory_kernel.h):
//                                            the filter's cost alone
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "filter/exports.h"
#include "filter/record_access.h"
#include "filter/result_codes.h"
#include "host/kernel/corvane_kernel.h"
#if defined(XBM_BENCH_MEMORY_KERNEL)
#include "host/kernel/memory_kernel.h"
#endif

using namespace host_records;

namespace {

// The bitmap record with room for the palette the kernel stand-in keeps.
struct Bitmap {
  alignas(8) unsigned char record[CORVANE_BITMAP_RECORD_SIZE] = {};
  BitmapDesc *desc() { return reinterpret_cast<BitmapDesc *>(record); }
};

// Rows handed out by the save host: a few random rows, used in turn.
constexpr int32_t kRowPool = 64;

struct SaveHost {
  Bitmap bitmap;
  std::vector<uint8_t> rows;
  std::vector<uint8_t> row;
  size_t rowBytes = 0;
  unsigned char colours[16] = {};
};

SaveHost *hostOf(BitmapDesc *desc) {
  return reinterpret_cast<SaveHost *>(desc); // the bitmap comes first
}

extern "C" int32_t XBM_CALL discardRow(int32_t, BitmapDesc *,
                                       const uint8_t *row, int32_t, int32_t,
                                       int32_t, int32_t) {
  benchmark::DoNotOptimize(row[0]);
  return RESULT_OK;
}

extern "C" int32_t XBM_CALL prepareRows(BitmapDesc *source,
                                        BitmapDesc **prepared, int32_t,
                                        int32_t *, uint8_t **rowBuffer, int32_t,
                                        int32_t, int32_t, void **colours) {
  SaveHost *h = hostOf(source);
  *prepared = source;
  *rowBuffer = h->row.data();
  *colours = h->colours;
  return RESULT_OK;
}

extern "C" int32_t XBM_CALL fetchRow(BitmapDesc *source, BitmapDesc *,
                                     uint8_t *rowBuffer, int32_t rowIndex,
                                     int32_t, int32_t, int32_t, int32_t,
                                     void *) {
  SaveHost *h = hostOf(source);
  memcpy(rowBuffer, h->rows.data() + (rowIndex % kRowPool) * h->rowBytes,
         h->rowBytes);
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

std::string benchFile(int32_t width, int32_t height, bool white) {
  const char *dir = getenv("XBM_BENCH_DIR");
  return std::string(dir != nullptr && *dir ? dir : "/tmp") + "/bench_" +
         std::to_string(width) + "x" + std::to_string(height) +
         (white ? "_white" : "_random") + "_" + std::to_string(getpid()) +
         ".xbm";
}

// A save host for a width x height image, random or white with a sprinkle
// of black.
void makeHost(SaveHost &host, int32_t width, bool white) {
  host.rowBytes = (static_cast<size_t>(width) + 7) / 8;
  host.rows.resize(host.rowBytes * kRowPool);
  std::mt19937 random(1);
  for (uint8_t &b : host.rows)
    b = white ? (random() % 64 == 0 ? static_cast<uint8_t>(random()) : 0)
              : static_cast<uint8_t>(random());
  host.row.resize(host.rowBytes + 1);
  host.colours[10] = 0xFF; // pixel value 1 is a set bit
}

// Saves the host's image, `height` rows, to `path`; the filter's result.
int32_t saveImage(SaveHost &host, const std::string &path, int32_t width,
                  int32_t height) {
  static_assert(offsetof(SaveHost, bitmap) == 0, "bitmap first");
  BitmapDesc *desc = host.bitmap.desc();
  setBitmapWidth(desc, width);
  setBitmapHeight(desc, height);
  setBitmapOrientation(desc, 1);
  alignas(8) unsigned char request[kSaveRequestSize] = {};
  SaveRequest *r = reinterpret_cast<SaveRequest *>(request);
  setSaveFileName(r, path.c_str());
  setSaveBitmap(r, desc);
  setSaveBitsPerPixel(r, 1);
  setSavePrepareRows(r, &prepareRows);
  setSaveFetchRow(r, &fetchRow);
  setSaveReleaseRows(r, &releaseRows);
  return fltSave(r);
}

#if defined(XBM_BENCH_MEMORY_KERNEL)
int64_t fileSize(const std::string &path) {
  const int64_t size = memoryFileSize(path);
  return size < 0 ? 0 : size;
}

void removeFile(const std::string &path) {
  memoryFileRemove(path);
}

// The filter must be bound to the kernel in this program, not the stand-in.
bool kernelInUse() {
  return memoryKernelOpens() > 0;
}

// A file emptied by a save keeps its memory: one save before the timed ones
// puts it in place, so that they measure the filter rather than the growth
// of the array (at 1024 Mpx, most of a cold save).
constexpr bool kSaveOnceFirst = true;
#else
void removeFile(const std::string &path) {
  unlink(path.c_str());
}

bool kernelInUse() {
  return true;
}

constexpr bool kSaveOnceFirst = false;

int64_t fileSize(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr)
    return 0;
  fseek(f, 0, SEEK_END);
  const int64_t size = ftell(f);
  fclose(f);
  return size;
}
#endif

void setCounters(benchmark::State &state, int64_t textBytes, int32_t width,
                 int32_t height) {
  state.SetBytesProcessed(state.iterations() * textBytes);
  state.counters["Mpx/s"] =
      benchmark::Counter(static_cast<double>(width) * height * 1e-6 *
                             static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// Arguments: width, height, content (0 random, 1 mostly white).
void BM_Load(benchmark::State &state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const bool white = state.range(2) != 0;
  const std::string path = benchFile(width, height, white);
  SaveHost host;
  makeHost(host, width, white);
  if (saveImage(host, path, width, height) != RESULT_OK || !kernelInUse()) {
    state.SkipWithError("could not make the image");
    return;
  }
  Bitmap bitmap;
  for (auto _ : state) {
    memset(bitmap.record, 0, sizeof bitmap.record);
    setBitmapWidth(bitmap.desc(), width);
    setBitmapHeight(bitmap.desc(), height);
    setBitmapOrientation(bitmap.desc(), 1);
    alignas(8) unsigned char request[kLoadRequestSize] = {};
    LoadRequest *r = reinterpret_cast<LoadRequest *>(request);
    setLoadFileName(r, path.c_str());
    setLoadBitmap(r, bitmap.desc());
    setLoadRowCallback(r, &discardRow);
    if (fltLoad(r) != RESULT_OK) {
      state.SkipWithError("load failed");
      break;
    }
  }
  setCounters(state, fileSize(path), width, height);
  removeFile(path);
}

void BM_Save(benchmark::State &state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const bool white = state.range(2) != 0;
  const std::string path = benchFile(width, height, white);
  SaveHost host;
  makeHost(host, width, white);
  if (kSaveOnceFirst &&
      (saveImage(host, path, width, height) != RESULT_OK || !kernelInUse())) {
    state.SkipWithError("save failed");
    return;
  }
  for (auto _ : state) {
    if (saveImage(host, path, width, height) != RESULT_OK) {
      state.SkipWithError("save failed");
      break;
    }
  }
  setCounters(state, fileSize(path), width, height);
  removeFile(path);
}

// Square random and mostly white, tall narrow (a fresh line read for every
// row), wide short.
void shapes(benchmark::internal::Benchmark *b) {
  b->Args({8192, 1024, 0})
      ->Args({8192, 1024, 1})
      ->Args({8, 1 << 20, 0})
      ->Args({1000000, 8, 0})
      ->ArgNames({"width", "height", "white"})
      ->Unit(benchmark::kMillisecond);
}

// Cost against size: random squares of 1, 16, 64 and 1024 megapixels, with
// the wall time per megapixel as a counter ("time/Mpx", which should not
// grow with the size).
void scaling(benchmark::internal::Benchmark *b) {
  b->Args({1024, 1024, 0})
      ->Args({4096, 4096, 0})
      ->Args({8192, 8192, 0})
      ->Args({32768, 32768, 0})
      ->ArgNames({"width", "height", "white"})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

void perMegapixel(benchmark::State &state) {
  const double mpx = static_cast<double>(state.range(0)) *
                     static_cast<double>(state.range(1)) * 1e-6;
  // The inverted rate of megapixels: seconds per Mpx.
  state.counters["time/Mpx"] = benchmark::Counter(
      mpx * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoadScale(benchmark::State &state) {
  BM_Load(state);
  perMegapixel(state);
}

void BM_SaveScale(benchmark::State &state) {
  BM_Save(state);
  perMegapixel(state);
}

BENCHMARK(BM_Load)->Apply(shapes);
BENCHMARK(BM_Save)->Apply(shapes);
BENCHMARK(BM_LoadScale)->Apply(scaling);
BENCHMARK(BM_SaveScale)->Apply(scaling);

} // namespace

BENCHMARK_MAIN();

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

#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_hosts.h"
#include "filter/result_codes.h"
#if defined(XBM_BENCH_MEMORY_KERNEL)
#include "host/kernel/memory_kernel.h"
#endif

namespace {

std::string benchFile(int32_t width, int32_t height, bool white) {
  const char *dir = getenv("XBM_BENCH_DIR");
  return std::string(dir != nullptr && *dir ? dir : "/tmp") + "/bench_" +
         std::to_string(width) + "x" + std::to_string(height) +
         (white ? "_white" : "_random") + "_" + std::to_string(getpid()) +
         ".xbm";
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
  if (saveImage(host, path.c_str(), width, height) != RESULT_OK ||
      !kernelInUse()) {
    state.SkipWithError("could not make the image");
    return;
  }
  Bitmap bitmap;
  for (auto _ : state) {
    if (loadImage(bitmap, path.c_str(), width, height) != RESULT_OK) {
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
      (saveImage(host, path.c_str(), width, height) != RESULT_OK ||
       !kernelInUse())) {
    state.SkipWithError("save failed");
    return;
  }
  for (auto _ : state) {
    if (saveImage(host, path.c_str(), width, height) != RESULT_OK) {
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

// The hosts of the in-process benchmarks: a save host that hands out a few
// random rows made once, in turn, and a load whose rows are discarded. One
// code for the native benchmark (bench_filter.cpp) and the WebAssembly one
// (bench_filter_web.cpp), so that both time the same work.
#ifndef XBM_BENCH_BENCH_HOSTS_H
#define XBM_BENCH_BENCH_HOSTS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "filter/host_records.h"
#include "host/kernel/corvane_kernel.h"

// The bitmap record with room for the palette the kernel stand-in keeps.
struct Bitmap {
  alignas(8) unsigned char record[CORVANE_BITMAP_RECORD_SIZE] = {};
  BitmapDesc *desc() { return reinterpret_cast<BitmapDesc *>(record); }
};

// Rows handed out by the save host: a few random rows, used in turn.
constexpr int32_t kRowPool = 64;

struct SaveHost {
  Bitmap bitmap; // first: the filter hands it back as the source
  std::vector<uint8_t> rows;
  std::vector<uint8_t> row;
  size_t rowBytes = 0;
  unsigned char colours[16] = {};
};

// A save host for a width x height image, random (std::mt19937, seed 1) or
// white with a sprinkle of black.
void makeHost(SaveHost &host, int32_t width, bool white);

// Saves the host's image, `height` rows, to `path`; the filter's result.
int32_t saveImage(SaveHost &host, const char *path, int32_t width,
                  int32_t height);

// Loads `path`, a width x height image, into `bitmap`, every row
// discarded; the filter's result.
int32_t loadImage(Bitmap &bitmap, const char *path, int32_t width,
                  int32_t height);

#endif

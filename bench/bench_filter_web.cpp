// fltLoad and fltSave in a WebAssembly module with the native benchmark's
// hosts (bench_hosts.h): a load whose rows are discarded and a save from a
// pool of random rows made once, over the in-memory kernel
// (host/kernel/memory_kernel.h). bench/web_bench.js times its calls beside
// bench_filter_memory's, which do the same work natively.
#include <emscripten/emscripten.h>
#include <stddef.h>

#include "bench/bench_hosts.h"
#include "host/kernel/memory_kernel.h"

namespace {

struct Hosts {
  SaveHost save;
  Bitmap load;
};

Hosts &hosts() {
  static Hosts h;
  return h;
}

} // namespace

extern "C" {

// Random rows for an image `width` pixels wide, as bench_filter.cpp's
// random images have them.
EMSCRIPTEN_KEEPALIVE void benchRows(int32_t width) {
  makeHost(hosts().save, width, false);
}

// fltSave of the rows to the memory file `name`: the result code.
EMSCRIPTEN_KEEPALIVE int32_t benchSave(const char *name, int32_t width,
                                       int32_t height) {
  return saveImage(hosts().save, name, width, height);
}

// fltLoad of the memory file `name`, rows discarded: the result code.
EMSCRIPTEN_KEEPALIVE int32_t benchLoad(const char *name, int32_t width,
                                       int32_t height) {
  return loadImage(hosts().load, name, width, height);
}

// Size of the memory file `name`, -1 when there is none.
EMSCRIPTEN_KEEPALIVE double benchFileSize(const char *name) {
  return static_cast<double>(memoryFileSize(name));
}

// The memory file's bytes, null when there is none.
EMSCRIPTEN_KEEPALIVE const unsigned char *benchFileBytes(const char *name) {
  size_t size = 0;
  return memoryFileBytes(name, size);
}

} // extern "C"

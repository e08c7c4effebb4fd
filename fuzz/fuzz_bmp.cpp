// The tool's BMP reader on arbitrary bytes: see pixel_harness.h for what
// every input is held to.
#include "fuzz/pixel_harness.h"
#include "host/convert/bmp_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  pixel_harness::checkSource<BmpSource>("input.bmp", data, size);
  return 0;
}

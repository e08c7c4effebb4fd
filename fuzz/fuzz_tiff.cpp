// The tool's TIFF reader on arbitrary bytes: see pixel_harness.h for what
// every input is held to.
#include "fuzz/pixel_harness.h"
#include "host/convert/tiff_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  pixel_harness::checkSource<TiffSource>("input.tiff", data, size);
  return 0;
}

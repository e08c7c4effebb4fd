// The tool's GIF reader on arbitrary bytes: see pixel_harness.h for what
// every input is held to.
#include "fuzz/pixel_harness.h"
#include "host/convert/gif_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  pixel_harness::checkSource<GifSource>("input.gif", data, size);
  return 0;
}

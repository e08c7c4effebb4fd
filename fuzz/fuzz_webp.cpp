// The tool's WebP reader on arbitrary bytes: see pixel_harness.h for what
// every input is held to.
#include "fuzz/pixel_harness.h"
#include "host/convert/webp_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  pixel_harness::checkSource<WebpSource>("input.webp", data, size);
  return 0;
}

// The tool's netpbm reader (PBM, PGM, PPM, PAM) on arbitrary bytes: see
// reader_harness.h for what every input is held to.
#include "fuzz/reader_harness.h"
#include "host/tool/pbm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  reader_harness::checkSource<PbmSource>("input.pbm", data, size);
  return 0;
}

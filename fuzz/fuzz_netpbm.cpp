// The tool's netpbm reader (PBM, PGM, PPM, PAM) on arbitrary bytes: see
// reader_harness.h for what every input is held to. The outcome must also
// be the model's (netpbm_model.h): the same refusal of the header or the
// data, the same size, the same rows.
#include "fuzz/netpbm_model.h"
#include "fuzz/reader_harness.h"
#include "host/convert/netpbm_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const reader_harness::Outcome got = reader_harness::checkSource(
      "input.pbm", data, size,
      [](KernelInput &&in) { return openNetpbm(std::move(in)); });
  const netpbm_model::Result want = netpbm_model::read(
      std::vector<uint8_t>(data, data + size), reader_harness::withinLimits);
  FUZZ_CHECK(got.code == want.code, got.code, want.code);
  if (want.code != ERR_INVALID_FORMAT)
    FUZZ_CHECK(got.size.width == want.size.width &&
                   got.size.height == want.size.height,
               got.size.width, want.size.width);
  FUZZ_CHECK(got.rows == want.rows, int64_t(got.rows.size()),
             int64_t(want.rows.size()));
  return 0;
}

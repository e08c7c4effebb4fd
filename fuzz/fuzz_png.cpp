// The tool's PNG reader on arbitrary bytes: see reader_harness.h for what
// every input is held to.
//
// libpng refuses a critical chunk whose CRC does not match, which would stop
// most mutations at the first chunk; so for every other input the harness
// puts right the CRC of each whole chunk before the reader sees it, and the
// rest keep theirs as the fuzzer made them.
#include <zlib.h>

#include "fuzz/reader_harness.h"
#include "host/convert/png_source.h"

namespace {

uint32_t bigEndian(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
         p[3];
}

void fixCrcs(std::vector<uint8_t> &png) {
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = bigEndian(&png[at]);
    if (length > png.size() - at - 12)
      break;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, &png[at + 4], static_cast<uInt>(length + 4)));
    uint8_t *to = &png[at + 8 + length];
    to[0] = static_cast<uint8_t>(crc >> 24);
    to[1] = static_cast<uint8_t>(crc >> 16);
    to[2] = static_cast<uint8_t>(crc >> 8);
    to[3] = static_cast<uint8_t>(crc);
    at += 12 + length;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // libpng sizes its row buffers from the header's width before the first
  // row, so wide images are left out before the reader sees them.
  if (size >= 24 && bigEndian(data + 16) > uint32_t(reader_harness::kMaxWidth))
    return 0;
  std::vector<uint8_t> fixed;
  if (size % 2 == 0) {
    fixed.assign(data, data + size);
    fixCrcs(fixed);
    fixed.shrink_to_fit();
    data = fixed.data();
  }
  reader_harness::checkSource("input.png", data, size, [](KernelInput &&in) {
    return openPng(std::move(in));
  });
  return 0;
}

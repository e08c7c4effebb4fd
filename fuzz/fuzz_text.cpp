// xbmParseLong and xbmReadLine directly, each against a model written from
// their documented rules.
//
// The input is taken as a NUL-terminated text for the parser (the model is
// not strtol: it is the rules spelled out once more, accumulating in a wide
// type) and as a file for the line reader, read line after line until the
// reader fails; every line, every result and every file position must be
// the model's. The file is read a second time with short reads, which must
// change nothing.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "fuzz/fuzz_kernel.h"
#include "fuzz/models.h"
#include "xbm/read/block_reader.h"
#include "xbm/read/line_reader.h"
#include "xbm/read/parse_long.h"

using namespace model;

namespace {

void checkParse(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str(); // up to the first NUL
  // The text in a buffer of its own size, so that a read past its NUL shows.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  const char *end = nullptr;
  const int32_t got = xbmParseLong(buffer.data(), &end);
  size_t consumed = 0;
  const int32_t want = modelParse(buffer.data(), &consumed);
  FUZZ_CHECK(got == want, got, want);
  FUZZ_CHECK(end == buffer.data() + consumed, end - buffer.data(),
             int64_t(consumed));
  FUZZ_CHECK(xbmParseLong(buffer.data(), nullptr) == want);
}

void checkLines(const uint8_t *data, size_t size, uint32_t readLimit) {
  static const char kName[] = "lines.txt";
  fuzz_kernel::reset();
  fuzz_kernel::putView(kName, data, size);
  fuzz_kernel::setReadLimit(readLimit);
  const std::vector<uint8_t> file(data, data + size);
  const int32_t handle =
      FileOpen(kName, KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  FUZZ_CHECK(handle >= 0);
  {
    XbmReader reader(handle, -1);
    FUZZ_CHECK(reader.ok());
    size_t at = 0;
    // Every successful line consumes at least one byte.
    for (size_t lines = 0; lines <= size; ++lines) {
      char line[kLineBufferSize];
      const int32_t result = xbmReadLine(&reader, line, kLineBufferSize);
      const ModelLine want = modelReadLine(file, at);
      FUZZ_CHECK(result == want.result, result, want.result);
      if (result != RESULT_OK)
        break;
      FUZZ_CHECK(line[kLineBufferSize - 1] == '\0');
      FUZZ_CHECK(std::string(line) == want.text, int64_t(strlen(line)),
                 int64_t(want.text.size()));
      int32_t position = -1;
      FUZZ_CHECK(reader.tell(&position) == RESULT_OK);
      FUZZ_CHECK(position == int64_t(want.next), position, int64_t(want.next));
      FUZZ_CHECK(want.next > at);
      at = want.next;
    }
  }
  FileClose(handle);
  fuzz_kernel::expectClean("xbmReadLine");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  checkParse(data, size);
  checkLines(data, size, 0);
  checkLines(data, size, 1 + size % 5);
  fuzz_kernel::reset();
  return 0;
}

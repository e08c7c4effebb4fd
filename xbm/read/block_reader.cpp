// The block reader: see block_reader.h.
#include "xbm/read/block_reader.h"

#include <string.h>

#include "filter/result_codes.h"
#include "kernel/services.h"
#include "xbm/common/branch_hints.h"
#include "xbm/common/check.h"

namespace {

constexpr int64_t kMaxPosition = INT32_MAX;

// Reads until `count` bytes are in or the kernel reports the end of the
// file: a kernel may return fewer bytes than asked before the end, and a
// short count is not the end of the text. Returns the number of bytes read,
// or -1 on a read error.
int32_t readFully(int32_t handle, char *bytes, int32_t count) {
  int32_t total = 0;
  while (total < count) {
    const int32_t n =
        FileRead(handle, bytes + total, static_cast<uint32_t>(count - total));
    if (XBM_UNLIKELY(n < 0))
      return -1;
    if (XBM_UNLIKELY(n == 0))
      break;
    total += n;
  }
  return total;
}

} // namespace

XbmReader::XbmReader(int32_t fileHandle, int32_t position)
    : handle(fileHandle), block(static_cast<char *>(MemAlloc(
                              kXbmReadCarry + kXbmBlockSize + kXbmReadSlack))) {
  forget();
  if (position >= 0) {
    known = true;
    origin = static_cast<int64_t>(position) - kXbmReadCarry;
    kernelAt = position;
  }
}

XbmReader::~XbmReader() {
  if (block != nullptr)
    MemFree(block);
}

void XbmReader::forget() {
  origin = 0;
  begin = end = at = kXbmReadCarry;
  if (block != nullptr)
    memset(block + end, 0, kXbmReadSlack);
  known = false;
  endOfFile = false;
  kernelAt = -1;
}

int32_t XbmReader::tell(int32_t *position) {
  if (!known) {
    const int32_t p = FileSeek(handle, 0, KERNEL_SEEK_CUR);
    if (p < 0)
      return ERR_FILE_SEEK;
    known = true;
    origin = static_cast<int64_t>(p) - kXbmReadCarry;
    kernelAt = p;
  }
  // The line rules keep every position a line ends at within 32 bits.
  XBM_CHECK(origin + at <= kMaxPosition);
  *position = static_cast<int32_t>(origin + at);
  return RESULT_OK;
}

void XbmReader::seek(int32_t position) {
  // Callers pass 0, a position `tell` gave, or a data offset of at least 1.
  XBM_CHECK(position >= 0);
  if (known && position >= origin + begin && position <= origin + end) {
    moveTo(static_cast<int32_t>(position - origin));
    return;
  }
  // Elsewhere the block is dropped; the kernel is moved when the next read
  // or a sync needs it there.
  const int64_t kernel = kernelAt;
  forget();
  known = true;
  origin = static_cast<int64_t>(position) - kXbmReadCarry;
  kernelAt = kernel;
}

int32_t XbmReader::fill(int32_t count) {
  // endOfFile is set only by a read, which needs a known position, and
  // forget() clears both.
  XBM_CHECK(!endOfFile || known);
  if (end - at >= count || endOfFile)
    return end - at;
  int32_t position;
  if (tell(&position) != RESULT_OK)
    return ERR_FILE_SEEK;
  // The unread bytes go just before the bytes about to be read.
  const int32_t carried = end - at;
  memmove(block + kXbmReadCarry - carried, block + at,
          static_cast<size_t>(carried));
  origin += at - (kXbmReadCarry - carried);
  begin = at = kXbmReadCarry - carried;
  end = kXbmReadCarry;
  memset(block + end, 0, kXbmReadSlack);

  const int64_t next = origin + kXbmReadCarry;
  if (kernelAt != next) {
    // `next` follows the last byte read, within 32 bits unless a kernel
    // reads a file past 2 GiB; the check keeps the cast below sound.
    if (next > kMaxPosition ||
        FileSeek(handle, static_cast<int32_t>(next), KERNEL_SEEK_SET) != next) {
      forget();
      return ERR_FILE_SEEK;
    }
    kernelAt = next;
  }
  const int32_t n = readFully(handle, block + kXbmReadCarry, kXbmBlockSize);
  if (XBM_UNLIKELY(n < 0)) {
    forget();
    return ERR_FILE_READ;
  }
  end = kXbmReadCarry + n;
  XBM_CHECK(0 <= begin && begin <= at && at <= end &&
            end <= kXbmReadCarry + kXbmBlockSize);
  memset(block + end, 0, kXbmReadSlack);
  kernelAt = next + n;
  endOfFile = n < kXbmBlockSize;
  return end - at;
}

int32_t XbmReader::sync() {
  if (!known)
    return RESULT_OK;
  const int64_t position = origin + at;
  if (kernelAt == position)
    return RESULT_OK;
  // The position is within 32 bits: seek takes one, and the line rules
  // refuse lines ending beyond.
  XBM_CHECK(position <= kMaxPosition);
  if (FileSeek(handle, static_cast<int32_t>(position), KERNEL_SEEK_SET) !=
      position) {
    forget();
    return ERR_FILE_SEEK;
  }
  kernelAt = position;
  return RESULT_OK;
}

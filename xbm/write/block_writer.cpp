// The block writer: see block_writer.h.
#include "xbm/write/block_writer.h"

#include "kernel/services.h"

// Stages bytes in one owned block; destruction frees it without writing, so the last bytes need a
// flush() first.
XbmWriter::XbmWriter(int32_t fileHandle)
    : handle(fileHandle), block(static_cast<unsigned char *>(
                              MemAlloc(kXbmBlockSize + kXbmWriteSlack))) {}

XbmWriter::~XbmWriter() {
  if (block != nullptr)
    MemFree(block);
}

bool XbmWriter::flush() {
  if (failed)
    return false;
  const uint32_t count = length;
  // Emptied before the write, so a failed block is never retried.
  length = 0;
  if (count != 0 &&
      FileWrite(handle, block, count) != static_cast<int32_t>(count))
    failed = true;
  return !failed;
}

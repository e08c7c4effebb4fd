// The block a save writes its file through.
//
// The header and the rows are staged in one buffer from the kernel's
// allocator (xbm/common/block_size.h) across row boundaries, and written when
// it is full and once at the end, so that a row costs no kernel call of its
// own. The bytes of the file are those of the text staged, wherever the
// writes fall. A failed or short write is remembered: every later flush
// fails too, and nothing more is written.
#ifndef XBM_WRITE_BLOCK_WRITER_H
#define XBM_WRITE_BLOCK_WRITER_H

#include <stdint.h>

#include "xbm/common/block_size.h"

// Bytes after the block a store of a word may reach.
constexpr uint32_t kXbmWriteSlack = 8;

struct XbmWriter {
  explicit XbmWriter(int32_t fileHandle);
  ~XbmWriter();
  XbmWriter(const XbmWriter &) = delete;
  XbmWriter &operator=(const XbmWriter &) = delete;

  // False when the block could not be allocated.
  bool ok() const { return block != nullptr; }

  // Writes the staged bytes and starts afresh; false on a failed or short
  // write, now or before.
  bool flush();

  uint32_t room() const { return kXbmBlockSize - length; }
  unsigned char *tail() { return block + length; }

  int32_t handle;
  unsigned char *block; // kXbmBlockSize + kXbmWriteSlack bytes
  uint32_t length = 0;  // bytes staged
  bool failed = false;
};

#endif

// The block a load or an information query reads its file through.
//
// The file is read a block at a time (xbm/common/block_size.h) into one
// buffer from the kernel's allocator, and the line reader, the header reader
// and the row decoder are served from it. The reader holds bytes and
// positions only: what they mean as text is the line rules' and the
// decoder's business (line_rules.h, row_decoder.h). It keeps the caller's file
// position apart from the kernel's: moving costs no kernel call, a refill
// continues where the last read ended (a seek is made only where it does
// not), and `sync` puts the kernel's position where the caller's is for a
// host that gets its file back.
//
// The block keeps room before the bytes read for the unread end of the
// previous block, so that a refill leaves the text from the position on in
// one piece, and NULs after the last byte read, so that a scan may look at a
// word at a time without running off the block.
#ifndef XBM_READ_BLOCK_READER_H
#define XBM_READ_BLOCK_READER_H

#include <stdint.h>

#include "xbm/common/block_size.h"

// Room before the bytes read: a line is at most this many bytes less one.
constexpr int32_t kXbmReadCarry = 256;
// NULs after the bytes read: the widest look ahead of a scan.
constexpr int32_t kXbmReadSlack = 16;

struct XbmReader {
  // `position`: the file's position when the caller knows it (0 for a file
  // just opened), or -1 to ask the kernel when it is first needed.
  XbmReader(int32_t fileHandle, int32_t position);
  ~XbmReader();
  XbmReader(const XbmReader &) = delete;
  XbmReader &operator=(const XbmReader &) = delete;

  // False when the block could not be allocated.
  bool ok() const { return block != nullptr; }

  // The caller's position in `*position`: RESULT_OK, or ERR_FILE_SEEK when
  // the kernel cannot tell it.
  int32_t tell(int32_t *position);
  // Moves the caller's position to `position` (from the start; not
  // negative). No kernel call is made: outside the block, the next refill or
  // sync moves the kernel (and reports a failure to).
  void seek(int32_t position);
  // Makes `count` bytes (at most kXbmReadCarry - 1) available from the
  // position, or all that remain before the end of the file: the number
  // available, ERR_FILE_READ or ERR_FILE_SEEK.
  int32_t fill(int32_t count);
  // Puts the kernel's position where the caller's is: RESULT_OK or
  // ERR_FILE_SEEK.
  int32_t sync();
  // Forgets the block and the position after a failed read: the kernel
  // moved by an unknown number of bytes.
  void forget();

  // The bytes from the position on: available() of them are the file's,
  // and kXbmReadSlack NULs follow.
  const char *bytes() const { return block + at; }
  int32_t available() const { return end - at; }
  // Moves the position over `count` of the bytes available.
  void skip(int32_t count) { at += count; }
  // The file offset of block index `index` (when the position is known).
  int64_t offsetAt(int32_t index) const { return origin + index; }

  int32_t handle;
  char *block; // kXbmReadCarry + kXbmBlockSize + kXbmReadSlack bytes
  // block[i] holds the file's byte at origin + i for begin <= i < end, and
  // the kXbmReadSlack bytes from block[end] on are NUL.
  int64_t origin;
  int32_t begin;
  int32_t end;
  int32_t at;       // the caller's position: origin + at
  bool known;       // whether origin (and so the position) is known
  bool endOfFile;   // the last read met the end of the file
  int64_t kernelAt; // the kernel's position when known, else -1
};

#endif

// The block a load or an information query reads its file through: a
// buffer with a read position and a write position, and the file offset of
// its first byte.
//
//   block    kXbmReadCarry + kXbmBlockSize + kXbmReadSlack bytes from the
//            kernel's allocator
//   origin   the file offset of block[0]: block[i] is the file's byte at
//            origin + i, for begin <= i < end (known says whether origin
//            is; until then only the bytes and indices are)
//   begin    the first byte that holds the file's data
//   at       the read position: the caller's position is origin + at
//   end      the write position: one past the last byte read from the file;
//            kXbmReadSlack NULs follow it, so that a scan may look a word at
//            a time without running off the block
//
//   always   0 <= begin <= at <= end <= kXbmReadCarry + kXbmBlockSize,
//            checked (XBM_CHECK) wherever at, begin or end moves
//
// fill() moves the write position on by reading the file, a block at a
// time (xbm/common/block_size.h); first it moves the unread bytes (at to
// end) down into the carry room before kXbmReadCarry, so that the text from
// the read position on stays in one piece. The read position moves forward
// by skip() and moveTo() alone, over bytes already read; seek() moves it
// anywhere, dropping the block when the position lies outside it.
//
// What a caller may use: bytes() and available() to look at the unread
// bytes, skip() and moveTo() to consume them, fill(), tell(), seek() and
// sync(). The line reader and the row decoder (line_reader.cpp,
// row_decoder.cpp, row_lines.h) also read block, at, end and origin to scan
// the text in place and to turn indices into file offsets (offsetAt); they
// write the position only through moveTo(). The reader holds bytes and
// positions only: what they mean as text is the line rules' and the
// decoder's business (line_rules.h, row_decoder.h).
//
// The caller's file position is kept apart from the kernel's (kernelAt):
// moving costs no kernel call, a refill continues where the last read ended
// (a seek is made only where it does not), and `sync` puts the kernel's
// position where the caller's is for a host that gets its file back.
#ifndef XBM_READ_BLOCK_READER_H
#define XBM_READ_BLOCK_READER_H

#include <stdint.h>

#include "xbm/common/block_size.h"
#include "xbm/common/check.h"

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
  void skip(int32_t count) { moveTo(at + count); }
  // Moves the position to block index `index`, within the bytes read.
  void moveTo(int32_t index) {
    XBM_CHECK(begin <= index && index <= end);
    at = index;
  }
  // The file offset of block index `index` (when the position is known).
  int64_t offsetAt(int32_t index) const { return origin + index; }

  int32_t handle;
  char *block;      // see above
  int64_t origin;   // the file offset of block[0]
  int32_t begin;    // the first index that holds the file's data
  int32_t end;      // the write position: one past the last byte read
  int32_t at;       // the read position: the caller's is origin + at
  bool known;       // whether origin (and so the position) is known
  bool endOfFile;   // the last read met the end of the file
  int64_t kernelAt; // the kernel's position when known, else -1
};

#endif

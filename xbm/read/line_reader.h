// The text line reader shared by the header reader and the row decoder.
//
// A line lives in a caller's buffer of kLineBufferSize bytes: at most 255
// characters and a NUL. The reader only replaces characters (tab, CR and LF
// by a space, the line's terminator by NUL) and never removes one, so
// character i of a line stood at file offset L + i, where L is the reader's
// position when it was called. The file is read through a block
// (block_reader.h), so a line costs no kernel call of its own.
//
// Lines end at LF or CR once a visible character has been seen; line ends
// before that (blank lines) merge into the line that follows. A line that
// fills the buffer without a line end is cut right after its last comma, so
// a literal is never split between two reads; without a comma it is bad
// data. Any byte other than tab, LF, CR and 0x20-0x7E is bad data.
#ifndef XBM_READ_LINE_READER_H
#define XBM_READ_LINE_READER_H

#include <stdint.h>

struct XbmReader;

// Size of every line buffer the reading side uses.
constexpr int32_t kLineBufferSize = 256;

// Reads one line from the reader's position into `buffer` (of `size` bytes,
// at most kXbmReadCarry) and moves the position right after what the line
// consumed. Returns RESULT_OK, ERR_BAD_BUFFER (unusable buffer),
// ERR_FILE_SEEK, ERR_FILE_READ, or ERR_BAD_DATA (end of file, a byte
// outside printable ASCII, or a full buffer without a comma).
int32_t xbmReadLine(XbmReader *reader, char *buffer, int32_t size);

// Where a line ends, in the text from its start.
struct XbmLineExtent {
  int32_t length;   // its characters (the terminator not included)
  int32_t consumed; // the bytes it takes up (the terminator included)
  int32_t visible;  // index of its first visible character, or -1
  bool terminated;  // it ends at a line end
};

// The rules of a line on the `n` bytes of `text` (at most 255), which are
// all there are before the end of the file unless `full`: the line reader's
// rules, without copying. Returns RESULT_OK or ERR_BAD_DATA.
int32_t xbmFindLine(const char *text, int32_t n, bool full,
                    XbmLineExtent *line);

// Where a full line without a line end is cut: right after the last comma
// of the `n` bytes of `text`, so that no literal is split (the length of
// the line), or -1 when they hold no comma (bad data).
int32_t xbmCutAfterLastComma(const char *text, int32_t n);

// xbmFindLine's answer for the common line, in fewer steps: for the `n`
// bytes of `text` (at most 255) whose first byte is no line end, space or
// tab, the index of the line end that ends the line there;
// kXbmNoLineEnd when none of those bytes is a line end or bad data, and
// kXbmBadByte when one is bad data (the first included) before any line
// end.
constexpr int32_t kXbmNoLineEnd = -1;
constexpr int32_t kXbmBadByte = -2;
int32_t xbmFindLineEnd(const char *text, int32_t n);

// Reads until `count` bytes are in or the kernel reports the end of the
// file: a kernel may return fewer bytes than asked before the end, and a
// short count is not the end of the text. Returns the number of bytes read,
// or -1 on a read error.
int32_t xbmReadFully(int32_t handle, void *buffer, int32_t count);
#endif

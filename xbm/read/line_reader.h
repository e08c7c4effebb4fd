// The header reader's lines: the line at the block reader's position,
// copied into a buffer of its own.
//
// A line lives in a caller's buffer of kLineBufferSize bytes: at most
// kXbmLineWindow characters (line_rules.h says where a line ends) and a
// NUL. Only characters are replaced (tab, CR and LF by a space, the line's
// terminator by NUL), never removed, so character i of a line stood at file
// offset L + i, where L is the reader's position when it was called. The
// file is read through the block (block_reader.h), so a line costs no
// kernel call of its own.
#ifndef XBM_READ_LINE_READER_H
#define XBM_READ_LINE_READER_H

#include <stdint.h>

#include "xbm/read/line_rules.h"

struct XbmReader;

// Size of every line buffer the reading side uses.
constexpr int32_t kLineBufferSize = kXbmLineWindow + 1;

// Reads one line from the reader's position into `buffer` (of `size`
// bytes, which must be kLineBufferSize) and moves the position right after
// what the line consumed. Returns RESULT_OK, ERR_BAD_BUFFER (unusable
// buffer), ERR_FILE_SEEK, ERR_FILE_READ, or ERR_BAD_DATA (end of file, a
// byte outside printable ASCII, or a full window without a comma).
int32_t xbmReadLine(XbmReader *reader, char *buffer, int32_t size);

#endif

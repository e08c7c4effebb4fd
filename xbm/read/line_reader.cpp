// The line reader: see line_reader.h.
#include "xbm/read/line_reader.h"

#include "filter/result_codes.h"
#include "kernel/probe.h"
#include "xbm/common/branch_hints.h"
#include "xbm/read/block_reader.h"

static_assert(kLineBufferSize <= kXbmReadCarry,
              "a line's bytes fit the room before a block's");

int32_t xbmReadLine(XbmReader *reader, char *buffer, int32_t size) {
  if (size != kLineBufferSize ||
      !xbmIsWritable(buffer, static_cast<uint32_t>(size - 1)))
    return ERR_BAD_BUFFER;
  buffer[size - 1] = '\0';
  int32_t start;
  if (XBM_UNLIKELY(reader->tell(&start) != RESULT_OK))
    return ERR_FILE_SEEK;
  const int32_t n = reader->fill(kXbmLineWindow);
  if (XBM_UNLIKELY(n < 0))
    return n;

  const char *text = reader->block + reader->at;
  XbmLineExtent line;
  const int32_t result = xbmFindLine(text, n, start, &line);
  if (XBM_UNLIKELY(result != RESULT_OK))
    return result;
  // The line's characters, with tabs and the line ends before its first
  // visible character (the only ones in it) made spaces.
  for (int32_t i = 0; i < line.length; ++i) {
    const char c = text[i];
    buffer[i] = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  }
  buffer[line.length] = '\0';
  reader->skip(line.consumed);
  return RESULT_OK;
}

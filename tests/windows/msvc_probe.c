/* A host built as Microsoft's compiler builds one (clang for
 * i686-pc-windows-msvc, linked by lld-link against the import libraries in
 * that compiler's format, xbmfilter.lib and corvane_kernel.lib), with no C
 * library at all: it calls the three exports and every kernel service once
 * through the installed headers, so each call crosses the boundary as
 * __stdcall. Writes probe.xbm in the working folder, asks fltInfo about it,
 * and exits with 0 when every result is as expected; otherwise each set bit
 * of the exit status is one result that was not. */
#include "filter/exports.h"
#include "filter/host_records.h"
#include "filter/result_codes.h"
#include "kernel/services.h"

/* What the compiler may call for copies and clearing of its own. */
void *memset(void *to, int value, size_t count);
void *memcpy(void *to, const void *from, size_t count);
void *memset(void *to, int value, size_t count) {
  unsigned char *bytes = (unsigned char *)to;
  while (count-- > 0)
    *bytes++ = (unsigned char)value;
  return to;
}
void *memcpy(void *to, const void *from, size_t count) {
  unsigned char *bytes = (unsigned char *)to;
  const unsigned char *source = (const unsigned char *)from;
  while (count-- > 0)
    *bytes++ = *source++;
  return to;
}

static void put32(unsigned char *at, uint32_t value) {
  memcpy(at, &value, sizeof value);
}
static int32_t get32(const unsigned char *at) {
  int32_t value;
  memcpy(&value, at, sizeof value);
  return value;
}

static const char text[] = "#define probe_width 11\n"
                           "#define probe_height 3\n"
                           "static unsigned char probe_bits[] = {\n"
                           "0x01, 0x02, 0x03, 0x04, 0x05, 0x06};\n";

int XBM_CALL probe(void) {
  unsigned char request[XBM_INFO_REQUEST_SIZE];
  unsigned char info[XBM_FILE_INFO_SIZE];
  unsigned char bitmap[124];
  const unsigned char colours[8] = {255, 255, 255, 0, 0, 0, 0, 0};
  char start[8];
  unsigned char *infoAddress = info;
  const uint32_t length = sizeof text - 1;
  void *block = MemAlloc(16);
  int32_t file;
  int bad = 0;

  bad |= (fltInfo(0) != ERR_NULL_REQUEST) << 0;
  bad |= (fltLoad(0) != ERR_NULL_REQUEST) << 1;
  bad |= (fltSave(0) != ERR_NULL_REQUEST) << 2;
  bad |= (block == 0) << 3;
  MemFree(block);

  file = FileOpen("probe.xbm",
                  KERNEL_OPEN_WRITE_ONLY | KERNEL_OPEN_CREATE |
                      KERNEL_OPEN_TRUNCATE,
                  KERNEL_MODE_READ | KERNEL_MODE_WRITE);
  bad |= (FileWrite(file, text, length) != (int32_t)length) << 4;
  bad |= (FileClose(file) != 0) << 5;

  file = FileOpen("probe.xbm", KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  memset(request, 0, sizeof request);
  memset(info, 0, sizeof info);
  put32(request + XBM_INFO_FILE_HANDLE, (uint32_t)file);
  memcpy(request + XBM_INFO_FILE_INFO, &infoAddress, sizeof infoAddress);
  bad |= (fltInfo((InfoRequest *)request) != RESULT_OK) << 6;
  bad |= (get32(info + XBM_FILE_INFO_WIDTH) != 11 ||
          get32(info + XBM_FILE_INFO_HEIGHT) != 3)
         << 7;
  bad |= (FileSeek(file, 8, KERNEL_SEEK_SET) != 8) << 8;
  bad |= (FileRead(file, start, 5) != 5 || start[0] != 'p' || start[4] != 'e')
         << 9;
  bad |= (FileClose(file) != 0) << 10;

  bad |= (SetBitmapPalette(0, colours, 2) != -1) << 11;
  bad |= (SetBitmapPalette(bitmap, colours, 2) != 2) << 12;
  return bad;
}

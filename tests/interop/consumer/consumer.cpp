// Prints "WIDTH HEIGHT SIZE" of an XBM file, asking the installed filter
// through records laid out with the positions of its own header; given
// --version, the version the headers give, as "MAJOR.MINOR.PATCH STRING".
#include <stdio.h>
#include <string.h>

#include "filter/exports.h"
#include "filter/host_records.h"
#include "filter/result_codes.h"
#include "kernel/services.h"

namespace {

int32_t int32At(const unsigned char *record, size_t position) {
  int32_t value;
  memcpy(&value, record + position, sizeof value);
  return value;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2)
    return 2;
  if (strcmp(argv[1], "--version") == 0) {
    printf("%d.%d.%d %s\n", XBM_FILTER_VERSION_MAJOR, XBM_FILTER_VERSION_MINOR,
           XBM_FILTER_VERSION_PATCH, XBM_FILTER_VERSION_STRING);
    return 0;
  }
  const int32_t file =
      FileOpen(argv[1], KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  if (file < 0)
    return 1;
  alignas(8) unsigned char request[XBM_INFO_REQUEST_SIZE] = {};
  alignas(8) unsigned char info[XBM_FILE_INFO_SIZE] = {};
  unsigned char *infoAddress = info;
  memcpy(request + XBM_INFO_FILE_HANDLE, &file, sizeof file);
  memcpy(request + XBM_INFO_FILE_INFO, &infoAddress, sizeof infoAddress);
  const int32_t result = fltInfo(reinterpret_cast<InfoRequest *>(request));
  FileClose(file);
  if (result != RESULT_OK) {
    printf("result %d\n", result);
    return 1;
  }
  printf("%d %d %d\n", int32At(info, XBM_FILE_INFO_WIDTH),
         int32At(info, XBM_FILE_INFO_HEIGHT),
         int32At(info, XBM_FILE_INFO_IMAGE_SIZE));
  return 0;
}

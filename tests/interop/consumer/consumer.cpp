// Prints "WIDTH HEIGHT SIZE" of an XBM file, asking the installed filter
// through records built with its own header.
#include <stdio.h>

#include "filter/exports.h"
#include "filter/host_records.h"
#include "filter/result_codes.h"
#include "kernel/services.h"

using namespace host_records;

int main(int argc, char **argv) {
  if (argc != 2)
    return 2;
  const int32_t file =
      FileOpen(argv[1], KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  if (file < 0)
    return 1;
  alignas(8) unsigned char request[kInfoRequestSize] = {};
  alignas(8) unsigned char info[kFileInfoSize] = {};
  InfoRequest *r = reinterpret_cast<InfoRequest *>(request);
  FileInfo *f = reinterpret_cast<FileInfo *>(info);
  setInfoFileHandle(r, file);
  setInfoFileInfo(r, f);
  const int32_t result = fltInfo(r);
  FileClose(file);
  if (result != RESULT_OK) {
    printf("result %d\n", result);
    return 1;
  }
  printf("%d %d %d\n", fileInfoWidth(f), fileInfoHeight(f),
         fileInfoImageSize(f));
  return 0;
}

#include "filter/info.h"

#include "filter/record_access.h"
#include "filter/result_codes.h"
#include "kernel/guards.h"
#include "kernel/services.h"
#include "xbm/read/ascii.h"
#include "xbm/read/header_reader.h"
#include "xbm/read/image_size.h"
#include "xbm/read/line_reader.h"

namespace {

// The sniff looks at this many bytes from the start of the file.
constexpr int32_t kSniffSize = 1024;
constexpr char kSniffDelimiters[] = " \t\n\r";

// Whether the text starts like a DXF drawing: a "999" comment group, or a
// "0" group code followed by "SECTION", compared as whole tokens ignoring
// the case of A-Z.
bool startsLikeDxf(const char *text, const char *end) {
  ascii::Token first, second;
  if (!ascii::nextToken(text, end, kSniffDelimiters, &first))
    return false;
  if (ascii::equalsIgnoreCase(first.begin, first.size(), "999"))
    return true;
  return ascii::equalsIgnoreCase(first.begin, first.size(), "0") &&
         ascii::nextToken(first.end, end, kSniffDelimiters, &second) &&
         ascii::equalsIgnoreCase(second.begin, second.size(), "SECTION");
}

} // namespace

int32_t xbmIsDxf(const InfoRequest *request) {
  KernelBuffer buffer(kSniffSize);
  if (!buffer.ok())
    return ERR_FAILURE;
  const int32_t handle = host_records::infoFileHandle(request);
  // Without the start of the file nothing can be examined: a DXF drawing
  // would pass for XBM text, so a failed seek fails the query. A failed
  // read leaves no bytes to examine.
  if (FileSeek(handle, 0, KERNEL_SEEK_SET) != 0)
    return ERR_FILE_SEEK;
  int32_t n = xbmReadFully(handle, buffer.bytes(), kSniffSize);
  if (n < 0)
    n = 0;
  if (!startsLikeDxf(buffer.chars(), buffer.chars() + n))
    return ERR_INVALID_FORMAT;
  // The host gets its file back at the start; when it cannot, it learns
  // that the position is unknown.
  if (FileSeek(handle, 0, KERNEL_SEEK_SET) != 0)
    return ERR_FILE_SEEK;
  return 1;
}

int32_t xbmInfo(InfoRequest *request) {
  FileInfo *info = host_records::infoFileInfo(request);
  if (info == nullptr)
    return ERR_BAD_BUFFER;

  const int32_t dxf = xbmIsDxf(request);
  if (dxf == 1)
    return ERR_INVALID_FORMAT;
  if (dxf == ERR_FILE_SEEK)
    return ERR_FILE_SEEK;

  XbmHeader header;
  const int32_t result =
      xbmReadHeader(host_records::infoFileHandle(request), &header);
  if (result != RESULT_OK)
    return result;

  const int32_t bitsPerPixel = 1;
  const int64_t size = xbmImageSize(bitsPerPixel, header.width, header.height);
  if (size < 0)
    return ERR_INVALID_FORMAT;

  host_records::setFileInfoFormat(info, XBM_FORMAT_ID);
  host_records::setFileInfoWidth(info, header.width);
  host_records::setFileInfoHeight(info, header.height);
  host_records::setFileInfoBitsPerPixel(info, bitsPerPixel);
  host_records::setFileInfoImageSize(info, static_cast<int32_t>(size));
  host_records::setFileInfoField64(info, 1);
  host_records::setFileInfoField68(info, 0);
  return RESULT_OK;
}

#include "filter/info.h"

#include "filter/record_access.h"
#include "filter/result_codes.h"
#include "kernel/guards.h"
#include "kernel/services.h"
#include "xbm/common/ascii.h"
#include "xbm/common/image_size.h"
#include "xbm/read/block_reader.h"
#include "xbm/read/header_reader.h"

namespace {

// The sniff looks at this many bytes from the start of the file (one
// block's read holds them: the block is larger).
constexpr int32_t kSniffSize = 1024;
static_assert(kSniffSize <= kXbmBlockSize, "the sniff's bytes fit a block");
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

// What the sniff found at the start of the file.
enum class DxfSniff {
  NotDxf,   // the reader's position is after the bytes examined (the first
            // kSniffSize)
  Dxf,      // the file starts like a DXF drawing, and is back at offset 0
  Unplaced, // its start cannot be reached, or it is DXF and cannot be put
            // back: the position is unknown
};

// Whether the reader's file starts like a DXF drawing (startsLikeDxf).
DxfSniff xbmIsDxf(XbmReader *reader) {
  // Without the start of the file nothing can be examined: a DXF drawing
  // would pass for XBM text, so a kernel that cannot get there fails the
  // query. Moving the reader costs no kernel call; the fill that follows
  // moves the kernel and reports a failure to. A failed read leaves no bytes to
  // examine (and the position where the kernel left it).
  reader->seek(0);
  int32_t n = reader->fill(1);
  if (n == ERR_FILE_SEEK)
    return DxfSniff::Unplaced;
  if (n < 0)
    n = 0;
  if (n > kSniffSize)
    n = kSniffSize;
  const char *text = reader->bytes();
  if (!startsLikeDxf(text, text + n)) {
    reader->skip(n);
    return DxfSniff::NotDxf;
  }
  // The host gets its file back at the start; when it cannot, it learns
  // that the position is unknown.
  if (reader->sync() != RESULT_OK)
    return DxfSniff::Unplaced;
  return DxfSniff::Dxf;
}

} // namespace

int32_t xbmInfo(InfoRequest *request) {
  FileInfo *info = host_records::infoFileInfo(request);
  if (info == nullptr)
    return ERR_BAD_BUFFER;
  // The host's file is read through a block; its position is where the
  // query leaves it once the reader syncs.
  XbmReader reader(host_records::infoFileHandle(request), -1);
  if (!reader.ok())
    return ERR_NO_MEMORY;

  const DxfSniff dxf = xbmIsDxf(&reader);
  if (dxf == DxfSniff::Dxf)
    return ERR_INVALID_FORMAT;
  if (dxf == DxfSniff::Unplaced)
    return ERR_FILE_SEEK;

  XbmHeader header;
  const int32_t result = xbmReadHeader(&reader, &header);
  if (reader.sync() != RESULT_OK)
    return ERR_FILE_SEEK;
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

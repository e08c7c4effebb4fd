/*
 * Decodes the first image of a GIF into rows of 8-bit colour through giflib. The constructor opens
 * the library on top of the KernelInput and runs readHeader up to the first image descriptor,
 * which settles size, palette and transparency; readRow8 then turns one row of indices into
 * samples per call. Both work on State, whose address giflib hands back to readBytes. Exceptions
 * from the input are parked there and rethrown by fail, so they do not unwind through C code.
 */
#include "host/convert/gif_source.h"

#include <string.h>

#include <exception>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

struct GifSource::State {
  explicit State(KernelInput &&input) : in(std::move(input)) {}
  ~State() {
    // Null when DGifOpen failed. Closing in the destructor's body, before the members go, lets in
    // outlive the library's use of it.
    if (gif != nullptr) {
      int error = 0;
      DGifCloseFile(gif, &error);
    }
  }

  KernelInput in;
  std::exception_ptr streamError;
  GifFileType *gif = nullptr;
  int transparent = -1; // the transparent index, or -1
  uint8_t palette[256 * 3] = {};
  int paletteSize = 0;
  bool interlaced = false;
  std::vector<uint8_t> indices; // one row, or an interlaced image whole
  int32_t nextRow = 0;

  [[noreturn]] void fail(int32_t code, const std::string &what, int error) {
    // A parked input error goes first, since giflib sees it only as a short read and would report
    // that instead.
    if (streamError)
      std::rethrow_exception(streamError);
    const char *words = GifErrorString(error);
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM)
      code = ERR_NO_MEMORY;
    throw ToolError(in.path(), code,
                    words != nullptr ? what + " (GIF: " + words + ")" : what);
  }
  [[noreturn]] void fail(int32_t code, const std::string &what) {
    fail(code, what, gif != nullptr ? gif->Error : 0);
  }
  void readLine(uint8_t *into, int width) {
    if (DGifGetLine(gif, into, width) == GIF_ERROR)
      fail(ERR_BAD_DATA, "GIF data is damaged");
  }
  void readHeader(ImageSize &size);
};

namespace {

int readBytes(GifFileType *gif, GifByteType *into, int count) {
  GifSource::State &s = *static_cast<GifSource::State *>(gif->UserData);
  // After one failed read the later ones give 0 bytes, so the first exception is the one kept.
  if (s.streamError || count <= 0)
    return 0;
  try {
    return static_cast<int>(s.in.read(into, static_cast<size_t>(count)));
  } catch (...) {
    s.streamError = std::current_exception();
    return 0;
  }
}

} // namespace

void GifSource::State::readHeader(ImageSize &size) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR)
      fail(ERR_BAD_DATA, "GIF data is damaged");
    if (type == TERMINATE_RECORD_TYPE)
      fail(ERR_BAD_DATA, "a GIF file without an image", 0);
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType *block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        fail(ERR_BAD_DATA, "GIF data is damaged");
      while (block != nullptr) {
        GraphicsControlBlock control;
        // block[0] is the length of the sub-block, with its data from block + 1. A later control
        // ahead of the image replaces an earlier one, and TransparentColor is -1 when none is set.
        if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4 &&
            DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
          transparent = control.TransparentColor;
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
          fail(ERR_BAD_DATA, "GIF data is damaged");
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE)
      fail(ERR_BAD_DATA, "GIF data is damaged", 0);
    if (DGifGetImageDesc(gif) == GIF_ERROR)
      fail(ERR_BAD_DATA, "GIF data is damaged");
    break;
  }
  const GifImageDesc &image = gif->Image;
  const ColorMapObject *map =
      image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
  if (map == nullptr)
    fail(ERR_BAD_DATA, "a GIF image without a colour table", 0);
  paletteSize = map->ColorCount < 256 ? map->ColorCount : 256;
  for (int i = 0; i < paletteSize; ++i) {
    palette[3 * i] = map->Colors[i].Red;
    palette[3 * i + 1] = map->Colors[i].Green;
    palette[3 * i + 2] = map->Colors[i].Blue;
  }
  // No pixel that readRow8 accepts can have such an index, so an alpha channel would be 255
  // throughout.
  if (transparent >= paletteSize)
    transparent = -1;
  reader_support::checkSize(in.path(), "GIF", image.Width, image.Height);
  size.width = image.Width;
  size.height = image.Height;
  interlaced = image.Interlace;
  // readRow8 holds an interlaced image whole, a byte for each pixel: 640x480 is put to checkHeld
  // as 307200.
  if (interlaced)
    reader_support::checkHeld(
        in.path(), "interlaced GIF", image.Width, image.Height,
        uint64_t(image.Width) * uint64_t(image.Height), "palette indices");
}

GifSource::GifSource(KernelInput &&in) : state_(new State(std::move(in))) {
  State &s = *state_;
  int error = 0;
  // DGifOpen already calls readBytes for the file's header, so State has to be complete by now. On
  // failure there is no gif->Error to ask, and the reason comes through error.
  s.gif = DGifOpen(&s, readBytes, &error);
  if (s.gif == nullptr)
    s.fail(ERR_INVALID_FORMAT, "not a GIF image this tool can read", error);
  s.readHeader(size_);
}

GifSource::~GifSource() = default;

PixelLayout GifSource::layout() const {
  PixelLayout l;
  l.maxval = 255;
  l.colours = 3;
  // readRow8 makes the same test for its sample count; the two must agree, or rows would not fit
  // the layout announced.
  l.alpha = state_->transparent >= 0;
  l.samplesPerPixel = l.alpha ? 4 : 3;
  return l;
}

void GifSource::readRow8(uint8_t *samples) {
  State &s = *state_;
  const size_t width = static_cast<size_t>(size_.width);
  const uint8_t *row;
  if (!s.interlaced) {
    s.indices.resize(width);
    s.readLine(s.indices.data(), size_.width);
    row = s.indices.data();
  } else {
    // In a 10-row image the file holds rows 0, 8, 4, 2, 6 and then the odd ones, so row 1 comes
    // sixth. The first call therefore decodes everything, and later calls pick their row from
    // memory.
    if (s.indices.empty()) {
      // The passes: every 8th row from 0, every 8th from 4, every 4th from
      // 2, every 2nd from 1.
      s.indices.resize(width * static_cast<size_t>(size_.height));
      static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = kStart[pass]; y < size_.height; y += kStep[pass])
          s.readLine(&s.indices[width * static_cast<size_t>(y)], size_.width);
    }
    row = &s.indices[width * static_cast<size_t>(s.nextRow)];
  }
  const size_t spp = s.transparent >= 0 ? 4 : 3;
  for (size_t x = 0; x < width; ++x) {
    const int index = row[x];
    // With 4 colours an index of 7 stops here; without the test it would take the zeroed rest of
    // palette and come out black.
    if (index >= s.paletteSize)
      throw ToolError(s.in.path(), ERR_BAD_DATA,
                      "GIF row " + std::to_string(s.nextRow) +
                          " has colour index " + std::to_string(index) +
                          ", beyond the " + std::to_string(s.paletteSize) +
                          " colours");
    uint8_t *p = samples + spp * x;
    memcpy(p, &s.palette[3 * index], 3);
    if (spp == 4)
      p[3] = index == s.transparent ? 0 : 255;
  }
  // Also selects the row of an interlaced image, so there may be no more calls than the image has
  // rows.
  ++s.nextRow;
}

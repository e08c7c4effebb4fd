// Picture files made for the readers' tests: JPEG, GIF, WebP and TIFF by
// their own libraries' encoders, BMP byte by byte, each with the pixels a
// test expects of it.
#ifndef XBM_TESTS_READERS_PICTURE_FILES_H
#define XBM_TESTS_READERS_PICTURE_FILES_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>

#include "host/convert/bmp_source.h"
#include "host/convert/gif_source.h"
#include "host/convert/jpeg_source.h"
#include "host/convert/tiff_source.h"
#include "host/convert/webp_source.h"

namespace pictures {

using Bytes = std::vector<uint8_t>;

// A JPEG of a gradient, `components` 1 or 3, with APP1 segments of the
// given bodies after the start marker.
inline Bytes jpeg(int width, int height, int components, bool progressive,
                  const std::vector<Bytes> &app1) {
  jpeg_compress_struct c;
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char *out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (progressive)
    jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  for (const Bytes &body : app1)
    jpeg_write_marker(&c, JPEG_APP0 + 1, body.data(),
                      static_cast<unsigned int>(body.size()));
  std::vector<JSAMPLE> row(size_t(width) * components);
  while (c.next_scanline < c.image_height) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<JSAMPLE>((i * 5 + c.next_scanline * 3) % 256);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes file(out, out + size);
  free(out);
  return file;
}

inline int gifWrite(GifFileType *gif, const GifByteType *bytes, int count) {
  Bytes &out = *static_cast<Bytes *>(gif->UserData);
  out.insert(out.end(), bytes, bytes + count);
  return count;
}

// A GIF of 4 colours (colour i: 60 i, 255 - 60 i, i), pixel (x, y) of index
// (x + y) % 4, `transparent` the transparent index or -1.
inline Bytes gif(int width, int height, bool interlaced, int transparent) {
  Bytes out;
  int error = 0;
  GifFileType *g = EGifOpen(&out, gifWrite, &error);
  GifColorType colours[4];
  for (int i = 0; i < 4; ++i)
    colours[i] = {uint8_t(60 * i), uint8_t(255 - 60 * i), uint8_t(i)};
  ColorMapObject *map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, width, height, 2, 0, map);
  if (transparent >= 0) {
    GraphicsControlBlock control = {0, false, 0, transparent};
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, block);
  }
  EGifPutImageDesc(g, 0, 0, width, height, interlaced, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  // Interlaced rows go in their passes' order.
  std::vector<int> order;
  if (interlaced) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < height; y += step[pass])
        order.push_back(y);
  } else {
    for (int y = 0; y < height; ++y)
      order.push_back(y);
  }
  for (int y : order) {
    for (int x = 0; x < width; ++x)
      line[size_t(x)] = GifPixelType((x + y) % 4);
    EGifPutLine(g, line.data(), width);
  }
  EGifCloseFile(g, &error);
  GifFreeMapObject(map);
  return out;
}

// A lossless WebP with alpha of a gradient.
inline Bytes webpLossless(int width, int height) {
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  for (size_t i = 0; i < rgba.size(); ++i)
    rgba[i] = static_cast<uint8_t>(i * 7 % 256);
  uint8_t *out = nullptr;
  const size_t size =
      WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
  Bytes file(out, out + size);
  WebPFree(out);
  return file;
}

// The samples of the TIFF files: sample k of pixel (x, y).
inline uint32_t tiffSample(int x, int y, uint32_t k) {
  return uint32_t(x * 7 + y * 3 + int(k) * 11) * 2654435761u >> 7;
}

// A TIFF of tiffSample()s at `bits` (grey, RGB, or palette indices with a
// colour map), written by libtiff into a file and read back.
inline Bytes tiff(uint32_t width, uint32_t height, int bits, int samples,
                  const std::vector<uint16_t> &colourMap, bool whiteIsZero,
                  uint16_t orientation, bool tiled) {
  const std::string path = ::testing::TempDir() + "made.tif";
  TIFF *t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
  const uint16_t photometric = !colourMap.empty() ? PHOTOMETRIC_PALETTE
                               : samples == 3     ? PHOTOMETRIC_RGB
                               : whiteIsZero      ? PHOTOMETRIC_MINISWHITE
                                                  : PHOTOMETRIC_MINISBLACK;
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  if (!colourMap.empty()) {
    const size_t n = colourMap.size() / 3;
    TIFFSetField(t, TIFFTAG_COLORMAP, colourMap.data(), colourMap.data() + n,
                 colourMap.data() + 2 * n);
  }
  const uint32_t top = (1u << bits) - 1;
  auto pack = [&](uint32_t y, uint32_t x0, uint32_t count, uint8_t *to) {
    const size_t bytes = (size_t(count) * samples * bits + 7) / 8;
    memset(to, 0, bytes);
    for (uint32_t x = 0; x < count; ++x)
      for (int k = 0; k < samples; ++k) {
        const uint32_t v =
            x0 + x < width ? tiffSample(int(x0 + x), int(y), uint32_t(k)) & top
                           : 0;
        const size_t i = size_t(x) * samples + k;
        if (bits == 16) {
          reinterpret_cast<uint16_t *>(to)[i] = uint16_t(v);
        } else if (bits == 8) {
          to[i] = uint8_t(v);
        } else {
          const size_t bit = i * bits;
          to[bit / 8] |= uint8_t(v << (8 - bits - bit % 8));
        }
      }
  };
  if (tiled) {
    const uint32_t tw = 16, tl = 16;
    TIFFSetField(t, TIFFTAG_TILEWIDTH, tw);
    TIFFSetField(t, TIFFTAG_TILELENGTH, tl);
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
    const size_t rowBytes = static_cast<size_t>(TIFFTileRowSize(t));
    for (uint32_t ty = 0; ty < height; ty += tl)
      for (uint32_t tx = 0; tx < width; tx += tw) {
        for (uint32_t y = 0; y < tl; ++y)
          pack(ty + y, tx, tw, &tile[y * rowBytes]);
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
  } else if (width <= 4096) {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)));
    for (uint32_t y = 0; y < height; ++y) {
      pack(y, 0, width, row.data());
      TIFFWriteScanline(t, row.data(), y, 0);
    }
  } else {
    // A header alone: its size is all a test of limits needs.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
    std::vector<uint8_t> row(16);
    TIFFWriteRawStrip(t, 0, row.data(), row.size());
  }
  TIFFClose(t);
  Bytes file;
  FILE *f = fopen(path.c_str(), "rb");
  for (int ch; f != nullptr && (ch = fgetc(f)) != EOF;)
    file.push_back(uint8_t(ch));
  if (f != nullptr)
    fclose(f);
  return file;
}

// --- BMP, byte by byte ------------------------------------------------------

inline void le(Bytes &b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b.push_back(uint8_t(v >> (8 * i)));
}

// A BMP: file header, a 40-byte (or longer) header, then `extra` (masks,
// palette) and `pixels`.
inline Bytes bmpFile(int32_t width, int32_t height, uint16_t bits,
                     uint32_t compression, uint32_t colours, const Bytes &extra,
                     const Bytes &pixels, uint32_t infoSize = 40,
                     const Bytes &inHeader = {}) {
  Bytes b = {'B', 'M'};
  const uint32_t at = 14 + infoSize + uint32_t(extra.size());
  le(b, at + uint32_t(pixels.size()), 4);
  le(b, 0, 4);
  le(b, at, 4);
  le(b, infoSize, 4);
  le(b, uint32_t(width), 4);
  le(b, uint32_t(height), 4);
  le(b, 1, 2);
  le(b, bits, 2);
  le(b, compression, 4);
  le(b, uint32_t(pixels.size()), 4);
  le(b, 2835, 4);
  le(b, 2835, 4);
  le(b, colours, 4);
  le(b, 0, 4);
  b.insert(b.end(), inHeader.begin(), inHeader.end());
  b.resize(14 + infoSize, 0);
  b.insert(b.end(), extra.begin(), extra.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

inline Bytes bmpHeader(int32_t width, int32_t height, uint16_t bits,
                       uint32_t compression, uint32_t colours) {
  return bmpFile(width, height, bits, compression, colours, {}, {});
}

// 24 bits, pixel (x, y) = (x, y, x + y), rows padded to 4 bytes.
inline Bytes bmp24(int32_t width, int32_t height, bool topDown) {
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  Bytes pixels(stride * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    const int32_t stored = topDown ? y : height - 1 - y;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t *p = &pixels[size_t(stored) * stride + 3 * size_t(x)];
      p[0] = uint8_t(x + y);
      p[1] = uint8_t(y);
      p[2] = uint8_t(x);
    }
  }
  return bmpFile(width, topDown ? -height : height, 24, 0, 0, {}, pixels);
}

struct BmpCase {
  const char *name;
  Bytes file;
  int32_t width, height;
  bool alpha;
  std::vector<uint16_t> samples; // RGB or RGBA, top row first
};

inline Bytes palette(std::initializer_list<uint32_t> rgb) {
  Bytes b;
  for (uint32_t c : rgb)
    le(b, c, 4); // B, G, R, 0: little-endian 0x00RRGGBB
  return b;
}

inline std::vector<BmpCase> bmpCases() {
  std::vector<BmpCase> cases;
  const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF,
                 K = 0x000000;
  auto rgb = [](std::initializer_list<uint32_t> colours) {
    std::vector<uint16_t> s;
    for (uint32_t c : colours) {
      s.push_back(uint16_t(c >> 16 & 255));
      s.push_back(uint16_t(c >> 8 & 255));
      s.push_back(uint16_t(c & 255));
    }
    return s;
  };
  // 1 bit, 3 x 2, bottom-up: rows stored last first, padded to 4 bytes.
  cases.push_back(
      {"bits1.bmp",
       bmpFile(3, 2, 1, 0, 2, palette({K, W}), {0x40, 0, 0, 0, 0xA0, 0, 0, 0}),
       3, 2, false, rgb({W, K, W, K, W, K})});
  // 4 bits, 3 x 1, a palette of 3.
  cases.push_back(
      {"bits4.bmp",
       bmpFile(3, 1, 4, 0, 3, palette({R, G, B}), {0x21, 0x00, 0, 0}), 3, 1,
       false, rgb({B, G, R})});
  // 8 bits, 2 x 2, top-down.
  cases.push_back(
      {"bits8_top_down.bmp",
       bmpFile(2, -2, 8, 0, 3, palette({R, G, B}), {0, 1, 0, 0, 2, 2, 0, 0}), 2,
       2, false, rgb({R, G, B, B})});
  // 24 bits, bottom-up and top-down.
  for (bool topDown : {false, true}) {
    std::vector<uint16_t> s;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        for (int v : {x, y, x + y})
          s.push_back(uint16_t(v));
    cases.push_back({topDown ? "bits24_top_down.bmp" : "bits24.bmp",
                     bmp24(5, 3, topDown), 5, 3, false, s});
  }
  // 16 bits by default (5-5-5) and by masks (5-6-5): colours scaled to 8
  // bits rounded down.
  {
    Bytes px;
    le(px, 0x7C00, 2); // red 31
    le(px, 0x0021, 2); // green 1, blue 1
    cases.push_back({"bits16_555.bmp", bmpFile(2, 1, 16, 0, 0, {}, px), 2, 1,
                     false, std::vector<uint16_t>{255, 0, 0, 0, 8, 8}});
    Bytes masks, px565;
    le(masks, 0xF800, 4);
    le(masks, 0x07E0, 4);
    le(masks, 0x001F, 4);
    le(px565, 0x0020 | 0x0800 | 0x0003, 2); // green 1, red 1, blue 3
    le(px565, 0, 2);
    cases.push_back({"bits16_565.bmp", bmpFile(2, 1, 16, 3, 0, masks, px565), 2,
                     1, false, std::vector<uint16_t>{8, 4, 24, 0, 0, 0}});
  }
  // 32 bits with an alpha mask in a 108-byte header.
  {
    Bytes inHeader;
    for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
      le(inHeader, m, 4);
    Bytes px;
    le(px, 0x80102030, 4);
    cases.push_back({"bits32_alpha.bmp",
                     bmpFile(1, 1, 32, 3, 0, {}, px, 108, inHeader), 1, 1, true,
                     std::vector<uint16_t>{0x10, 0x20, 0x30, 0x80}});
  }
  // RLE8, 4 x 3: a run, a move, a literal, the end of the bitmap early;
  // skipped pixels take colour 0.
  cases.push_back(
      {"rle8.bmp",
       bmpFile(4, 3, 8, 1, 3, palette({K, R, G}),
               {3, 1, 0, 0,       // bottom row: R R R, then its end
                0, 2, 1, 0,       // move one right
                0, 3, 2, 1, 2, 0, // literal G R G (padded to a word)
                0, 1}),           // the end
       4, 3, false, rgb({K, K, K, K, K, G, R, G, R, R, R, K})});
  // RLE4, 6 x 1: a run of alternating indices, a literal of three.
  cases.push_back({"rle4.bmp",
                   bmpFile(6, 1, 4, 2, 3, palette({K, R, G}),
                           {3, 0x12, 0, 3, 0x21, 0x20, 0, 1}),
                   6, 1, false, rgb({R, G, R, G, R, G})});
  return cases;
}

inline Bytes bmpIndexBeyondPalette() {
  return bmpFile(2, 1, 8, 0, 2, palette({0, 0xFFFFFF}), {1, 5, 0, 0});
}

} // namespace pictures

#endif

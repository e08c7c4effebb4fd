// A bitmap as a C header that a sketch or a firmware includes as it is:
//
//   /* cat: 128 x 64 pixels ... */
//   #ifndef XBM_CAT_H
//   #define XBM_CAT_H
//   #ifndef XBM_PROGMEM               (flash on AVR, nothing elsewhere)
//   ...
//   #define cat_width 128
//   #define cat_height 64
//   static const unsigned char cat_bits[] XBM_PROGMEM = {
//     0x00, 0x18, ...};
//   #endif
//
// The bits are const, so that every compiler may keep them in read-only
// memory, and on AVR they carry PROGMEM: an AVR reads flash with its own
// instruction (pgm_read_byte), and an array without it is copied into the
// 2 KiB of RAM at start-up, where pgm_read_byte then reads the wrong
// bytes. The same file compiles as C99 and C++ with gcc, g++, clang and
// avr-gcc. The bytes are in the order `layout` names (layouts.h).
#ifndef XBM_HOST_CONVERT_C_HEADER_SINK_H
#define XBM_HOST_CONVERT_C_HEADER_SINK_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"
#include "host/convert/layouts.h"

struct HotSpot {
  bool given = false;
  int32_t x = 0;
  int32_t y = 0;
};

class CHeaderSink final : public RowSink {
public:
  // `name` is a C identifier (NAME_width, NAME_height, NAME_bits); a hot
  // spot given adds NAME_x_hot and NAME_y_hot.
  CHeaderSink(ByteOutput &out, std::string name, CLayout layout,
              HotSpot hotSpot = HotSpot());
  void begin(ImageSize size) override;
  void row(const uint8_t *row) override;
  void end() override;

private:
  void bytes(const uint8_t *bytes, size_t count);
  void flush();

  ByteOutput &out_;
  std::string name_;
  CLayout layout_;
  HotSpot hotSpot_;
  ImageSize size_;
  size_t rowBytes_ = 0;
  int32_t rowsTaken_ = 0;
  uint64_t written_ = 0;        // array bytes written so far
  uint64_t total_ = 0;          // array bytes in all
  std::vector<uint8_t> page_;   // Pages: the rows of the page so far
  std::vector<uint8_t> packed_; // one unit packed
  std::string text_;            // text not yet written to out_
};

// The include guard a header of `name` carries: XBM_ and the name in
// capitals, then _H (XBM_CAT_H), never a reserved identifier: it starts
// with a letter and adds no double underscore.
std::string headerGuard(const std::string &name);

#endif

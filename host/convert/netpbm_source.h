// The netpbm family in.
//
// PBM (P1 plain digits, P4 packed bits), PGM (P2, P5), PPM (P3, P6) and PAM
// (P7), any maxval from 1 to 65535 (raw samples above 255 take two bytes,
// most significant first). PBM's bits are the library's own row layout
// (PbmSource, a RowSource); grey and colour pixels are a PixelSource
// (NetpbmSource, full scale = maxval), made bits by the bitmapper. PAM
// tuple types: BLACKANDWHITE (maxval 1, 0 = black: the reverse of PBM),
// GRAYSCALE, RGB, and each with _ALPHA, composited over white; planes
// beyond those are ignored. A sample above maxval is refused, as netpbm
// refuses it. openNetpbm() reads the header and picks the one of the two
// the file calls for.
#ifndef XBM_HOST_CONVERT_NETPBM_SOURCE_H
#define XBM_HOST_CONVERT_NETPBM_SOURCE_H

#include <memory>
#include <string>
#include <vector>

#include "host/convert/bitmapper.h"
#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"
#include "host/convert/pixel_source.h"

// A netpbm file's stream and header, read by the two sources below.
class NetpbmReader {
public:
  // Reads the header from `in`, already open and not yet read (a look at
  // its first bytes with peek() is fine).
  explicit NetpbmReader(KernelInput &&in);

  ImageSize size() const { return size_; }
  // PBM (P1, P4): bits, not samples.
  bool bits() const { return kind_ == '1' || kind_ == '4'; }
  // The samples kept of each pixel (colour and opacity).
  PixelLayout layout() const;
  const std::string &path() const { return in_.path(); }

  // PBM: the next row of bits into `row` (a whole row), or into `growing`,
  // enlarged as its bytes arrive.
  void readBits(uint8_t *row);
  void readBitsInto(std::vector<uint8_t> &growing);
  // Grey and colour: the next row's kept samples, into `samples`, enlarged
  // as they arrive.
  template <typename Sample> void readSamples(std::vector<Sample> &samples);

private:
  [[noreturn]] void fail(const std::string &what) const;
  [[noreturn]] void failData(const std::string &what) const;
  [[noreturn]] void endsEarly() const;
  int nextChar();
  int skipSpace();
  uint32_t readNumber(const char *what, uint32_t limit, int &terminator);
  void readPnmHeader();
  void readPamHeader();
  bool readPamLine(std::string &line);
  void checkDataFits();
  uint32_t readSample();
  void readDigitRow(uint8_t *fixed, std::vector<uint8_t> *growing);
  void grow(std::vector<uint8_t> &row, size_t bytes) const;

  KernelInput in_;
  ImageSize size_;
  size_t rowBytes_ = 0;
  char kind_ = 0;         // the signature's digit, '1' to '7'
  const char *name_ = ""; // "PBM", "PGM", "PPM" or "PAM", for messages
  uint32_t maxval_ = 1;
  uint32_t depth_ = 1;   // samples per pixel in the file
  uint32_t colours_ = 1; // 1: grey, 3: RGB
  bool alpha_ = false;   // the sample after the colour is opacity
  int32_t rowsRead_ = 0;
  size_t headerBytes_ = 0; // of a PAM header, so far
};

// PBM's rows as they are.
class PbmSource : public RowSource {
public:
  explicit PbmSource(NetpbmReader &&reader) : reader_(std::move(reader)) {}
  ImageSize size() const override { return reader_.size(); }
  bool pulls() const override { return true; }
  void readRow(uint8_t *row) override { reader_.readBits(row); }
  void readRowInto(std::vector<uint8_t> &row) override;

private:
  NetpbmReader reader_;
};

// PGM, PPM and PAM pixels: 8-bit samples up to maxval 255, else 16-bit.
class NetpbmSource : public PixelSource {
public:
  explicit NetpbmSource(NetpbmReader &&reader) : reader_(std::move(reader)) {}
  ImageSize size() const override { return reader_.size(); }
  PixelLayout layout() const override { return reader_.layout(); }
  void readRow8(uint8_t *samples) override;
  void readRow16(uint16_t *samples) override;
  void readRowInto(std::vector<uint8_t> &samples) override {
    reader_.readSamples(samples);
  }
  void readRowInto(std::vector<uint16_t> &samples) override {
    reader_.readSamples(samples);
  }

private:
  NetpbmReader reader_;
  std::vector<uint8_t> row8_;
  std::vector<uint16_t> row16_;
};

// A reader of the netpbm file `in`: PBM as it is, the others made bits by
// `settings`. Throws ToolError for a file that is not netpbm or a header
// the file cannot hold.
std::unique_ptr<RowSource>
openNetpbm(KernelInput &&in, const BitmapSettings &settings = BitmapSettings());

#endif

// The netpbm family in, PBM (P4) out.
//
// In: PBM (P1 plain digits, P4 packed bits), PGM (P2, P5), PPM (P3, P6) and
// PAM (P7), any maxval from 1 to 65535 (raw samples above 255 take two
// bytes, most significant first). Grey and colour pixels are made bits by
// the settings given (bitmapper.h), with full scale = maxval; the bits of PBM
// are kept (and inverted when asked). PAM tuple types:
// BLACKANDWHITE (maxval 1, 0 = black: the reverse of PBM), GRAYSCALE, RGB,
// and each with _ALPHA, composited over white; planes beyond those are
// ignored. A sample above maxval is refused, as netpbm refuses it.
// PbmSource reads the whole family: the name stays from when it read PBM
// alone, and the tool hands it every netpbm file.
// Out: P4. In PBM 1 is black, the leftmost pixel in the most significant
// bit, each row padded to whole bytes: the tool's own row layout.
#ifndef XBM_HOST_CONVERT_NETPBM_SOURCE_H
#define XBM_HOST_CONVERT_NETPBM_SOURCE_H

#include "host/convert/bitmapper.h"
#include "host/convert/image.h"
#include "host/convert/kernel_stream.h"
#include "host/convert/row_bits.h"

class PbmSource : public RowSource {
public:
  // Reads from `in`, already open and not yet read (a look at its first
  // bytes with peek() is fine).
  explicit PbmSource(KernelInput &&in,
                     const BitmapSettings &settings = BitmapSettings());
  ImageSize size() const override { return size_; }
  bool pulls() const override { return true; }
  void readRow(uint8_t *row) override;
  void readRowInto(std::vector<uint8_t> &row) override;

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
  void readSampleRow(uint8_t *fixed, std::vector<uint8_t> *growing);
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
  bool invert_ = false;    // PBM's bits flipped
  RowBits bits_;           // grey and colour pixels to bits
};

class PbmSink : public RowSink {
public:
  explicit PbmSink(ByteOutput &out)
      : out_(out), file_(dynamic_cast<KernelOutput *>(&out)) {}
  void begin(ImageSize size) override;
  void row(const uint8_t *row) override;
  void rows(const uint8_t *rows, size_t bytes, int32_t count) override;
  void end() override;

private:
  ByteOutput &out_;
  KernelOutput *file_; // out_ when it is a file: its writes are inline
  ImageSize size_;
  size_t rowBytes_ = 0;
  int32_t rowsWritten_ = 0;
};

#endif

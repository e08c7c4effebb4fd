#include "host/convert/jpeg_source.h"

#include <setjmp.h>
#include <stdio.h> // jpeglib.h needs FILE and size_t declared first
#include <string.h>

#include <exception>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

// libjpeg reports errors through error_exit, which must not return: ours
// jumps back to the setjmp of guarded(), around every call into libjpeg;
// the code between holds no object with a destructor. Stream errors raised
// in our own callbacks are kept as exceptions and rethrown once libjpeg has
// returned.

namespace {

// What libjpeg may take for its own buffers: a progressive image is held
// whole as its DCT coefficients (2 bytes a sample, about 6 bytes a pixel of
// a colour photo), so 512 MiB holds one of some 90 megapixels; a header
// claiming more is refused before the memory is taken (libjpeg then asks
// for a backing store, which this build has none of).
constexpr long kMaxMemory = 512L * 1024 * 1024;
// A progressive file may repeat scans at a few bytes each, each one a pass
// over every coefficient of the image: more scans than any encoder writes
// (libjpeg's own progressive scripts use 10, a finely tuned file a few
// dozen) is refused.
constexpr int kMaxScans = 500;
// The input is read in blocks of this size.
constexpr size_t kBlockBytes = 64 * 1024;

} // namespace

struct JpegSource::State {
  explicit State(KernelInput &&input) : in(std::move(input)) {}
  ~State() {
    if (created)
      jpeg_destroy_decompress(&info);
  }

  KernelInput in;
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_source_mgr source{};
  jpeg_progress_mgr progress{};
  jmp_buf jump;
  bool created = false;
  bool started = false;
  bool cmyk = false;
  bool invertedCmyk = false;
  std::string message;
  std::exception_ptr streamError;
  std::vector<JOCTET> block = std::vector<JOCTET>(kBlockBytes);
  std::vector<JSAMPLE> cmykRow;

  template <typename F> bool guarded(F &&body) {
    if (setjmp(jump))
      return false;
    body();
    return true;
  }
  [[noreturn]] void fail(int32_t code, const std::string &fallback) {
    if (streamError)
      std::rethrow_exception(streamError);
    // Beyond kMaxMemory libjpeg asks for a backing store.
    if (errors.msg_code == JERR_NO_BACKING_STORE)
      throw ToolError(in.path(), ERR_INVALID_FORMAT,
                      "JPEG of " + std::to_string(info.image_width) + " x " +
                          std::to_string(info.image_height) +
                          " pixels: this tool lets libjpeg hold up to " +
                          std::to_string(kMaxMemory) +
                          " bytes of it (a progressive image is held whole)");
    const bool memory = errors.msg_code == JERR_OUT_OF_MEMORY;
    throw ToolError(in.path(), memory ? ERR_NO_MEMORY : code,
                    message.empty() ? fallback : "JPEG: " + message);
  }
};

namespace {

JpegSource::State &stateOf(j_common_ptr info) {
  return *static_cast<JpegSource::State *>(info->client_data);
}

void onError(j_common_ptr info) {
  JpegSource::State &s = stateOf(info);
  char words[JMSG_LENGTH_MAX];
  info->err->format_message(info, words);
  s.message = words;
  longjmp(s.jump, 1);
}

// Warnings (a damaged but readable segment, extra bytes between markers)
// are passed over, as netpbm's jpegtopnm passes them over.
void onMessage(j_common_ptr, int) {}

void onProgress(j_common_ptr info) {
  const j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxScans) {
    stateOf(info).message = "more than " + std::to_string(kMaxScans) +
                            " scans: this tool reads JPEG of up to that many";
    longjmp(stateOf(info).jump, 1);
  }
}

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info) {
  JpegSource::State &s = stateOf(reinterpret_cast<j_common_ptr>(info));
  size_t got = 0;
  try {
    got = s.in.read(s.block.data(), s.block.size());
  } catch (...) {
    s.streamError = std::current_exception();
  }
  if (s.streamError)
    ERREXIT(info, JERR_FILE_READ);
  // A file cut short is damaged: refused, where libjpeg would make the
  // rest of the image grey.
  if (got == 0)
    ERREXIT(info, JERR_INPUT_EOF);
  s.source.next_input_byte = s.block.data();
  s.source.bytes_in_buffer = got;
  return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr &src = *info->src;
  while (count > 0) {
    if (src.bytes_in_buffer == 0)
      fillInput(info);
    const size_t step = static_cast<size_t>(count) < src.bytes_in_buffer
                            ? static_cast<size_t>(count)
                            : src.bytes_in_buffer;
    src.next_input_byte += step;
    src.bytes_in_buffer -= step;
    count -= static_cast<long>(step);
  }
}

void termSource(j_decompress_ptr) {}

uint32_t readWord(const uint8_t *p, bool little, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= uint32_t(p[little ? i : bytes - 1 - i]) << (8 * i);
  return v;
}

} // namespace

int exifOrientation(const uint8_t *data, size_t size) {
  static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (size < 6 + 8 || memcmp(data, kExif, 6) != 0)
    return 1;
  const uint8_t *tiff = data + 6;
  const size_t length = size - 6;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I')
    little = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M')
    little = false;
  else
    return 1;
  if (readWord(tiff + 2, little, 2) != 42)
    return 1;
  const uint32_t ifd = readWord(tiff + 4, little, 4);
  if (ifd > length || length - ifd < 2)
    return 1;
  const uint32_t entries = readWord(tiff + ifd, little, 2);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = size_t(ifd) + 2 + 12 * size_t(i);
    if (at + 12 > length)
      return 1;
    const uint8_t *entry = tiff + at;
    // Tag 0x0112, of type SHORT (3), one value: in the entry itself.
    if (readWord(entry, little, 2) != 0x0112)
      continue;
    if (readWord(entry + 2, little, 2) != 3 ||
        readWord(entry + 4, little, 4) != 1)
      return 1;
    const uint32_t value = readWord(entry + 8, little, 2);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

JpegSource::JpegSource(KernelInput &&in) : state_(new State(std::move(in))) {
  State &s = *state_;
  const std::string &path = s.in.path();
  s.info.err = jpeg_std_error(&s.errors);
  s.errors.error_exit = onError;
  s.errors.emit_message = onMessage;
  s.info.client_data = &s;
  bool ok = s.guarded([&] {
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.info.mem->max_memory_to_use = kMaxMemory;
    s.progress.progress_monitor = onProgress;
    s.info.progress = &s.progress;
    s.source.init_source = initSource;
    s.source.fill_input_buffer = fillInput;
    s.source.skip_input_data = skipInput;
    s.source.resync_to_restart = jpeg_resync_to_restart;
    s.source.term_source = termSource;
    s.info.src = &s.source;
    // EXIF (APP1), and Adobe's segment, which libjpeg reads itself.
    jpeg_save_markers(&s.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&s.info, TRUE);
  });
  if (!ok)
    s.fail(ERR_INVALID_FORMAT, "not a JPEG image this tool can read");
  for (jpeg_saved_marker_ptr m = s.info.marker_list; m != nullptr;
       m = m->next) {
    if (m->marker != JPEG_APP0 + 1)
      continue;
    // The first EXIF segment tells; another APP1 (XMP) tells nothing.
    const int o = exifOrientation(m->data, m->data_length);
    if (o != 1) {
      orientation_ = o;
      break;
    }
  }
  switch (s.info.jpeg_color_space) {
  case JCS_GRAYSCALE:
    s.info.out_color_space = JCS_GRAYSCALE;
    break;
  case JCS_CMYK:
  case JCS_YCCK:
    s.info.out_color_space = JCS_CMYK;
    s.cmyk = true;
    s.invertedCmyk = s.info.saw_Adobe_marker;
    break;
  default:
    s.info.out_color_space = JCS_RGB;
    break;
  }
  ok = s.guarded([&] { jpeg_calc_output_dimensions(&s.info); });
  if (!ok)
    s.fail(ERR_INVALID_FORMAT, "not a JPEG image this tool can read");
  reader_support::checkSize(path, "JPEG", s.info.output_width,
                            s.info.output_height);
  size_.width = static_cast<int32_t>(s.info.output_width);
  size_.height = static_cast<int32_t>(s.info.output_height);
}

JpegSource::~JpegSource() = default;

PixelLayout JpegSource::layout() const {
  PixelLayout l;
  l.maxval = 255;
  l.colours = state_->info.out_color_space == JCS_GRAYSCALE ? 1 : 3;
  l.samplesPerPixel = l.colours;
  return l;
}

bool JpegSource::reduceTo(ImageSize atLeast) {
  State &s = *state_;
  if (s.started)
    return false;
  // The smallest M/8 whose size is at least the one asked for: libjpeg
  // rounds a scaled size up, so M = 8 always is.
  unsigned int chosen = 8;
  for (unsigned int m = 1; m < 8; ++m) {
    const uint64_t w = (uint64_t(s.info.image_width) * m + 7) / 8;
    const uint64_t h = (uint64_t(s.info.image_height) * m + 7) / 8;
    if (w >= uint64_t(atLeast.width > 0 ? atLeast.width : 1) &&
        h >= uint64_t(atLeast.height > 0 ? atLeast.height : 1)) {
      chosen = m;
      break;
    }
  }
  if (chosen == 8)
    return false;
  s.info.scale_num = chosen;
  s.info.scale_denom = 8;
  if (!s.guarded([&] { jpeg_calc_output_dimensions(&s.info); }))
    s.fail(ERR_INVALID_FORMAT, "not a JPEG image this tool can read");
  size_.width = static_cast<int32_t>(s.info.output_width);
  size_.height = static_cast<int32_t>(s.info.output_height);
  return true;
}

void JpegSource::readRow8(uint8_t *samples) {
  State &s = *state_;
  if (!s.started) {
    s.started = true;
    if (!s.guarded([&] { jpeg_start_decompress(&s.info); }))
      s.fail(ERR_BAD_DATA, "JPEG data is damaged");
    if (s.cmyk)
      s.cmykRow.resize(4 * static_cast<size_t>(size_.width));
  }
  JSAMPROW row = s.cmyk ? s.cmykRow.data() : samples;
  if (!s.guarded([&] { jpeg_read_scanlines(&s.info, &row, 1); }))
    s.fail(ERR_BAD_DATA, "JPEG data is damaged");
  if (s.cmyk) {
    // As jpegtopnm: each colour the product of its ink's and black's
    // absence, C x K / 255 for Adobe's inverted samples.
    for (int32_t x = 0; x < size_.width; ++x) {
      const JSAMPLE *p = &s.cmykRow[4 * static_cast<size_t>(x)];
      unsigned int k = p[3];
      unsigned int c[3] = {p[0], p[1], p[2]};
      if (!s.invertedCmyk) {
        k = 255 - k;
        for (unsigned int &v : c)
          v = 255 - v;
      }
      for (int i = 0; i < 3; ++i)
        samples[3 * x + i] = static_cast<uint8_t>(c[i] * k / 255);
    }
  }
  // After the last row: the rest of the file up to its end marker, so that
  // a file cut short after its rows fails as one cut within them does.
  if (s.info.output_scanline == s.info.output_height &&
      !s.guarded([&] { jpeg_finish_decompress(&s.info); }))
    s.fail(ERR_BAD_DATA, "JPEG data is damaged");
}

// The tool's JPEG reader alone: decodes a JPEG at the smallest DCT scale
// whose size is at least the one given (JpegSource::reduceTo), every row
// read and discarded, and prints the size decoded. bench/photo.sh times it
// beside djpeg -scale.
//   photo_decode FILE WIDTH HEIGHT
#include <stdio.h>
#include <stdlib.h>

#include <exception>
#include <vector>

#include "host/convert/jpeg_source.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: photo_decode FILE WIDTH HEIGHT\n");
    return 2;
  }
  try {
    JpegSource source{KernelInput(argv[1])};
    source.reduceTo(ImageSize{atoi(argv[2]), atoi(argv[3])});
    const ImageSize size = source.size();
    std::vector<uint8_t> row(size_t(size.width) *
                             source.layout().samplesPerPixel);
    unsigned sum = 0;
    for (int32_t y = 0; y < size.height; ++y) {
      source.readRow8(row.data());
      sum += row[0];
    }
    printf("%d x %d (first column sum %u)\n", size.width, size.height, sum);
  } catch (const std::exception &e) {
    fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

/*
 * Moves an image from source to sink row by row through one reused buffer, between begin and end.
 */
#include "host/tool/image.h"

#include <vector>

void RowSource::pushAll(RowSink &sink, const RowProgress &progress) {
  const ImageSize s = size();
  std::vector<uint8_t> row(rowBytes(s.width) + 1);
  sink.begin(s);
  for (int32_t y = 0; y < s.height; ++y) {
    readRow(row.data());
    sink.row(row.data());
    if (progress)
      progress(y + 1);
  }
  sink.end();
}

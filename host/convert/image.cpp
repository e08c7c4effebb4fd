/*
 * Supplies the default row delivery, in which pushAll pulls each row into one reused buffer and
 * passes it to the sink.
 */
#include "host/convert/image.h"

#include <vector>

void RowSource::readRowInto(std::vector<uint8_t> &row) {
  row.resize(rowBytes(size().width) + 1);
  readRow(row.data());
}

void RowSource::pushAll(RowSink &sink, const RowProgress &progress) {
  const ImageSize s = size();
  std::vector<uint8_t> row;
  sink.begin(s);
  for (int32_t y = 0; y < s.height; ++y) {
    readRowInto(row);
    sink.row(row.data());
    if (progress)
      progress(y + 1);
  }
  sink.end();
}

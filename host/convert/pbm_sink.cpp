/*
 * Writes a bitmap as a P4 stream: begin() sends the text header and fixes the row length, row()
 * and rows() append packed bytes and count them, and end() finishes the output only when that
 * count equals the announced height.
 */
#include "host/convert/pbm_sink.h"

#include <string>

#include "filter/result_codes.h"
#include "host/convert/errors.h"

void PbmSink::begin(ImageSize size) {
  size_ = size;
  rowBytes_ = rowBytes(size.width);
  const std::string header = "P4\n" + std::to_string(size.width) + " " +
                             std::to_string(size.height) + "\n";
  out_.write(header.data(), header.size());
}

void PbmSink::row(const uint8_t *row) {
  if (file_ != nullptr)
    file_->write(row, rowBytes_);
  else
    out_.write(row, rowBytes_);
  ++rowsWritten_;
}

// PBM rows follow one another with nothing between them: one write.
void PbmSink::rows(const uint8_t *rows, size_t bytes, int32_t count) {
  // One write is right only when `bytes` is exactly the packed row length; otherwise the base
  // class takes over.
  if (bytes != rowBytes_) {
    RowSink::rows(rows, bytes, count);
    return;
  }
  out_.write(rows, static_cast<size_t>(count) * bytes);
  rowsWritten_ += count;
}

void PbmSink::end() {
  if (rowsWritten_ != size_.height)
    throw ToolError(out_.name(), ERR_BAD_DATA,
                    "only " + std::to_string(rowsWritten_) + " of " +
                        std::to_string(size_.height) + " rows arrived");
  out_.finish();
}

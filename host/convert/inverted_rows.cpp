/*
 * Inverts rows on both paths: pulled rows are flipped in the caller's buffer once the wrapped
 * source has filled it, and pushed rows are copied first, since a sink gets them as const.
 */
#include "host/convert/inverted_rows.h"

#include <string.h>

void InvertedSink::begin(ImageSize size) {
  width_ = size.width;
  inverted_.assign(rowBytes(size.width), 0);
  sink_.begin(size);
}

void InvertedSink::row(const uint8_t *row) {
  memcpy(inverted_.data(), row, rowBytes(width_));
  invertRow(inverted_.data(), width_);
  sink_.row(inverted_.data());
}

void InvertedSink::rows(const uint8_t *rows, size_t bytes, int32_t count) {
  const size_t total = static_cast<size_t>(count) * bytes;
  // Grows only, so the buffer still holds at least the one row that begin() made room for and
  // row() relies on.
  if (inverted_.size() < total)
    inverted_.resize(total);
  memcpy(inverted_.data(), rows, total);
  for (int32_t k = 0; k < count; ++k)
    invertRow(inverted_.data() + static_cast<size_t>(k) * bytes, width_);
  sink_.rows(inverted_.data(), bytes, count);
}

void InvertedRows::readRow(uint8_t *row) {
  source_->readRow(row);
  invertRow(row, source_->size().width);
}

void InvertedRows::readRowInto(std::vector<uint8_t> &row) {
  source_->readRowInto(row);
  invertRow(row.data(), source_->size().width);
}

void InvertedRows::pushAll(RowSink &sink, const RowProgress &progress) {
  // The base loop calls this class's readRowInto, which already inverts, so wrapping the sink here
  // as well would flip every row back.
  if (source_->pulls()) {
    RowSource::pushAll(sink, progress);
    return;
  }
  InvertedSink inverted(sink);
  source_->pushAll(inverted, progress);
}

std::unique_ptr<RowSource> invertedIf(bool invert,
                                      std::unique_ptr<RowSource> source) {
  if (!invert)
    return source;
  return std::unique_ptr<RowSource>(new InvertedRows(std::move(source)));
}

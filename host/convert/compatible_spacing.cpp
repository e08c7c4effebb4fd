/*
 * Holds each space back until the next byte shows whether to write or drop it, even across write()
 * calls, so finish() must release one still held.
 */
#include "host/convert/compatible_spacing.h"

void CompatibleSpacing::write(const void *bytes, size_t count) {
  const char *in = static_cast<const char *>(bytes);
  block_.clear();
  block_.reserve(count + 1);
  for (size_t i = 0; i < count; ++i) {
    const char c = in[i];
    if (spaceHeld_ && c != ',' && c != '\n')
      block_.push_back(' ');
    spaceHeld_ = c == ' ';
    if (!spaceHeld_)
      block_.push_back(c);
  }
  out_.write(block_.data(), block_.size());
}

void CompatibleSpacing::finish() {
  if (spaceHeld_)
    out_.write(" ", 1);
  spaceHeld_ = false;
  out_.finish();
}

/*
 * Pushes rows out through out_ until end() finishes and releases it, then opens the same name
 * through in_, so rows are written before end() and read back after it.
 */
#include "host/tool/spool.h"

#include "filter/result_codes.h"
#include "host/convert/errors.h"

Spool::Spool(const platform::Folder &folder, const std::string &name,
             const std::string &shown)
    : folder_(folder), name_(name), shown_(shown),
      out_(new KernelOutput(folder, name, KernelOutput::kMustBeNew, shown)) {}

void Spool::row(const uint8_t *row) {
  out_->write(row, rowBytes(size_.width));
}

void Spool::end() {
  out_->finish();
  out_.reset();
  in_.reset(new KernelInput(folder_, name_, shown_));
}

void Spool::readRow(uint8_t *row) {
  const size_t bytes = rowBytes(size_.width);
  // A short read fails as well, so asking for a row past the last one throws.
  if (in_ == nullptr || in_->read(row, bytes) != bytes)
    throw ToolError(shown_, ERR_FILE_READ,
                    "cannot read back the rows of a temporary file");
}

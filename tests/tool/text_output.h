// A ByteOutput into memory, for the tests of what the tool writes.
#ifndef XBM_TESTS_TOOL_TEXT_OUTPUT_H
#define XBM_TESTS_TOOL_TEXT_OUTPUT_H

#include <string>

#include "host/convert/kernel_stream.h"

class TextOutput final : public ByteOutput {
public:
  void write(const void *bytes, size_t count) override {
    text.append(static_cast<const char *>(bytes), count);
  }
  void finish() override { ++finished; }
  const std::string &name() const override { return name_; }

  std::string text;
  int finished = 0;

private:
  std::string name_ = "out.h";
};

#endif

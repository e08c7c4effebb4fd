// Failures the tool reports: a result code, the file it concerns and the
// failure in words, printed as "FILE: ERR_BAD_DATA (-37): not XBM text".
#ifndef XBM_HOST_TOOL_ERRORS_H
#define XBM_HOST_TOOL_ERRORS_H

#include <stdint.h>

#include <stdexcept>
#include <string>

// Name of a result code ("ERR_BAD_DATA"), or "result" for an unknown one.
const char *resultName(int32_t code);
// What a result code means, in a few words.
const char *resultWords(int32_t code);
// "ERR_BAD_DATA (-37): not XBM text", with ": detail" when given.
std::string describeResult(int32_t code, const std::string &detail = "");

class ToolError : public std::runtime_error {
public:
  ToolError(std::string file, int32_t code, const std::string &detail = "")
      : std::runtime_error(file + ": " + describeResult(code, detail)),
        file_(std::move(file)), code_(code) {}
  const std::string &file() const { return file_; }
  int32_t code() const { return code_; }

private:
  std::string file_;
  int32_t code_;
};

// A command line the tool cannot carry out (exit status 2).
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

#endif

// Failures the tool reports: a result code, the file it concerns and the
// failure in words, printed as "FILE: ERR_BAD_DATA (-37): not XBM text".
#ifndef XBM_HOST_CONVERT_ERRORS_H
#define XBM_HOST_CONVERT_ERRORS_H

#include <stdint.h>

#include <stdexcept>
#include <string>

#include "host/convert/text.h"

// Name of a result code ("ERR_BAD_DATA"), or "result" for an unknown one.
const char *resultName(int32_t code);
// What a result code means, in a few words.
const char *resultWords(int32_t code);
// "ERR_BAD_DATA (-37): not XBM text", with ": detail" when given.
std::string describeResult(int32_t code, const std::string &detail = "");

class ToolError : public std::runtime_error {
public:
  // The file's name is printed with its control characters escaped.
  ToolError(std::string file, int32_t code, const std::string &detail = "")
      : std::runtime_error(escapedName(file) + ": " +
                           describeResult(code, detail)),
        file_(std::move(file)), code_(code),
        detail_(detail.empty() ? resultWords(code) : detail) {}
  const std::string &file() const { return file_; }
  int32_t code() const { return code_; }
  // The failure in words, without the file and code.
  const std::string &detail() const { return detail_; }

private:
  std::string file_;
  int32_t code_;
  std::string detail_;
};

// A command line the tool cannot carry out (exit status 2).
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

#endif

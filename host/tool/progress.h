// The progress line of long conversions: "rows done of rows" on standard
// error, only when it is a terminal, shown once a conversion has run for
// half a second and refreshed at most ten times a second.
#ifndef XBM_HOST_TOOL_PROGRESS_H
#define XBM_HOST_TOOL_PROGRESS_H

#include <stdint.h>

#include <chrono>
#include <string>

class ProgressLine {
public:
  ProgressLine(std::string label, int64_t total, bool enabled);
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine &) = delete;
  ProgressLine &operator=(const ProgressLine &) = delete;

  void update(int64_t done);
  // Removes the line (before a message or at the end).
  void clear();

private:
  using Clock = std::chrono::steady_clock;
  std::string label_;
  int64_t total_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point last_;
};

#endif

/*
 * Redraws one line on standard error by returning to its start and erasing what is left over, with
 * the clock limiting how often. shown_ records whether a line is there to be removed, and the
 * platform layer is told of each change.
 */
#include "host/tool/progress.h"

#include <stdio.h>

#include "host/platform/platform.h"
#include "host/platform/text.h"

namespace {
constexpr std::chrono::milliseconds kDelay(500);
constexpr std::chrono::milliseconds kInterval(100);
} // namespace

ProgressLine::ProgressLine(std::string label, int64_t total, bool enabled)
    : label_(escapedName(label)), total_(total), enabled_(enabled),
      start_(Clock::now()), last_(start_) {}

void ProgressLine::update(int64_t done) {
  if (!enabled_)
    return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kDelay || (shown_ && now - last_ < kInterval))
    return;
  last_ = now;
  shown_ = true;
  platform::progressShown(true);
  // 250 of 1000 rows gives 25; a total of zero gives 100 instead of dividing by it.
  const int percent = total_ > 0 ? static_cast<int>(done * 100 / total_) : 100;
  fprintf(stderr, "\r%s: row %lld of %lld (%d%%)\033[K", label_.c_str(),
          static_cast<long long>(done), static_cast<long long>(total_),
          percent);
  fflush(stderr);
}

void ProgressLine::clear() {
  if (!shown_)
    return;
  fputs("\r\033[K", stderr);
  fflush(stderr);
  shown_ = false;
  platform::progressShown(false);
}

// The stand-in kernel buffers regular files: every result and position must
// be what the unbuffered file would give, in any mix of reads, writes and
// seeks, and a write the system refuses later must still be reported.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/services.h"

namespace {

constexpr int32_t kCreate =
    KERNEL_OPEN_READ_WRITE | KERNEL_OPEN_CREATE | KERNEL_OPEN_TRUNCATE;

class StandInKernel : public ::testing::Test {
protected:
  void SetUp() override {
    char dir[] = "/tmp/stand_in_kernel_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/file.bin";
  }
  void TearDown() override {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  std::string contents() const {
    std::string bytes;
    const int fd = open(path_.c_str(), O_RDONLY);
    char chunk[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0;)
      bytes.append(chunk, static_cast<size_t>(n));
    if (fd >= 0)
      close(fd);
    return bytes;
  }
  void store(const std::string &bytes) const {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    close(fd);
  }

  std::string dir_;
  std::string path_;
};

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return s;
}

// Random reads, writes and seeks of every size around the 64 KiB block,
// checked step by step against a string holding what the file must hold.
TEST_F(StandInKernel, MixedOperationsMatchAPlainFile) {
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable);
    std::string model = pattern(300000);
    store(model);
    const int32_t h =
        FileOpen(path_.c_str(),
                 writable ? KERNEL_OPEN_READ_WRITE : KERNEL_OPEN_READ_ONLY,
                 KERNEL_MODE_WRITE);
    ASSERT_GE(h, 0);
    std::mt19937 random(7);
    const uint32_t sizes[] = {0, 1, 7, 255, 4096, 65535, 65536, 65537, 150000};
    int64_t position = 0;
    std::vector<unsigned char> buffer(200000);
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(step);
      const uint32_t size = sizes[random() % 9];
      switch (random() % (writable ? 5 : 4)) {
      case 0: { // read
        const int32_t n = FileRead(h, buffer.data(), size);
        const int64_t expected =
            position >= static_cast<int64_t>(model.size())
                ? 0
                : std::min<int64_t>(size, model.size() - position);
        ASSERT_EQ(n, expected);
        ASSERT_EQ(0, memcmp(buffer.data(), model.data() + position, n));
        position += n;
        break;
      }
      case 1: { // seek from the start, often near the current position
        const int64_t target =
            random() % 2 ? position - static_cast<int64_t>(random() % 300)
                         : static_cast<int64_t>(random() % 320000);
        const int32_t got =
            FileSeek(h, static_cast<int32_t>(target), KERNEL_SEEK_SET);
        if (target < 0) {
          ASSERT_EQ(got, -1);
        } else {
          ASSERT_EQ(got, target);
          position = target;
        }
        break;
      }
      case 2: { // seek from the current position
        const int32_t offset = static_cast<int32_t>(random() % 600) - 300;
        const int32_t got = FileSeek(h, offset, KERNEL_SEEK_CUR);
        if (position + offset < 0) {
          ASSERT_EQ(got, -1);
        } else {
          ASSERT_EQ(got, position + offset);
          position += offset;
        }
        break;
      }
      case 3: // where am I
        ASSERT_EQ(FileSeek(h, 0, KERNEL_SEEK_CUR), position);
        if (random() % 8 == 0) {
          ASSERT_EQ(FileSeek(h, 0, 2), static_cast<int32_t>(model.size()));
          position = static_cast<int64_t>(model.size());
        }
        break;
      default: { // write
        for (uint32_t i = 0; i < size; ++i)
          buffer[i] = static_cast<unsigned char>(random());
        ASSERT_EQ(FileWrite(h, buffer.data(), size),
                  static_cast<int32_t>(size));
        if (size > 0) {
          if (static_cast<size_t>(position) + size > model.size())
            model.resize(position + size, '\0');
          model.replace(position, size,
                        reinterpret_cast<const char *>(buffer.data()), size);
        }
        position += size;
        break;
      }
      }
    }
    ASSERT_EQ(FileClose(h), 0);
    EXPECT_EQ(contents(), model);
  }
}

TEST_F(StandInKernel, OpenFlagsAreHonoured) {
  store("existing");
  unsigned char byte = 'x';
  // Read-only: a write fails at once, not at close.
  int32_t h = FileOpen(path_.c_str(), KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  ASSERT_GE(h, 0);
  EXPECT_EQ(FileWrite(h, &byte, 1), -1);
  EXPECT_EQ(FileClose(h), 0);
  EXPECT_EQ(contents(), "existing");
  // Write-only: a read fails.
  h = FileOpen(path_.c_str(), KERNEL_OPEN_WRITE_ONLY, KERNEL_MODE_WRITE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(FileRead(h, &byte, 1), -1);
  EXPECT_EQ(FileWrite(h, "E", 1), 1);
  EXPECT_EQ(FileClose(h), 0);
  EXPECT_EQ(contents(), "Existing");
  // Exclusive creation of a file that exists.
  EXPECT_EQ(FileOpen(path_.c_str(), kCreate | KERNEL_OPEN_EXCLUSIVE,
                     KERNEL_MODE_WRITE),
            -1);
  // Append: every write lands at the end, wherever the file was put.
  h = FileOpen(path_.c_str(), KERNEL_OPEN_WRITE_ONLY | KERNEL_OPEN_APPEND,
               KERNEL_MODE_WRITE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(FileSeek(h, 0, KERNEL_SEEK_SET), 0);
  EXPECT_EQ(FileWrite(h, "!", 1), 1);
  EXPECT_EQ(FileSeek(h, 0, KERNEL_SEEK_CUR), 9);
  EXPECT_EQ(FileClose(h), 0);
  EXPECT_EQ(contents(), "Existing!");
  // Truncation.
  h = FileOpen(path_.c_str(), kCreate, KERNEL_MODE_WRITE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(FileSeek(h, 0, 2), 0);
  EXPECT_EQ(FileClose(h), 0);
  EXPECT_EQ(contents(), "");
}

// Runs `body` in a child process whose files may not grow past 1000 bytes
// (a write beyond fails instead of raising a signal); the child's exit
// status, 0 when `body` found what it expected.
template <typename Body> int underFileSizeLimit(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

// Writes the limit refuses only when the block is flushed: they were
// accepted, so FileClose must report the loss.
TEST_F(StandInKernel, FailedFlushIsReportedByClose) {
  EXPECT_EQ(0, underFileSizeLimit([this] {
              const std::string text = pattern(5000);
              const int32_t h =
                  FileOpen(path_.c_str(), kCreate, KERNEL_MODE_WRITE);
              return h >= 0 && FileWrite(h, text.data(), 5000) == 5000 &&
                     FileSeek(h, 0, KERNEL_SEEK_CUR) == 5000 &&
                     FileClose(h) < 0;
            }));
}

TEST_F(StandInKernel, LaterWritesFailAfterALostFlush) {
  EXPECT_EQ(0, underFileSizeLimit([this] {
              const std::string text = pattern(70000);
              const int32_t h =
                  FileOpen(path_.c_str(), kCreate, KERNEL_MODE_WRITE);
              // Writes below half a block gather in it.
              if (h < 0 || FileWrite(h, text.data(), 30000) != 30000 ||
                  FileWrite(h, text.data(), 30000) != 30000)
                return false;
              // The block overflows: the flush fails and so does this write.
              const int32_t second = FileWrite(h, text.data(), 10000);
              const int32_t third = FileWrite(h, text.data(), 1);
              return second == -1 && third == -1 && FileClose(h) < 0;
            }));
}

} // namespace

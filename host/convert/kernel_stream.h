// Byte streams over files opened through the kernel, and over standard
// input and output. Reads and writes are buffered here, in the tool, in
// blocks of the kernel's own size.
#ifndef XBM_HOST_CONVERT_KERNEL_STREAM_H
#define XBM_HOST_CONVERT_KERNEL_STREAM_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "host/tool/platform.h"
#include "kernel/services.h"

// A kernel file handle, closed on destruction.
class KernelHandle {
public:
  KernelHandle() = default;
  KernelHandle(const std::string &path, int32_t flags, int32_t mode);
  // Takes over a handle already open (or -1).
  explicit KernelHandle(int32_t handle) : handle_(handle) {}
  ~KernelHandle();
  KernelHandle(const KernelHandle &) = delete;
  KernelHandle &operator=(const KernelHandle &) = delete;
  KernelHandle(KernelHandle &&other) noexcept : handle_(other.handle_) {
    other.handle_ = -1;
  }

  bool ok() const { return handle_ >= 0; }
  int32_t get() const { return handle_; }
  // Closes now; false when the kernel reports a failed close.
  bool close();

private:
  int32_t handle_ = -1;
};

// Reads a file from its start, or standard input ("-" in messages).
// Failures throw ToolError naming the file.
class KernelInput {
public:
  explicit KernelInput(const std::string &path);
  // Reads the file `name` of a folder (see platform::openFileIn); messages
  // name it `shown`.
  KernelInput(const platform::Folder &folder, const std::string &name,
              const std::string &shown);
  static KernelInput standardInput();
  KernelInput(KernelInput &&) = default;
  const std::string &path() const { return path_; }
  bool isStandardInput() const { return standardInput_; }
  // Next byte, or -1 at the end of the file.
  int next() {
    if (pos_ == end_ && !refill())
      return -1;
    return buffer_[pos_++];
  }
  // Up to `count` bytes; fewer only at the end of the file.
  size_t read(void *bytes, size_t count) {
    // A row of a narrow image, a byte or a few, already buffered: copied
    // here, with no call into the C library.
    if (count == 1 && pos_ < end_) {
      *static_cast<unsigned char *>(bytes) = buffer_[pos_++];
      return 1;
    }
    if (count <= kShortRead && count <= end_ - pos_) {
      unsigned char *to = static_cast<unsigned char *>(bytes);
      const unsigned char *from = buffer_.data() + pos_;
      for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
      pos_ += count;
      return count;
    }
    return readThrough(bytes, count);
  }
  // The next `count` bytes or as many as there are, left to be read: a
  // look at a file's signature that needs no second open.
  size_t peek(void *bytes, size_t count);
  // The bytes left to be read in a regular file, or -1 for a stream,
  // whose length is not known before its end.
  int64_t bytesLeft() const;

private:
  static constexpr size_t kShortRead = 8;

  KernelInput(std::string path, bool standardInput);
  size_t readThrough(void *bytes, size_t count);
  bool refill();
  // Reads more after the buffered bytes; false at the end.
  bool append();

  std::string path_;
  bool standardInput_ = false;
  KernelHandle file_;
  std::vector<unsigned char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t consumed_ = 0; // bytes read from the file into the buffer
};

// Where an encoder's bytes go.
class ByteOutput {
public:
  virtual ~ByteOutput() = default;
  virtual void write(const void *bytes, size_t count) = 0;
  // Everything written has reached its destination (throws otherwise).
  virtual void finish() = 0;
  virtual const std::string &name() const = 0;
};

// A file written through the kernel: by default a new or emptied file;
// kMustBeNew adds that it must not exist, kExisting writes over a file that
// is there (a device, a pipe, another name of a file) and never makes one.
class KernelOutput final : public ByteOutput {
public:
  static constexpr int32_t kNewOrEmptied =
      KERNEL_OPEN_WRITE_ONLY | KERNEL_OPEN_CREATE | KERNEL_OPEN_TRUNCATE;
  static constexpr int32_t kMustBeNew = kNewOrEmptied | KERNEL_OPEN_EXCLUSIVE;
  static constexpr int32_t kExisting =
      KERNEL_OPEN_WRITE_ONLY | KERNEL_OPEN_TRUNCATE;

  // Messages name the file `shown`, or `path` when none is given.
  explicit KernelOutput(const std::string &path, int32_t flags = kNewOrEmptied,
                        const std::string &shown = std::string());
  // Writes the file `name` of a folder, opened with `flags`.
  KernelOutput(const platform::Folder &folder, const std::string &name,
               int32_t flags, const std::string &shown);
  // The file written over in place: kExisting without emptying it.
  static constexpr int32_t kOverwrite = KERNEL_OPEN_WRITE_ONLY;
  int32_t handle() const { return file_.get(); }
  void write(const void *bytes, size_t count) override {
    // A row of a narrow image, often a single byte.
    if (count == 1 && used_ < buffer_.size()) {
      buffer_[used_++] = *static_cast<const unsigned char *>(bytes);
      return;
    }
    if (count <= buffer_.size() - used_) {
      unsigned char *to = buffer_.data() + used_;
      // The rows of a narrow image are a byte or two: copied here, with no
      // call into the C library.
      if (count <= kShortWrite) {
        const unsigned char *from = static_cast<const unsigned char *>(bytes);
        for (size_t i = 0; i < count; ++i)
          to[i] = from[i];
      } else {
        memcpy(to, bytes, count);
      }
      used_ += count;
      return;
    }
    writeThrough(bytes, count);
  }
  void finish() override; // flushes and closes
  const std::string &name() const override { return path_; }

private:
  static constexpr size_t kShortWrite = 8;

  void flush();
  void writeThrough(const void *bytes, size_t count);
  void checkOpen(int32_t flags) const;

  std::string path_;
  KernelHandle file_;
  std::vector<unsigned char> buffer_;
  size_t used_ = 0;
};

// Copies the rest of `from` to `to` and finishes `to`.
void copyStream(KernelInput &from, ByteOutput &to);

// Standard output ("-" in messages), or a descriptor the tool was given
// open (/dev/fd/N names it), written as it is: where it appends, the image
// is appended.
class StandardOutput : public ByteOutput {
public:
  StandardOutput() = default;
  StandardOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void write(const void *bytes, size_t count) override;
  void finish() override {}
  const std::string &name() const override { return name_; }

private:
  int fd_ = -1;
  std::string name_ = "-";
};

#endif

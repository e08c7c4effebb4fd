/*
 * Buffers input and output over the platform's handles and turns failed calls into ToolError.
 * Input keeps its unread bytes between pos_ and end_: peek() tops them up without consuming any,
 * while readThrough() drains them and refills once none are left. Output collects bytes up to
 * used_ and writes them when more arrive than fit. Whatever is still held goes out in finish(),
 * which also reports a failed close.
 */
#include "host/convert/kernel_stream.h"

#include <string.h>

#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "host/tool/platform.h"

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

KernelHandle::KernelHandle(const std::string &path, int32_t flags, int32_t mode)
    : handle_(FileOpen(path.c_str(), flags, mode)) {}

KernelHandle::~KernelHandle() {
  close();
}

bool KernelHandle::close() {
  if (handle_ < 0)
    return true;
  const int32_t result = FileClose(handle_);
  // The handle is forgotten even when closing failed, so a second call, such as the destructor's
  // after finish(), does nothing and returns true.
  handle_ = -1;
  return result >= 0;
}

KernelInput::KernelInput(const std::string &path)
    : path_(path), file_(path, KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ),
      buffer_(kBufferSize) {
  if (!file_.ok())
    throw ToolError(path_, ERR_FILE_OPEN,
                    "cannot open the file (" + platform::lastErrorText() + ")");
}

KernelInput::KernelInput(const platform::Folder &folder,
                         const std::string &name, const std::string &shown)
    : path_(shown),
      file_(platform::openFileIn(folder, name, KERNEL_OPEN_READ_ONLY)),
      buffer_(kBufferSize) {
  if (!file_.ok())
    throw ToolError(path_, ERR_FILE_OPEN,
                    "cannot open a temporary file (" +
                        platform::lastErrorText() + ")");
}

KernelInput::KernelInput(std::string path, bool standardInput)
    : path_(std::move(path)), standardInput_(standardInput),
      buffer_(kBufferSize) {}

KernelInput KernelInput::standardInput() {
  return KernelInput("-", true);
}

bool KernelInput::refill() {
  // Drops whatever is buffered, so it may be called only when every byte has been consumed.
  pos_ = end_ = 0;
  return append();
}

bool KernelInput::append() {
  // New bytes go after end_, leaving the unread ones in place. With no room the read would return
  // nothing and look like the end of the input, so callers make room first.
  const size_t room = buffer_.size() - end_;
  const int64_t n =
      standardInput_ ? platform::readStandardInput(buffer_.data() + end_, room)
                     : FileRead(file_.get(), buffer_.data() + end_,
                                static_cast<uint32_t>(room));
  if (n < 0)
    throw ToolError(path_, ERR_FILE_READ,
                    standardInput_ ? "cannot read standard input (" +
                                         platform::lastErrorText() + ")"
                                   : "");
  end_ += static_cast<size_t>(n);
  // Counts what has been read from the system, including bytes still waiting in the buffer;
  // bytesLeft() corrects for those.
  consumed_ += static_cast<uint64_t>(n);
  return n > 0;
}

int64_t KernelInput::bytesLeft() const {
  const int64_t size =
      platform::regularFileSize(standardInput_ ? -1 : file_.get());
  if (size < 0)
    return -1;
  // With 100000 bytes in the file, 65536 read and 1000 of them handed out, this is 100000 - 65536
  // + 64536 = 99000.
  const int64_t left = size - static_cast<int64_t>(consumed_) +
                       static_cast<int64_t>(end_ - pos_);
  // A file that shrank while it was being read would give a negative count, which would be
  // confused with the -1 for an unknown size.
  return left < 0 ? 0 : left;
}

size_t KernelInput::peek(void *bytes, size_t count) {
  if (end_ - pos_ < count) {
    // Room for the bytes asked for after those still unread.
    memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    // end_ has to move before pos_ is cleared, as it is shifted by the old pos_.
    end_ -= pos_;
    pos_ = 0;
    if (buffer_.size() < count)
      buffer_.resize(count);
    // One read may bring fewer bytes than asked for, so this repeats until there are enough or the
    // input ends; in the latter case the caller gets a smaller count.
    while (end_ < count && append()) {
    }
  }
  const size_t have = end_ - pos_ < count ? end_ - pos_ : count;
  memcpy(bytes, buffer_.data() + pos_, have);
  return have;
}

size_t KernelInput::readThrough(void *bytes, size_t count) {
  unsigned char *out = static_cast<unsigned char *>(bytes);
  size_t done = 0;
  while (done < count) {
    // Refilling waits until the buffer is empty, so bytes seen through peek() are delivered first.
    // At the end of the input the count returned is short, and 0 if nothing was left.
    if (pos_ == end_ && !refill())
      break;
    const size_t take = end_ - pos_ < count - done ? end_ - pos_ : count - done;
    memcpy(out + done, buffer_.data() + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

KernelOutput::KernelOutput(const std::string &path, int32_t flags,
                           const std::string &shown)
    : path_(shown.empty() ? path : shown),
      file_(path, flags, KERNEL_MODE_READ | KERNEL_MODE_WRITE),
      buffer_(kBufferSize) {
  checkOpen(flags);
}

KernelOutput::KernelOutput(const platform::Folder &folder,
                           const std::string &name, int32_t flags,
                           const std::string &shown)
    : path_(shown), file_(platform::openFileIn(folder, name, flags)),
      buffer_(kBufferSize) {
  checkOpen(flags);
}

void KernelOutput::checkOpen(int32_t flags) const {
  if (!file_.ok())
    throw ToolError(path_, ERR_FILE_OPEN,
                    std::string((flags & KERNEL_OPEN_CREATE) != 0
                                    ? "cannot create the file ("
                                    : "cannot open the file for writing (") +
                        platform::lastErrorText() + ")");
}

void KernelOutput::flush() {
  size_t done = 0;
  while (done < used_) {
    const int32_t n = FileWrite(file_.get(), buffer_.data() + done,
                                static_cast<uint32_t>(used_ - done));
    // Zero counts as a failure too, since a write that makes no progress would keep this loop
    // running forever.
    if (n <= 0)
      throw ToolError(path_, ERR_FILE_WRITE,
                      "cannot write the file (" + platform::lastErrorText() +
                          ")");
    done += static_cast<size_t>(n);
  }
  used_ = 0;
}

void KernelOutput::writeThrough(const void *bytes, size_t count) {
  const unsigned char *in = static_cast<const unsigned char *>(bytes);
  while (count > 0) {
    // The flush comes only when another byte needs the room, so a buffer filled exactly stays
    // unwritten until the next write or finish().
    if (used_ == buffer_.size())
      flush();
    const size_t take =
        buffer_.size() - used_ < count ? buffer_.size() - used_ : count;
    memcpy(buffer_.data() + used_, in, take);
    used_ += take;
    in += take;
    count -= take;
  }
}

void KernelOutput::finish() {
  // Flushing needs the open handle, so it comes before the close.
  flush();
  if (!file_.close())
    throw ToolError(path_, ERR_FILE_WRITE,
                    "cannot close the file (" + platform::lastErrorText() +
                        ")");
}

void copyStream(KernelInput &from, ByteOutput &to) {
  std::vector<unsigned char> block(kBufferSize);
  for (size_t n; (n = from.read(block.data(), block.size())) > 0;)
    to.write(block.data(), n);
  // The output is finished here, so the caller must not write to it or finish it again.
  to.finish();
}

void StandardOutput::write(const void *bytes, size_t count) {
  if (!platform::writeDescriptor(fd_, bytes, count))
    throw ToolError(name_, ERR_FILE_WRITE,
                    std::string(fd_ < 0 ? "cannot write to standard output ("
                                        : "cannot write to the descriptor (") +
                        platform::lastErrorText() + ")");
}

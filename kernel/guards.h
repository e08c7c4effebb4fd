// Owners of kernel resources, so that every path out of a function releases
// them. Objects are destroyed in the reverse order of their construction:
// declare the file before the buffer and the buffer goes back first.
#ifndef XBM_KERNEL_GUARDS_H
#define XBM_KERNEL_GUARDS_H

#include <stdint.h>

#include "kernel/services.h"

// A buffer from MemAlloc, returned with MemFree.
class KernelBuffer {
public:
  explicit KernelBuffer(uint32_t size) : data_(MemAlloc(size)) {}
  ~KernelBuffer() {
    if (data_ != nullptr)
      MemFree(data_);
  }
  KernelBuffer(const KernelBuffer &) = delete;
  KernelBuffer &operator=(const KernelBuffer &) = delete;

  bool ok() const { return data_ != nullptr; }
  unsigned char *bytes() const { return static_cast<unsigned char *>(data_); }
  char *chars() const { return static_cast<char *>(data_); }

private:
  void *data_;
};

// A file the filter opened itself, closed with FileClose.
class KernelFile {
public:
  KernelFile(const char *name, int32_t flags, int32_t mode)
      : handle_(FileOpen(name, flags, mode)) {}
  ~KernelFile() { close(); }
  KernelFile(const KernelFile &) = delete;
  KernelFile &operator=(const KernelFile &) = delete;

  bool ok() const { return handle_ != KERNEL_INVALID_HANDLE; }
  int32_t handle() const { return handle_; }

  // Closes now and returns FileClose's result (a kernel that buffers its
  // writes reports a failed flush here); 0 when already closed.
  int32_t close() {
    if (handle_ == KERNEL_INVALID_HANDLE)
      return 0;
    const int32_t result = FileClose(handle_);
    handle_ = KERNEL_INVALID_HANDLE;
    return result;
  }

private:
  int32_t handle_;
};

#endif

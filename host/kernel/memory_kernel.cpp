// The in-memory kernel of host/kernel/memory_kernel.h.
#include "host/kernel/memory_kernel.h"

#include <stdlib.h>
#include <string.h>

#include <map>
#include <memory>
#include <new>
#include <vector>

#include "kernel/services.h"

namespace {

// Serves the file services from a table of named byte arrays instead of a disk. FileOpen finds or
// makes an array and puts a Handle sharing it into a slot; the slot's index is the handle number
// that later calls turn back into a Handle through handleOf. Position and access rights belong to
// each handle, while handles opened on the same array see each other's writes. A host fills an
// input with memoryFileCreate before the filter opens it, and collects a result with
// memoryFileBytes.
struct MemoryFile {
  std::vector<unsigned char> bytes;
};

// A null `file` marks a free slot. The shared pointer keeps the bytes alive for an open handle
// even after the name is removed or replaced.
struct Handle {
  std::shared_ptr<MemoryFile> file;
  int64_t position = 0;
  bool readable = false;
  bool writable = false;
};

// File positions are 32-bit.
constexpr int64_t kMaxPosition = 0x7fffffff;
constexpr int32_t kSeekEnd = 2;

std::map<std::string, std::shared_ptr<MemoryFile>> gFiles;
// Slots are reused but never erased, so a handle number stays valid until closed. Growing the
// vector moves its elements, so a pointer from handleOf must not be kept across an open.
std::vector<Handle> gHandles;
int64_t gOpens = 0;

Handle *handleOf(int32_t handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= gHandles.size() ||
      !gHandles[static_cast<size_t>(handle)].file)
    return nullptr;
  return &gHandles[static_cast<size_t>(handle)];
}

} // namespace

int64_t memoryFileSize(const std::string &name) {
  const auto it = gFiles.find(name);
  return it == gFiles.end() ? -1
                            : static_cast<int64_t>(it->second->bytes.size());
}

// An empty file may also give a null pointer with size 0; memoryFileSize tells it from a missing
// one, with 0 against -1.
const unsigned char *memoryFileBytes(const std::string &name, size_t &size) {
  const auto it = gFiles.find(name);
  if (it == gFiles.end()) {
    size = 0;
    return nullptr;
  }
  size = it->second->bytes.size();
  return it->second->bytes.data();
}

unsigned char *memoryFileCreate(const std::string &name, size_t size) {
  // A new array: handles still open on the old file keep theirs.
  auto file = std::make_shared<MemoryFile>();
  file->bytes.resize(size);
  unsigned char *bytes = file->bytes.data();
  gFiles[name] = std::move(file);
  return bytes;
}

void memoryFileRemove(const std::string &name) {
  gFiles.erase(name);
}

int64_t memoryKernelOpens() {
  return gOpens;
}

namespace {

int32_t openFile(const char *name, int32_t flags) {
  auto it = gFiles.find(name);
  // The exclusive bit counts only together with the create bit.
  if (it != gFiles.end() && (flags & KERNEL_OPEN_EXCLUSIVE) != 0 &&
      (flags & KERNEL_OPEN_CREATE) != 0)
    return KERNEL_INVALID_HANDLE;
  if (it == gFiles.end()) {
    if ((flags & KERNEL_OPEN_CREATE) == 0)
      return KERNEL_INVALID_HANDLE;
    it = gFiles.emplace(name, std::make_shared<MemoryFile>()).first;
  }
  const int32_t access = flags & 0x3;
  Handle h;
  h.file = it->second;
  h.readable = access != KERNEL_OPEN_WRITE_ONLY;
  h.writable =
      access == KERNEL_OPEN_WRITE_ONLY || access == KERNEL_OPEN_READ_WRITE;
  // Emptied, its capacity kept: a save benchmark's later rounds write into
  // memory already there.
  if ((flags & KERNEL_OPEN_TRUNCATE) != 0 && h.writable)
    h.file->bytes.clear();
  // The lowest free slot is taken first, so the table grows only to the largest number of handles
  // open at once.
  for (size_t i = 0; i < gHandles.size(); ++i) {
    if (!gHandles[i].file) {
      gHandles[i] = h;
      return static_cast<int32_t>(i);
    }
  }
  gHandles.push_back(h);
  return static_cast<int32_t>(gHandles.size() - 1);
}

// Appends or writes over bytes at the handle's position.
void writeAt(Handle &h, const void *buffer, uint32_t count) {
  std::vector<unsigned char> &bytes = h.file->bytes;
  const unsigned char *from = static_cast<const unsigned char *>(buffer);
  const size_t at = static_cast<size_t>(h.position);
  // Writing at the end inserts directly, without the zero fill that resize would do first.
  if (at == bytes.size()) {
    bytes.insert(bytes.end(), from, from + count);
  } else {
    // A position past the end leaves a gap that resize fills with zeros: size 10, position 12 and
    // 4 bytes give size 16, with bytes 10 and 11 zero.
    if (at + count > bytes.size())
      bytes.resize(at + count);
    memcpy(bytes.data() + at, from, count);
  }
  // Moved last, so a failed allocation leaves the position where it was.
  h.position = static_cast<int64_t>(at + count);
}

} // namespace

extern "C" {

// The services never throw: a failure to find memory is a failed call.

int32_t XBM_CALL FileOpen(const char *name, int32_t flags, int32_t) {
  if (name == nullptr)
    return KERNEL_INVALID_HANDLE;
  // Counted before the attempt, so failed opens count too, but null names do not.
  ++gOpens;
  try {
    return openFile(name, flags);
  } catch (const std::bad_alloc &) {
    return KERNEL_INVALID_HANDLE;
  }
}

int32_t XBM_CALL FileClose(int32_t handle) {
  Handle *h = handleOf(handle);
  if (h == nullptr)
    return -1;
  *h = Handle();
  return 0;
}

int32_t XBM_CALL FileRead(int32_t handle, void *buffer, uint32_t count) {
  Handle *h = handleOf(handle);
  if (h == nullptr || !h->readable)
    return -1;
  const int64_t size = static_cast<int64_t>(h->file->bytes.size());
  // Past the end nothing is left and the read returns 0; with size 10, position 8 and count 4 it
  // returns 2.
  const int64_t left = h->position < size ? size - h->position : 0;
  const int64_t n = left < count ? left : count;
  if (n > 0)
    memcpy(buffer, h->file->bytes.data() + h->position, static_cast<size_t>(n));
  h->position += n;
  return static_cast<int32_t>(n);
}

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer, uint32_t count) {
  Handle *h = handleOf(handle);
  if (h == nullptr || !h->writable)
    return -1;
  // Summed in 64 bits so that it cannot wrap. A write crossing the limit is refused whole, which
  // also keeps `count` within the int32_t result.
  if (h->position + static_cast<int64_t>(count) > kMaxPosition)
    return -1;
  try {
    writeAt(*h, buffer, count);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  return static_cast<int32_t>(count);
}

int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin) {
  Handle *h = handleOf(handle);
  if (h == nullptr)
    return -1;
  int64_t base;
  switch (origin) {
  case KERNEL_SEEK_SET:
    base = 0;
    break;
  case KERNEL_SEEK_CUR:
    base = h->position;
    break;
  case kSeekEnd:
    base = static_cast<int64_t>(h->file->bytes.size());
    break;
  default:
    return -1;
  }
  // May lie past the end; the file grows only when something is written there.
  const int64_t target = base + offset;
  if (target < 0 || target > kMaxPosition)
    return -1;
  h->position = target;
  return static_cast<int32_t>(target);
}

void *XBM_CALL MemAlloc(uint32_t size) {
  // malloc(0) may return null, so one byte is asked for and null means only failure.
  return malloc(size == 0 ? 1 : size);
}

void XBM_CALL MemFree(void *pointer) {
  free(pointer);
}

// The benchmark's hosts never look at a palette: nothing is kept.
int32_t XBM_CALL SetBitmapPalette(void *, const void *, int32_t count) {
  return count;
}

} // extern "C"

// The fuzz targets' kernel: see fuzz_kernel.h.
#include "fuzz/fuzz_kernel.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Serves the filter's file and memory calls from one process-wide state of named files, open
// handles and live allocations. A handle points at a file in the map and carries its own position,
// so two handles on one file move independently. A target calls reset, adds its input with
// putView, runs the filter and then calls expectClean. Handles opened through hostOpen are marked,
// which keeps them out of the leak count.
struct File {
  // While this is set, size and data ignore bytes, and FileOpen refuses write access.
  const uint8_t *view = nullptr; // read-only view, or null
  size_t viewSize = 0;
  std::vector<uint8_t> bytes; // written files
  size_t size() const { return view ? viewSize : bytes.size(); }
  const uint8_t *data() const { return view ? view : bytes.data(); }
};

struct Handle {
  File *file = nullptr; // map nodes stay where they are
  int64_t position = 0;
  bool writable = false;
  bool host = false;
};

struct State {
  std::map<std::string, File> files;
  std::map<int32_t, Handle> handles;
  std::set<void *> allocations;
  int32_t nextHandle = 3;
  uint32_t readLimit = 0;
};

State &state() {
  static State s;
  return s;
}

// The pointer stays good until this handle is erased; opening others does not move it.
Handle *find(int32_t handle) {
  auto it = state().handles.find(handle);
  return it == state().handles.end() ? nullptr : &it->second;
}

} // namespace

void fuzzFail(const char *what, long long a, long long b) {
  fprintf(stderr, "fuzz check failed: %s (%lld, %lld)\n", what, a, b);
  abort();
}

namespace fuzz_kernel {

void reset() {
  State &s = state();
  // Must run before the clearing below, which would hide leaked handles. It also proves the
  // allocation set empty, so that set needs no clearing.
  expectClean("reset");
  s.files.clear();
  s.handles.clear();
  // Restarting the numbers gives repeated runs of one input the same handles.
  s.nextHandle = 3;
  s.readLimit = 0;
}

void putView(const std::string &name, const uint8_t *data, size_t size) {
  File f;
  f.view = data;
  f.viewSize = size;
  state().files[name] = f;
}

// Returns a copy, for views as well as written files.
std::vector<uint8_t> fileBytes(const std::string &name) {
  auto it = state().files.find(name);
  if (it == state().files.end())
    return {};
  return std::vector<uint8_t>(it->second.data(),
                              it->second.data() + it->second.size());
}

bool hasFile(const std::string &name) {
  return state().files.count(name) != 0;
}

int32_t hostOpen(const std::string &name) {
  if (!hasFile(name))
    return -1;
  Handle h;
  // The hasFile test above matters: operator[] would otherwise create an empty file.
  h.file = &state().files[name];
  h.host = true;
  const int32_t id = state().nextHandle++;
  state().handles[id] = h;
  return id;
}

void hostClose(int32_t handle) {
  state().handles.erase(handle);
}

int64_t position(int32_t handle) {
  Handle *h = find(handle);
  return h ? h->position : -1;
}

void setReadLimit(uint32_t limit) {
  state().readLimit = limit;
}

size_t liveAllocations() {
  return state().allocations.size();
}

size_t filterHandles() {
  size_t n = 0;
  for (const auto &h : state().handles)
    n += h.second.host ? 0 : 1;
  return n;
}

void expectClean(const char *after) {
  if (liveAllocations() != 0 || filterHandles() != 0) {
    fprintf(stderr, "after %s: %zu allocations, %zu handles left\n", after,
            liveAllocations(), filterHandles());
    abort();
  }
}

} // namespace fuzz_kernel

extern "C" {

int32_t XBM_CALL FileOpen(const char *name, int32_t flags, int32_t mode) {
  (void)mode;
  if (name == nullptr)
    return -1;
  State &s = state();
  const bool write = (flags & 3) != KERNEL_OPEN_READ_ONLY;
  auto it = s.files.find(name);
  if (it == s.files.end()) {
    if (!(flags & KERNEL_OPEN_CREATE))
      return -1;
    it = s.files.emplace(name, File()).first;
  }
  // A file just created above has no view, so this refuses only names added by putView.
  if (write && it->second.view != nullptr)
    return -1; // the fuzzer's input is read-only
  if (write && (flags & KERNEL_OPEN_TRUNCATE))
    it->second.bytes.clear();
  Handle h;
  h.file = &it->second;
  h.writable = write;
  const int32_t id = s.nextHandle++;
  s.handles[id] = h;
  return id;
}

int32_t XBM_CALL FileClose(int32_t handle) {
  return state().handles.erase(handle) != 0 ? 0 : -1;
}

int32_t XBM_CALL FileRead(int32_t handle, void *buffer, uint32_t count) {
  Handle *h = find(handle);
  if (h == nullptr || buffer == nullptr)
    return -1;
  const File &f = *h->file;
  // The count is returned as int32_t, so it is capped at the largest positive value.
  uint64_t n = std::min<uint64_t>(count, 0x7fffffff);
  if (state().readLimit != 0)
    n = std::min<uint64_t>(n, state().readLimit);
  const uint64_t pos = static_cast<uint64_t>(h->position);
  // Testing the position first keeps the unsigned subtraction from wrapping. With 10 bytes,
  // position 8, count 4 and limit 3, n goes from 4 to 3 to 2; at or past the end it is 0.
  n = pos >= f.size() ? 0 : std::min<uint64_t>(n, f.size() - pos);
  if (n != 0)
    memcpy(buffer, f.data() + pos, n);
  h->position += static_cast<int64_t>(n);
  return static_cast<int32_t>(n);
}

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer, uint32_t count) {
  Handle *h = find(handle);
  if (h == nullptr || !h->writable || (buffer == nullptr && count != 0))
    return -1;
  std::vector<uint8_t> &data = h->file->bytes;
  const uint64_t pos = static_cast<uint64_t>(h->position);
  // The sum is 64-bit, so a large count cannot wrap round this limit.
  if (pos + count > (64u << 20))
    return -1; // no saved image of the fuzz targets comes near this
  // Writing after a seek past the end fills the gap with zeros: 4 bytes, position 10 and count 2
  // give 12 bytes, with 4 to 9 zero.
  if (data.size() < pos + count)
    data.resize(pos + count, 0);
  if (count != 0)
    memcpy(data.data() + pos, buffer, count);
  h->position += count;
  return static_cast<int32_t>(count);
}

int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin) {
  Handle *h = find(handle);
  if (h == nullptr)
    return -1;
  // Stays -1 for any other origin, so the range test below refuses it and the position is
  // unchanged.
  int64_t target = -1;
  if (origin == KERNEL_SEEK_SET)
    target = offset;
  else if (origin == KERNEL_SEEK_CUR)
    target = h->position + offset;
  if (target < 0 || target > 0x7fffffff)
    return -1;
  h->position = target;
  return static_cast<int32_t>(target);
}

void *XBM_CALL MemAlloc(uint32_t size) {
  // Poisoned, so that reliance on cleared memory shows in the results.
  void *p = malloc(size == 0 ? 1 : size);
  if (p == nullptr)
    return nullptr;
  memset(p, 0xA5, size);
  state().allocations.insert(p);
  return p;
}

void XBM_CALL MemFree(void *pointer) {
  if (pointer == nullptr)
    return;
  // Erasing before free stops a second release, or a foreign pointer, before it reaches the heap.
  if (state().allocations.erase(pointer) == 0)
    fuzzFail("MemFree of a pointer MemAlloc did not hand out");
  free(pointer);
}

int32_t XBM_CALL SetBitmapPalette(void *bitmap, const void *colours,
                                  int32_t count) {
  FUZZ_CHECK(bitmap != nullptr && colours != nullptr && count == 2, count);
  // Every colour byte is read, so a short palette shows.
  const uint8_t *c = static_cast<const uint8_t *>(colours);
  // Volatile keeps the compiler from dropping the reads of the 8 palette bytes.
  volatile uint8_t sum = 0;
  for (int32_t i = 0; i < count * 4; ++i)
    sum = static_cast<uint8_t>(sum + c[i]);
  (void)sum;
  return 1;
}

} // extern "C"

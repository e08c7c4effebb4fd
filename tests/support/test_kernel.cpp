// The test kernel: see test_kernel.h.
#include "tests/support/test_kernel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// An open handle refers to its file by name and holds none of its bytes, so each access looks the
// name up in State::files again. Two handles on one name therefore see each other's writes at
// once, while each keeps its own position.
struct OpenFile {
  std::string name;
  int64_t position = 0;
  bool readable = true;
  bool writable = false;
  bool append = false;
  bool host = false; // opened by tkHostOpen: not counted, not logged
};

struct FailPlan {
  size_t nth = 0; // 0: never
  bool persistent = false;
};

// All kernel state, guarded by `lock`. The exported functions hold the lock for their whole body,
// and the helpers below take State& and rely on the caller holding it. The mutex is not recursive,
// so one exported function must not call another while it is locked.
struct State {
  std::mutex lock;
  std::map<std::string, std::vector<unsigned char>> files;
  std::map<int32_t, OpenFile> handles;
  // Handles only count up until a reset, so a closed handle's number is not given out again and a
  // stale one finds nothing.
  int32_t nextHandle = 3;
  std::map<const void *, uint32_t> allocations;
  std::vector<TkCall> log;
  // Two counters are kept because failure plans count from the last reset but tkCallCount from the
  // last tkClearLog; with one counter, clearing the log would shift which call a plan hits.
  size_t calls[TK_SERVICE_COUNT] = {};
  size_t callsSinceClear[TK_SERVICE_COUNT] = {};
  FailPlan plans[TK_SERVICE_COUNT];
  uint32_t readLimit = 0;
  uint32_t writeLimit = 0;
  int32_t seekFailure = -1;
  std::map<const void *, std::vector<unsigned char>> palettes;
};

State &state() {
  static State s;
  return s;
}

// Goes through the unsigned uintptr_t so that a 32-bit address with its top bit set widens to a
// positive number instead of being sign-extended.
int64_t asInt(const void *p) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p));
}

// Counts the call and tells whether the failure plan makes it fail.
bool countAndCheck(State &s, int32_t service) {
  // Incremented before use, so the first call after a reset has n == 1 and matches nth == 1.
  const size_t n = ++s.calls[service];
  ++s.callsSinceClear[service];
  const FailPlan &plan = s.plans[service];
  if (plan.nth == 0)
    return false;
  // With nth 3, a one-shot plan fails call 3 alone, while a persistent one fails calls 3, 4, 5 and
  // so on.
  return plan.persistent ? n >= plan.nth : n == plan.nth;
}

void record(State &s, int32_t service, int64_t a, int64_t b, int64_t c,
            int64_t result) {
  s.log.push_back(TkCall{service, a, b, c, result});
}

// The pointer leads into the map: it survives other insertions but not the erasure of its own
// handle, so use it only while the lock is held.
OpenFile *findOpen(State &s, int32_t handle) {
  auto it = s.handles.find(handle);
  return it == s.handles.end() ? nullptr : &it->second;
}

} // namespace

extern "C" {

TK_API void tkReset(void) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.files.clear();
  s.handles.clear();
  s.nextHandle = 3;
  // The blocks must be freed before the map is cleared, since the map holds the only record of
  // their addresses. Pointers a test still keeps dangle from here on.
  for (auto &a : s.allocations)
    free(const_cast<void *>(a.first));
  s.allocations.clear();
  s.log.clear();
  std::fill(std::begin(s.calls), std::end(s.calls), 0);
  std::fill(std::begin(s.callsSinceClear), std::end(s.callsSinceClear), 0);
  std::fill(std::begin(s.plans), std::end(s.plans), FailPlan{});
  s.readLimit = 0;
  s.writeLimit = 0;
  s.seekFailure = -1;
  s.palettes.clear();
}

// Replaces any earlier contents. A handle already open on the name keeps its position and reads
// the new bytes from there.
TK_API void tkPutFile(const char *name, const void *data, size_t size) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const unsigned char *bytes = static_cast<const unsigned char *>(data);
  s.files[name] = std::vector<unsigned char>(bytes, bytes + size);
}

TK_API int tkHasFile(const char *name) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.files.count(name) != 0;
}

// Gives 0 for a missing file as well as an empty one; tkHasFile tells them apart.
TK_API size_t tkFileSize(const char *name) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.files.find(name);
  return it == s.files.end() ? 0 : it->second.size();
}

TK_API size_t tkGetFile(const char *name, void *out, size_t capacity) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.files.find(name);
  if (it == s.files.end())
    return 0;
  // With capacity 0 nothing is copied and `out` may be null, which is a way to ask for the size. A
  // capacity of 4 on a 10-byte file copies 4 bytes and still returns 10.
  if (capacity != 0)
    memcpy(out, it->second.data(), std::min(capacity, it->second.size()));
  return it->second.size();
}

TK_API void tkRemoveFile(const char *name) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.files.erase(name);
}

// Host handles come from the same counter and table as FileOpen's, so the services accept them;
// with OpenFile's defaults they can be read but not written.
TK_API int32_t tkHostOpen(const char *name) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.files.count(name) == 0)
    return -1;
  OpenFile f;
  f.name = name;
  f.host = true;
  const int32_t h = s.nextHandle++;
  s.handles[h] = f;
  return h;
}

TK_API void tkHostClose(int32_t handle) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.handles.erase(handle);
}

TK_API int64_t tkPosition(int32_t handle) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  OpenFile *f = findOpen(s, handle);
  return f ? f->position : -1;
}

TK_API size_t tkLogCount(void) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.log.size();
}

TK_API TkCall tkLogAt(size_t index) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // An index past the end gives an entry with service -1, which matches no TkService value.
  return index < s.log.size() ? s.log[index] : TkCall{-1, 0, 0, 0, 0};
}

TK_API void tkClearLog(void) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.log.clear();
  // `calls` is left alone on purpose: failure plans keep counting across a cleared log.
  std::fill(std::begin(s.callsSinceClear), std::end(s.callsSinceClear), 0);
}

TK_API size_t tkCallCount(int32_t service) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return service >= 0 && service < TK_SERVICE_COUNT ? s.callsSinceClear[service]
                                                    : 0;
}

TK_API size_t tkLiveAllocations(void) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.allocations.size();
}

TK_API size_t tkOpenHandles(void) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  size_t n = 0;
  for (const auto &h : s.handles)
    n += h.second.host ? 0 : 1;
  return n;
}

TK_API void tkFailCall(int32_t service, size_t nth, int persistent) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // nth is compared with the calls made since the reset, including those before the plan was set.
  // After two reads, a one-shot nth of 3 fails the next read and an nth of 1 fails none. An nth of
  // 0 cancels the plan.
  if (service >= 0 && service < TK_SERVICE_COUNT)
    s.plans[service] = FailPlan{nth, persistent != 0};
}

TK_API void tkSetSeekFailure(int32_t result) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.seekFailure = result;
}

TK_API void tkSetReadLimit(uint32_t maxBytes) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.readLimit = maxBytes;
}

TK_API void tkSetWriteLimit(uint32_t maxBytes) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.writeLimit = maxBytes;
}

TK_API int32_t tkPaletteOf(const void *bitmap, void *out, size_t capacity) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.palettes.find(bitmap);
  if (it == s.palettes.end())
    return -1;
  memcpy(out, it->second.data(), std::min(capacity, it->second.size()));
  // Colours are stored as four bytes each, so 8 stored bytes give 2. The count does not depend on
  // `capacity`.
  return static_cast<int32_t>(it->second.size() / 4);
}

// --- The eight services ----------------------------------------------------

int32_t XBM_CALL FileOpen(const char *name, int32_t flags, int32_t mode) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  int32_t result = -1;
  // countAndCheck stands first so that the call is counted even when the name is null; the other
  // services follow the same order.
  if (!countAndCheck(s, TK_FILE_OPEN) && name != nullptr) {
    const int access = flags & 0x3;
    const bool exists = s.files.count(name) != 0;
    const bool create = (flags & KERNEL_OPEN_CREATE) != 0;
    const bool exclusive = (flags & KERNEL_OPEN_EXCLUSIVE) != 0;
    // An existing file opens unless create and exclusive are both set; a missing one opens only
    // with create.
    bool ok = exists || create;
    if (exists && create && exclusive)
      ok = false;
    if (access == 3)
      ok = false;
    if (ok) {
      // For a missing file this lookup is what creates it, empty; it must stay inside `ok`, or
      // refused opens would leave files behind.
      std::vector<unsigned char> &data = s.files[name];
      if ((flags & KERNEL_OPEN_TRUNCATE) && access != 0)
        data.clear();
      OpenFile f;
      f.name = name;
      f.readable = access != KERNEL_OPEN_WRITE_ONLY;
      f.writable = access != KERNEL_OPEN_READ_ONLY;
      f.append = (flags & KERNEL_OPEN_APPEND) != 0;
      result = s.nextHandle++;
      s.handles[result] = f;
    }
  }
  // Failed calls are logged too. The name is kept as an address, not as text, so compare it only
  // with a pointer the test still owns.
  record(s, TK_FILE_OPEN, asInt(name), flags, mode, result);
  return result;
}

int32_t XBM_CALL FileClose(int32_t handle) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const bool fail = countAndCheck(s, TK_FILE_CLOSE);
  int32_t result = -1;
  // The erase comes first in the condition, so the handle goes away even when the plan makes the
  // call report -1.
  if (s.handles.erase(handle) != 0 && !fail)
    result = 0;
  record(s, TK_FILE_CLOSE, handle, 0, 0, result);
  return result;
}

int32_t XBM_CALL FileRead(int32_t handle, void *buffer, uint32_t count) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  int32_t result = -1;
  OpenFile *f = findOpen(s, handle);
  if (!countAndCheck(s, TK_FILE_READ) && f != nullptr && f->readable &&
      buffer != nullptr) {
    const std::vector<unsigned char> &data = s.files[f->name];
    uint64_t n = count;
    if (s.readLimit != 0)
      n = std::min<uint64_t>(n, s.readLimit);
    // The count is returned as int32_t, where a larger value would turn negative and look like a
    // failure.
    n = std::min<uint64_t>(n, 0x7fffffff);
    const uint64_t size = data.size();
    const uint64_t pos = static_cast<uint64_t>(f->position);
    // A seek may leave the position beyond the end, where the unsigned `size - pos` would wrap, so
    // that case is tested first. In a 10-byte file at position 8, a read of 100 gives 2 bytes, and
    // the next gives 0.
    n = pos >= size ? 0 : std::min<uint64_t>(n, size - pos);
    if (n != 0)
      memcpy(buffer, data.data() + pos, n);
    f->position += static_cast<int64_t>(n);
    result = static_cast<int32_t>(n);
  }
  record(s, TK_FILE_READ, handle, asInt(buffer), count, result);
  return result;
}

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer, uint32_t count) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  int32_t result = -1;
  OpenFile *f = findOpen(s, handle);
  if (!countAndCheck(s, TK_FILE_WRITE) && f != nullptr && f->writable &&
      (buffer != nullptr || count == 0)) {
    std::vector<unsigned char> &data = s.files[f->name];
    uint64_t n = count;
    if (s.writeLimit != 0)
      n = std::min<uint64_t>(n, s.writeLimit);
    n = std::min<uint64_t>(n, 0x7fffffff);
    // In append mode each write starts at the current end, whatever seeks came before; this must
    // happen before `pos` is taken.
    if (f->append)
      f->position = static_cast<int64_t>(data.size());
    const uint64_t pos = static_cast<uint64_t>(f->position);
    // Writing beyond the end fills the gap with zeros: 2 bytes at position 6 of a 4-byte file make
    // 8 bytes, with bytes 4 and 5 zero.
    if (data.size() < pos + n)
      data.resize(pos + n, 0);
    if (n != 0)
      memcpy(data.data() + pos, buffer, n);
    f->position += static_cast<int64_t>(n);
    result = static_cast<int32_t>(n);
  }
  record(s, TK_FILE_WRITE, handle, asInt(buffer), count, result);
  return result;
}

int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  int32_t result = -1;
  OpenFile *f = findOpen(s, handle);
  const bool fail = countAndCheck(s, TK_FILE_SEEK);
  if (fail)
    result = s.seekFailure;
  if (!fail && f != nullptr) {
    // Stays -1 for an unknown origin, which then fails the range check below. The sum is made in
    // 64 bits so that position plus offset cannot overflow.
    int64_t target = -1;
    if (origin == KERNEL_SEEK_SET)
      target = offset;
    else if (origin == KERNEL_SEEK_CUR)
      target = f->position + offset;
    else if (origin == 2)
      target = static_cast<int64_t>(s.files[f->name].size()) + offset;
    // The new position must fit the int32_t result. It may lie past the end of the file; a refused
    // seek leaves the position unchanged.
    if (target >= 0 && target <= 0x7fffffff) {
      f->position = target;
      result = static_cast<int32_t>(target);
    }
  }
  record(s, TK_FILE_SEEK, handle, offset, origin, result);
  return result;
}

void *XBM_CALL MemAlloc(uint32_t size) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  void *p = nullptr;
  if (!countAndCheck(s, TK_MEM_ALLOC)) {
    // malloc(0) may return null, which a caller would take for failure, so an empty request gets
    // one byte.
    p = malloc(size == 0 ? 1 : size);
    if (p != nullptr) {
      memset(p, TK_POISON, size);
      s.allocations[p] = size;
    }
  }
  record(s, TK_MEM_ALLOC, size, 0, 0, asInt(p));
  return p;
}

void XBM_CALL MemFree(void *pointer) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Counted by hand and not through countAndCheck, as a free has no failure to inject.
  ++s.calls[TK_MEM_FREE];
  ++s.callsSinceClear[TK_MEM_FREE];
  auto it = s.allocations.find(pointer);
  // Only live MemAlloc blocks reach free(); null or an address already released is just logged.
  if (it != s.allocations.end()) {
    s.allocations.erase(it);
    free(pointer);
  }
  record(s, TK_MEM_FREE, asInt(pointer), 0, 0, 0);
}

int32_t XBM_CALL SetBitmapPalette(void *bitmap, const void *colours,
                                  int32_t count) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const bool fail = countAndCheck(s, TK_SET_BITMAP_PALETTE);
  // A count outside 1 to 256 or null colours store nothing, and an earlier palette stays in place.
  if (!fail && colours != nullptr && count > 0 && count <= 256) {
    const unsigned char *c = static_cast<const unsigned char *>(colours);
    // The colours are copied, so tkPaletteOf works after the caller's array is gone.
    s.palettes[bitmap] =
        std::vector<unsigned char>(c, c + static_cast<size_t>(count) * 4);
  }
  const int32_t result = fail ? -1 : 1;
  record(s, TK_SET_BITMAP_PALETTE, asInt(bitmap), asInt(colours), count,
         result);
  return result;
}

} // extern "C"

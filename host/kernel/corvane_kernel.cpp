// The kernel stand-in: the eight services over the operating system's files
// and the C heap, the same on every system. The system's own calls are
// reached through host/kernel/os.h only (os_posix.cpp, os_win32.cpp).
//
// A regular file opened without the append flag is buffered: reads are
// served from a 64 KiB block of the file, seeks that land inside that block
// cost no system call, and writes gather in the block until it is full, the
// file is read or repositioned elsewhere, or it is closed. Reads of a
// block or more, and writes of half a block or more when nothing is
// gathered (the filter reads and writes in blocks of its own), go straight
// to the system: copying them through the block would only add work. The
// positions the services report are always the exact byte positions of the
// caller's view of the file; a write that cannot be flushed later makes every
// further write fail and FileClose report a negative result. Other files
// (pipes, terminals, files opened for appending) go straight to the system.
#include "host/kernel/corvane_kernel.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "host/kernel/os.h"
#include "host/kernel/served_files.h"

#define NOINLINE __attribute__((noinline))

namespace {

using corvane_os::Whence;

constexpr uint32_t kMaxCount = 0x7fffffffu;
constexpr int64_t kMaxPosition = 0x7fffffff;
constexpr size_t kBlockSize = 64 * 1024;

// Positions beyond the 32-bit range are reported as failures (the file has
// moved all the same, as the system's own seek would have).
int32_t reported(int64_t position) {
  return (position < 0 || position > kMaxPosition)
             ? -1
             : static_cast<int32_t>(position);
}

// What the block holds:
//   Idle     nothing; the system's position is `start`
//   Reading  the file's bytes [start, start + length); the caller is at
//            start + at, the system at start + length
//   Writing  bytes for [start, start + length) not yet written; the caller
//            is at start + length, the system at start
enum class Mode { Idle, Reading, Writing };

struct File {
  int fd;
  bool readable;
  bool writable;
  bool failed; // a flush stored fewer bytes than it had
  Mode mode;
  int64_t start;
  size_t length;
  size_t at;
  unsigned char block[kBlockSize];
};

int64_t positionOf(const File &f) {
  return f.start +
         static_cast<int64_t>(f.mode == Mode::Writing ? f.length : f.at);
}

void becomeIdle(File &f, int64_t systemPosition) {
  f.mode = Mode::Idle;
  f.start = systemPosition;
  f.length = 0;
  f.at = 0;
}

// Writes `count` bytes, retrying short writes; the number stored, or -1 when
// the system stored nothing.
int64_t writeAll(int fd, const unsigned char *bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    const int64_t n = corvane_os::write(fd, bytes + done, count - done);
    if (n <= 0)
      return done > 0 ? static_cast<int64_t>(done) : -1;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// Writes the gathered bytes out; false when some could not be (the file is
// then marked failed and positioned where the caller believes it is).
bool flush(File &f) {
  const int64_t end = f.start + static_cast<int64_t>(f.length);
  const int64_t n = writeAll(f.fd, f.block, f.length);
  const bool ok = n == static_cast<int64_t>(f.length);
  if (!ok) {
    f.failed = true;
    corvane_os::seek(f.fd, end, Whence::Start);
  }
  becomeIdle(f, end);
  return ok;
}

// Leaves the file Idle with the system at the caller's position.
bool settle(File &f) {
  switch (f.mode) {
  case Mode::Writing:
    return flush(f);
  case Mode::Reading: {
    const int64_t position = positionOf(f);
    if (f.at != f.length &&
        corvane_os::seek(f.fd, position, Whence::Start) != position)
      return false;
    becomeIdle(f, position);
    return true;
  }
  case Mode::Idle:
    break;
  }
  return true;
}

// Open files by descriptor, one slot each from FileOpen to FileClose, so
// that a lookup needs no lock. Descriptors past the table are simply not
// buffered.
constexpr int32_t kSlots = 4096;
std::atomic<File *> gFiles[kSlots];

inline File *lookup(int32_t handle) {
  return handle >= 0 && handle < kSlots
             ? gFiles[handle].load(std::memory_order_acquire)
             : nullptr;
}

bool install(int fd, File *f) {
  if (fd < 0 || fd >= kSlots)
    return false;
  gFiles[fd].store(f, std::memory_order_release);
  return true;
}

File *take(int32_t handle) {
  File *f = lookup(handle);
  if (f != nullptr)
    gFiles[handle].store(nullptr, std::memory_order_release);
  return f;
}

// Buffers a freshly opened descriptor when it is a regular file opened
// without the append flag; leaves it unbuffered when not (or when no memory
// is to be had). Access mode 3 is no mode the C run-time knows: read-only.
void adopt(int fd, int32_t flags) {
  if ((flags & KERNEL_OPEN_APPEND) != 0 || !corvane_os::isRegularFile(fd))
    return;
  File *f = static_cast<File *>(malloc(sizeof(File)));
  if (f == nullptr)
    return;
  const int32_t access = flags & 0x3;
  f->fd = fd;
  f->readable = access != KERNEL_OPEN_WRITE_ONLY;
  f->writable =
      access == KERNEL_OPEN_WRITE_ONLY || access == KERNEL_OPEN_READ_WRITE;
  f->failed = false;
  becomeIdle(*f, 0);
  if (!install(fd, f))
    free(f);
}

int32_t readBuffered(File &f, unsigned char *out, uint32_t count) {
  if (!f.readable)
    return -1;
  if (f.mode == Mode::Writing && !settle(f))
    return -1;
  if (f.mode == Mode::Idle)
    f.mode = Mode::Reading;
  uint32_t total = 0;
  while (total < count) {
    if (f.at < f.length) {
      const size_t left = f.length - f.at;
      const size_t take = left < count - total ? left : count - total;
      memcpy(out + total, f.block + f.at, take);
      f.at += take;
      total += static_cast<uint32_t>(take);
      continue;
    }
    // The block is used up: the system is at the caller's position.
    f.start += static_cast<int64_t>(f.length);
    f.length = 0;
    f.at = 0;
    const size_t wanted = count - total;
    const bool direct = wanted >= kBlockSize;
    const int64_t n = direct ? corvane_os::read(f.fd, out + total, wanted)
                             : corvane_os::read(f.fd, f.block, kBlockSize);
    if (n < 0)
      return total > 0 ? static_cast<int32_t>(total) : -1;
    if (n == 0)
      break;
    if (direct) {
      f.start += n;
      total += static_cast<uint32_t>(n);
    } else {
      f.length = static_cast<size_t>(n);
    }
  }
  return static_cast<int32_t>(total);
}

int32_t writeBuffered(File &f, const unsigned char *in, uint32_t count) {
  if (!f.writable || f.failed)
    return -1;
  if (f.mode == Mode::Reading && !settle(f))
    return -1;
  if (f.mode == Mode::Idle)
    f.mode = Mode::Writing;
  if (f.length == 0 && count >= kBlockSize / 2) {
    const int64_t n = writeAll(f.fd, in, count);
    if (n > 0)
      f.start += n;
    return static_cast<int32_t>(n);
  }
  if (count <= kBlockSize - f.length) {
    memcpy(f.block + f.length, in, count);
    f.length += count;
    return static_cast<int32_t>(count);
  }
  if (!flush(f))
    return -1;
  f.mode = Mode::Writing;
  if (count < kBlockSize) {
    memcpy(f.block, in, count);
    f.length = count;
    return static_cast<int32_t>(count);
  }
  const int64_t n = writeAll(f.fd, in, count);
  if (n > 0)
    f.start += n;
  return static_cast<int32_t>(n);
}

int32_t seekBuffered(File &f, int32_t offset, Whence whence) {
  if (whence == Whence::End) {
    if (!settle(f))
      return -1;
    const int64_t position = corvane_os::seek(f.fd, offset, Whence::End);
    if (position < 0)
      return -1;
    becomeIdle(f, position);
    return reported(position);
  }
  const int64_t target = (whence == Whence::Current ? positionOf(f) : 0) +
                         static_cast<int64_t>(offset);
  if (target < 0)
    return -1;
  if (f.mode == Mode::Reading && target >= f.start &&
      target <= f.start + static_cast<int64_t>(f.length)) {
    f.at = static_cast<size_t>(target - f.start);
    return reported(target);
  }
  if (f.mode == Mode::Writing && target == positionOf(f))
    return reported(target);
  if (f.mode == Mode::Writing && !flush(f))
    return -1;
  // Reading: the block is dropped; the system moves straight to the target.
  const int64_t position = corvane_os::seek(f.fd, target, Whence::Start);
  if (position < 0)
    return -1;
  becomeIdle(f, position);
  return reported(position);
}

// What FileRead does outside its common case (kept out of line, so that the
// common case costs a few instructions), and FileSeek.
NOINLINE int32_t readSlowly(File *f, int32_t handle, void *buffer,
                            uint32_t count) {
  if (count > kMaxCount)
    count = kMaxCount;
  if (f != nullptr)
    return readBuffered(*f, static_cast<unsigned char *>(buffer), count);
  const int64_t n = corvane_os::read(handle, buffer, count);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t seekFile(File *f, int32_t handle, int32_t offset, int32_t origin) {
  // Origins are the C run-time's: 0 the start, 1 the current position, 2 the
  // end of the file.
  Whence whence;
  switch (origin) {
  case KERNEL_SEEK_SET:
    whence = Whence::Start;
    break;
  case KERNEL_SEEK_CUR:
    whence = Whence::Current;
    break;
  case 2:
    whence = Whence::End;
    break;
  default:
    return -1;
  }
  if (f != nullptr)
    return seekBuffered(*f, offset, whence);
  return reported(corvane_os::seek(handle, offset, whence));
}

// Names served from the host's descriptors (served_files.h).
struct Served {
  char name[CORVANE_SERVED_NAME_SIZE];
  int fd;
};
Served gServed[CORVANE_SERVED_FILES];
int gServedCount = 0;

int servedDescriptor(const char *name) {
  for (int i = 0; i < gServedCount; ++i)
    if (strcmp(gServed[i].name, name) == 0)
      return gServed[i].fd;
  return -1;
}

} // namespace

extern "C" {

int32_t XBM_CALL corvaneServeFile(const char *name, int32_t fd) {
  if (name == nullptr || strlen(name) >= CORVANE_SERVED_NAME_SIZE)
    return -1;
  for (int i = 0; i < gServedCount; ++i)
    if (strcmp(gServed[i].name, name) == 0) {
      if (fd >= 0) {
        gServed[i].fd = fd;
      } else {
        gServed[i] = gServed[--gServedCount];
      }
      return 0;
    }
  if (fd < 0)
    return 0;
  if (gServedCount == CORVANE_SERVED_FILES)
    return -1;
  strcpy(gServed[gServedCount].name, name);
  gServed[gServedCount++].fd = fd;
  return 0;
}

int32_t XBM_CALL FileOpen(const char *name, int32_t flags, int32_t mode) {
  if (name == nullptr)
    return KERNEL_INVALID_HANDLE;
  const int served = servedDescriptor(name);
  const int fd = served >= 0 ? corvane_os::reopen(served, flags)
                             : corvane_os::open(name, flags, mode);
  if (fd < 0)
    return KERNEL_INVALID_HANDLE;
  adopt(fd, flags);
  return fd;
}

int32_t XBM_CALL FileClose(int32_t handle) {
  File *f = take(handle);
  bool ok = true;
  if (f != nullptr) {
    if (f->mode == Mode::Writing && !flush(*f))
      ok = false;
    if (f->failed)
      ok = false;
    free(f);
  }
  if (!corvane_os::close(handle))
    ok = false;
  return ok ? 0 : -1;
}

int32_t XBM_CALL FileRead(int32_t handle, void *buffer, uint32_t count) {
  File *f = lookup(handle);
  // The common case, served from the block with no call of the slow paths.
  if (f != nullptr && f->mode == Mode::Reading && count <= f->length - f->at) {
    memcpy(buffer, f->block + f->at, count);
    f->at += count;
    return static_cast<int32_t>(count);
  }
  return readSlowly(f, handle, buffer, count);
}

int32_t XBM_CALL FileWrite(int32_t handle, const void *buffer, uint32_t count) {
  if (count > kMaxCount)
    count = kMaxCount;
  File *f = lookup(handle);
  if (f != nullptr)
    return writeBuffered(*f, static_cast<const unsigned char *>(buffer), count);
  const int64_t n = corvane_os::write(handle, buffer, count);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t XBM_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin) {
  return seekFile(lookup(handle), handle, offset, origin);
}

void *XBM_CALL MemAlloc(uint32_t size) {
  return malloc(size == 0 ? 1 : size);
}

void XBM_CALL MemFree(void *pointer) {
  free(pointer);
}

// Keeps up to CORVANE_BITMAP_MAX_COLOURS colours inside the bitmap record
// (host/kernel/corvane_kernel.h); returns the number kept, or -1 for a null
// bitmap, null colours with a non-zero count or a negative count.
int32_t XBM_CALL SetBitmapPalette(void *bitmap, const void *colours,
                                  int32_t count) {
  if (bitmap == nullptr || count < 0 || (colours == nullptr && count > 0))
    return -1;
  const int32_t kept =
      count < CORVANE_BITMAP_MAX_COLOURS ? count : CORVANE_BITMAP_MAX_COLOURS;
  unsigned char *record = static_cast<unsigned char *>(bitmap);
  if (kept > 0)
    memcpy(record + CORVANE_BITMAP_COLOURS, colours,
           static_cast<size_t>(kept) * CORVANE_COLOUR_SIZE);
  memcpy(record + CORVANE_BITMAP_COLOUR_COUNT, &kept, sizeof kept);
  return kept;
}

} // extern "C"

// 32 threads making mixed fltInfo, fltLoad and fltSave calls at once: on a
// file of their own, on one shared read-only file, and on files they save
// and read back. Every thread's results, row by row and byte by byte, must
// be those of the same calls made one after another on one thread, and
// nothing may be left allocated or open. Built with ThreadSanitizer by
// tests/suites/80-tsan.sh, where any race is a failure.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "tests/support/raw_records.h"
#include "tests/support/test_kernel.h"

namespace {

constexpr int kThreads = 32;
constexpr int kOpsPerThread = 48;
const char kShared[] = "shared.xbm";

// An XBM text of `width` x `height` whose bytes depend on `seed`, values
// spread over lines of a few values each.
std::string makeXbm(int width, int height, int seed) {
  std::string text = "#define f_width " + std::to_string(width) +
                     "\n#define f_height " + std::to_string(height) +
                     "\nstatic unsigned char f_bits[] = {\n";
  const int bytes = (width + 7) / 8 * height;
  for (int i = 0; i < bytes; ++i) {
    char v[16];
    snprintf(v, sizeof v, "0x%02x,%s", (i * 131 + seed * 17 + 3) & 0xff,
             i % 5 == 4 ? "\n" : " ");
    text += v;
  }
  return text + "};\n";
}

// What one call gave: its result and everything the host received.
struct Outcome {
  int32_t result = 0;
  std::vector<int32_t> values; // FileInfo fields, or rows and their bytes
  bool operator==(const Outcome &o) const {
    return result == o.result && values == o.values;
  }
};

// Load: the rows land in the host bitmap's own record (its first member).
struct LoadHost {
  raw::BitmapBytes bitmap;
  int32_t rowBytes = 0;
  std::vector<int32_t> *out = nullptr;
};

int32_t XBM_CALL onRow(int32_t, BitmapDesc *bitmap, const uint8_t *row,
                       int32_t flags, int32_t rowIndex, int32_t, int32_t) {
  LoadHost *host = reinterpret_cast<LoadHost *>(bitmap);
  host->out->push_back(rowIndex);
  host->out->push_back(flags);
  for (int32_t i = 0; i < host->rowBytes; ++i)
    host->out->push_back(row[i]);
  return RESULT_OK;
}

// Save: the source bitmap is the first member, so every host function
// finds its own image from the bitmap it is given.
struct SaveHost {
  raw::BitmapBytes source;
  raw::BitmapBytes prepared;
  unsigned char colours[16];
  std::vector<uint8_t> rowBuffer;
  int width = 0, height = 0, seed = 0;
  std::vector<int32_t> *out = nullptr;
};

int32_t XBM_CALL prepareRows(BitmapDesc *source, BitmapDesc **prepared, int32_t,
                             int32_t *, uint8_t **rowBuffer, int32_t, int32_t,
                             int32_t, void **colours) {
  SaveHost *host = reinterpret_cast<SaveHost *>(source);
  *prepared = reinterpret_cast<BitmapDesc *>(host->prepared.bytes);
  *rowBuffer = host->rowBuffer.data();
  *colours = host->colours;
  return RESULT_OK;
}

int32_t XBM_CALL fetchRow(BitmapDesc *source, BitmapDesc *, uint8_t *rowBuffer,
                          int32_t rowIndex, int32_t, int32_t, int32_t, int32_t,
                          void *) {
  SaveHost *host = reinterpret_cast<SaveHost *>(source);
  host->out->push_back(rowIndex);
  for (size_t i = 0; i < host->rowBuffer.size(); ++i)
    rowBuffer[i] = static_cast<uint8_t>(rowIndex * 7 + host->seed + i);
  return RESULT_OK;
}

int32_t XBM_CALL releaseRows(BitmapDesc *, BitmapDesc **, int32_t *, uint8_t **,
                             void **) {
  return RESULT_OK;
}

Outcome info(const std::string &name) {
  Outcome o;
  const int32_t handle = tkHostOpen(name.c_str());
  raw::InfoRequestBytes request;
  raw::FileInfoBytes fileInfo;
  request.put<int32_t>(raw::kInfoHandle, handle);
  request.put<void *>(raw::kInfoFileInfo, fileInfo.bytes);
  o.result = fltInfo(reinterpret_cast<InfoRequest *>(request.bytes));
  for (size_t at :
       {raw::kFileInfoFormat, raw::kFileInfoWidth, raw::kFileInfoHeight,
        raw::kFileInfoBitsPerPixel, raw::kFileInfoImageSize, raw::kFileInfo64,
        raw::kFileInfo68})
    o.values.push_back(fileInfo.get<int32_t>(at));
  o.values.push_back(static_cast<int32_t>(tkPosition(handle)));
  tkHostClose(handle);
  return o;
}

Outcome load(const std::string &name, int width, int height) {
  Outcome o;
  LoadHost host;
  host.bitmap.put<int32_t>(raw::kBitmapWidth, width);
  host.bitmap.put<int32_t>(raw::kBitmapHeight, height);
  host.rowBytes = (width + 7) / 8;
  host.out = &o.values;
  raw::LoadRequestBytes request;
  request.put<const char *>(raw::kLoadFileName, name.c_str());
  request.put<void *>(raw::kLoadBitmap, host.bitmap.bytes);
  request.put(raw::kLoadRowCallback, &onRow);
  o.result = fltLoad(reinterpret_cast<LoadRequest *>(request.bytes));
  unsigned char palette[8] = {};
  o.values.push_back(tkPaletteOf(host.bitmap.bytes, palette, sizeof palette));
  for (unsigned char c : palette)
    o.values.push_back(c);
  return o;
}

Outcome save(const std::string &name, int width, int height, int seed,
             int orientation) {
  Outcome o;
  SaveHost host;
  host.width = width;
  host.height = height;
  host.seed = seed;
  host.out = &o.values;
  for (raw::BitmapBytes *b : {&host.source, &host.prepared}) {
    b->put<int32_t>(raw::kBitmapWidth, width);
    b->put<int32_t>(raw::kBitmapHeight, height);
  }
  host.source.put<int32_t>(raw::kBitmapOrientation, orientation);
  host.prepared.put<int32_t>(raw::kBitmapOrientation, 1);
  memset(host.colours, seed % 2 ? 0x00 : 0xff, sizeof host.colours);
  host.rowBuffer.assign(static_cast<size_t>((width + 7) / 8), 0);
  raw::SaveRequestBytes request;
  request.put<const char *>(raw::kSaveFileName, name.c_str());
  request.put<void *>(raw::kSaveBitmap, host.source.bytes);
  request.put<int32_t>(raw::kSaveBitsPerPixel, 1);
  request.put(raw::kSavePrepareRows, &prepareRows);
  request.put(raw::kSaveReleaseRows, &releaseRows);
  request.put(raw::kSaveFetchRow, &fetchRow);
  o.result = fltSave(reinterpret_cast<SaveRequest *>(request.bytes));
  // The saved text itself.
  std::string text(tkFileSize(name.c_str()), '\0');
  tkGetFile(name.c_str(), &text[0], text.size());
  for (char c : text)
    o.values.push_back(static_cast<unsigned char>(c));
  return o;
}

// Thread t's calls, in order: the shared file, its own file, and files it
// saves and then reads back.
std::vector<Outcome> work(int t) {
  std::vector<Outcome> out;
  const std::string own = "own" + std::to_string(t) + ".xbm";
  const int ownWidth = 8 + t, ownHeight = 1 + t % 5;
  for (int op = 0; op < kOpsPerThread; ++op) {
    const std::string saved =
        "saved" + std::to_string(t) + "_" + std::to_string(op % 3) + ".xbm";
    const int w = 1 + (t * 7 + op) % 40, h = 1 + op % 4;
    switch ((op + t) % 6) {
    case 0:
      out.push_back(info(kShared));
      break;
    case 1:
      out.push_back(load(kShared, 64, 12));
      break;
    case 2:
      out.push_back(info(own));
      break;
    case 3:
      out.push_back(load(own, ownWidth, ownHeight));
      break;
    case 4:
      out.push_back(save(saved, w, h, t + op, op % 2 ? 1 : 3));
      out.push_back(info(saved));
      out.push_back(load(saved, w, h));
      break;
    default:
      // A bitmap that is not the file's: refused at the first row.
      out.push_back(load(kShared, 63, 12));
      break;
    }
  }
  return out;
}

void putFiles() {
  tkReset();
  const std::string shared = makeXbm(64, 12, 99);
  tkPutFile(kShared, shared.data(), shared.size());
  for (int t = 0; t < kThreads; ++t) {
    const std::string own = "own" + std::to_string(t) + ".xbm";
    const std::string text = makeXbm(8 + t, 1 + t % 5, t);
    tkPutFile(own.c_str(), text.data(), text.size());
  }
}

TEST(Stress, ThirtyTwoThreadsGiveTheSerialResults) {
  putFiles();
  std::vector<std::vector<Outcome>> serial;
  for (int t = 0; t < kThreads; ++t)
    serial.push_back(work(t));
  EXPECT_EQ(tkLiveAllocations(), 0u);
  EXPECT_EQ(tkOpenHandles(), 0u);
  // The serial run itself did real work.
  size_t ok = 0;
  for (const auto &outcomes : serial)
    for (const Outcome &o : outcomes)
      ok += o.result == RESULT_OK ? 1 : 0;
  EXPECT_GT(ok, static_cast<size_t>(kThreads * kOpsPerThread / 2));

  putFiles();
  std::vector<std::vector<Outcome>> parallel(kThreads);
  std::vector<std::thread> threads;
  // Every thread starts its calls once all of them are running, so that
  // the calls overlap rather than follow the threads' creation.
  std::atomic<int> waiting(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &parallel, &waiting] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0)
        std::this_thread::yield();
      parallel[static_cast<size_t>(t)] = work(t);
    });
  for (std::thread &th : threads)
    th.join();
  EXPECT_EQ(tkLiveAllocations(), 0u);
  EXPECT_EQ(tkOpenHandles(), 0u);

  for (int t = 0; t < kThreads; ++t) {
    const auto &a = serial[static_cast<size_t>(t)];
    const auto &b = parallel[static_cast<size_t>(t)];
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
      EXPECT_TRUE(a[i] == b[i])
          << "thread " << t << ", call " << i << ": result " << a[i].result
          << " serially, " << b[i].result << " in parallel";
  }
}

} // namespace

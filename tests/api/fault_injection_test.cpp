// The systematic kernel-failure sweep, in the manner of malloc and I/O-error
// tests: for the information query, the load and the save of a small file
// and of a multi-line one, the k-th call of each kernel service fails, for
// every k up to the number of calls the operation makes, once alone
// (transient) and once with every later call of that service (persistent).
//
// Each run must end with a result the service's failure allows, leave
// nothing allocated or open, and leave the host what a failure of that kind
// leaves it:
//  - info: the FileInfo filled exactly as without the failure, or untouched;
//    the host's file where it was or where the fault-free query leaves it,
//    unless the result says the position is lost (ERR_FILE_SEEK);
//  - load: the rows delivered are the fault-free rows or the first of them,
//    and the bitmap's palette and fields are set exactly when the header was
//    read;
//  - save: the preparation released once after the file is closed, the file
//    the fault-free file or the start of it, absent when it could not be
//    created.
// A result that is success must come with the fault-free outcome in full.
#include <stdio.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "tests/api/save_host.h"
#include "tests/support/raw_records.h"

namespace {

const char *serviceName(int32_t s) {
  static const char *const names[] = {
      "FileOpen", "FileClose", "FileRead", "FileWrite",
      "FileSeek", "MemAlloc",  "MemFree",  "SetBitmapPalette"};
  return s >= 0 && s < TK_SERVICE_COUNT ? names[s] : "?";
}

// 16 x 2 on a single data line.
const std::string kSmall =
    "#define s_width 16\n#define s_height 2\n"
    "static unsigned char s_bits[] = { 0x01, 0x80, 0xff, 0x00 };\n";

// 40 x 6 (5 bytes a row) with CR LF line ends, blank lines, the brace on a
// line of its own, values spread over short lines and a data line longer
// than a line buffer (read in pieces cut after a comma).
std::string multiLine() {
  std::string text = "/* multi */\r\n#define m_width 40\r\n\r\n"
                     "#define m_height 6\r\nstatic char m_bits[] =\r\n{\r\n";
  for (int i = 0; i < 12; ++i) {
    char v[16];
    snprintf(v, sizeof v, "0x%02x, ", (i * 37 + 5) & 0xff);
    text += v;
    if (i % 3 == 2)
      text += "\r\n";
  }
  // 18 values in one line of about 300 characters.
  for (int i = 0; i < 18; ++i) {
    char v[24];
    snprintf(v, sizeof v, "   0x%02x   ,     ", (i * 11 + 1) & 0xff);
    text += v;
  }
  text += "\r\n};\r\n";
  return text;
}

// What a run leaves the host.
struct Outcome {
  int32_t result = 0;
  std::vector<std::vector<uint8_t>> rows; // load: rows delivered
  bool bitmapTouched = false;             // load: any bitmap field written
  bool paletteSet = false;                // load
  bool bitmapAsLoaded = false; // load: palette and fields as a load sets them
  raw::FileInfoBytes info;     // info
  int64_t position = -1;       // info: the host's file position afterwards
  std::string file;            // save: the saved file
  bool fileExists = false;     // save
};

struct LoadHost {
  raw::BitmapBytes bitmap;
  int32_t rowBytes = 0;
  std::vector<std::vector<uint8_t>> rows;
};

int32_t XBM_CALL collectRow(int32_t, BitmapDesc *bitmap, const uint8_t *row,
                            int32_t, int32_t rowIndex, int32_t, int32_t) {
  LoadHost *host = reinterpret_cast<LoadHost *>(bitmap);
  EXPECT_EQ(static_cast<size_t>(rowIndex), host->rows.size());
  host->rows.emplace_back(row, row + host->rowBytes);
  return RESULT_OK;
}

class FaultInjectionTest : public SaveTest {
protected:
  static constexpr const char *kFileName = "in.xbm";

  Outcome info(const std::string &text) {
    putFile(kFileName, text);
    // The host's own handle, at offset 0; opening it is no kernel call.
    const int32_t handle = tkHostOpen(kFileName);
    EXPECT_GE(handle, 0);
    prepare();
    Outcome out;
    raw::InfoRequestBytes request;
    request.put<int32_t>(raw::kInfoHandle, handle);
    request.put<void *>(raw::kInfoFileInfo, out.info.bytes);
    out.result = fltInfo(reinterpret_cast<InfoRequest *>(request.bytes));
    out.position = tkPosition(handle);
    tkHostClose(handle);
    return out;
  }

  Outcome load(const std::string &text, int32_t width, int32_t height) {
    putFile(kFileName, text);
    prepare();
    Outcome out;
    LoadHost host;
    host.bitmap.put<int32_t>(raw::kBitmapWidth, width);
    host.bitmap.put<int32_t>(raw::kBitmapHeight, height);
    host.rowBytes = (width + 7) / 8;
    raw::LoadRequestBytes request;
    request.put<const char *>(raw::kLoadFileName, kFileName);
    request.put<void *>(raw::kLoadBitmap, host.bitmap.bytes);
    request.put(raw::kLoadRowCallback, &collectRow);
    out.result = fltLoad(reinterpret_cast<LoadRequest *>(request.bytes));
    out.rows = host.rows;
    out.bitmapTouched =
        !host.bitmap.untouchedExcept({raw::kBitmapWidth, raw::kBitmapHeight});
    unsigned char palette[8];
    out.paletteSet = tkPaletteOf(host.bitmap.bytes, palette, 8) == 2;
    out.bitmapAsLoaded =
        host.bitmap.get<int32_t>(raw::kBitmapOrientation) == 1 &&
        host.bitmap.get<int32_t>(raw::kBitmap40) == 2 &&
        host.bitmap.get<int32_t>(raw::kBitmap52) == 2 &&
        host.bitmap.untouchedExcept({raw::kBitmapWidth, raw::kBitmapHeight,
                                     raw::kBitmap40, raw::kBitmapOrientation,
                                     raw::kBitmap52});
    return out;
  }

  Outcome saveImage(int32_t width, int32_t height) {
    newHost();
    host.setImage(width, height);
    for (size_t i = 0; i < host.rows.size(); ++i)
      for (size_t b = 0; b < host.rows[i].size(); ++b)
        host.rows[i][b] = static_cast<uint8_t>(i * 29 + b * 7 + 1);
    prepare();
    Outcome out;
    out.result = save();
    out.fileExists = tkHasFile(fileName.c_str()) != 0;
    out.file = savedFile();
    EXPECT_EQ(host.prepareCalls, 1);
    EXPECT_EQ(host.releaseCalls, 1);
    EXPECT_EQ(host.openFilesAtRelease, 0u) << "released before the close";
    EXPECT_TRUE(host.problems.empty())
        << "first problem: " << (host.problems.empty() ? "" : host.problems[0]);
    host.problems.clear();
    return out;
  }

  // The failure plan for the next run; set by the sweep.
  int32_t planService = -1;
  size_t planNth = 0;
  bool planPersistent = false;
  void prepare() {
    if (planService >= 0)
      tkFailCall(planService, planNth, planPersistent ? 1 : 0);
  }

  // Runs `op` fault-free, then once for every (service, k, mode), and
  // hands each outcome to `check` with the fault-free one. Returns the
  // number of runs with a failure planned.
  template <typename Op, typename Check>
  size_t sweep(const char *what, Op op, Check check) {
    tkReset();
    planService = -1;
    const Outcome good = op();
    std::map<int32_t, size_t> counts;
    for (int32_t s = 0; s < TK_SERVICE_COUNT; ++s)
      if (s != TK_MEM_FREE) // cannot fail
        counts[s] = tkCallCount(s);
    EXPECT_EQ(tkLiveAllocations(), 0u);
    EXPECT_EQ(tkOpenHandles(), 0u);
    size_t runs = 0;
    for (const auto &c : counts) {
      for (size_t nth = 1; nth <= c.second; ++nth) {
        for (bool persistent : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << what << ": " << serviceName(c.first) << " call "
                       << nth << (persistent ? " and later" : " alone"));
          tkReset();
          planService = c.first;
          planNth = nth;
          planPersistent = persistent;
          const Outcome out = op();
          EXPECT_EQ(tkLiveAllocations(), 0u) << "allocations left behind";
          EXPECT_EQ(tkOpenHandles(), 0u) << "files left open";
          check(c.first, good, out);
          ++runs;
        }
      }
    }
    planService = -1;
    tkReset();
    return runs;
  }

  static void expectResultIn(int32_t result, std::set<int32_t> allowed) {
    EXPECT_TRUE(allowed.count(result) != 0) << "result " << result;
  }

  static void checkInfo(int32_t service, const Outcome &good,
                        const Outcome &out) {
    switch (service) {
    case TK_FILE_SEEK:
      expectResultIn(out.result, {ERR_FILE_SEEK});
      break;
    case TK_FILE_READ:
      // A failed read in the sniff counts as no bytes; the header's is
      // reported.
      expectResultIn(out.result, {RESULT_OK, ERR_FILE_READ});
      break;
    case TK_MEM_ALLOC:
      // The sniff's buffer refused lets the query go on; the base name's
      // copy refused fails it.
      expectResultIn(out.result, {RESULT_OK, ERR_NO_MEMORY});
      break;
    default:
      ADD_FAILURE() << "the query called " << serviceName(service);
    }
    if (out.result == RESULT_OK) {
      EXPECT_EQ(memcmp(out.info.bytes, good.info.bytes, sizeof good.info.bytes),
                0)
          << "FileInfo differs from the fault-free query";
    } else {
      EXPECT_TRUE(out.info.untouchedExcept({})) << "FileInfo written";
    }
    if (out.result != ERR_FILE_SEEK) {
      EXPECT_TRUE(out.position == good.position || out.position == 0)
          << "host's file left at " << out.position;
    }
  }

  static void checkLoad(int32_t service, const Outcome &good,
                        const Outcome &out) {
    switch (service) {
    case TK_FILE_OPEN:
      expectResultIn(out.result, {ERR_FILE_OPEN});
      break;
    case TK_FILE_READ:
      expectResultIn(out.result, {ERR_FILE_READ});
      break;
    case TK_FILE_SEEK:
      expectResultIn(out.result, {ERR_FILE_SEEK});
      break;
    case TK_MEM_ALLOC:
      // The base name's copy, or the row buffer.
      expectResultIn(out.result, {ERR_NO_MEMORY, ERR_FAILURE});
      break;
    case TK_FILE_CLOSE:
    case TK_SET_BITMAP_PALETTE:
      // Results not looked at: the load succeeds as without the failure.
      expectResultIn(out.result, {RESULT_OK});
      break;
    default:
      ADD_FAILURE() << "the load called " << serviceName(service);
    }
    ASSERT_LE(out.rows.size(), good.rows.size());
    for (size_t i = 0; i < out.rows.size(); ++i)
      EXPECT_EQ(out.rows[i], good.rows[i]) << "row " << i;
    if (out.result == RESULT_OK) {
      EXPECT_EQ(out.rows.size(), good.rows.size());
    }
    // The palette and the fields are set together once the header is read
    // (the palette call itself may be the one that fails), and stay set.
    if (out.bitmapTouched || !out.rows.empty()) {
      EXPECT_TRUE(out.bitmapAsLoaded);
      EXPECT_TRUE(out.paletteSet || service == TK_SET_BITMAP_PALETTE);
    } else {
      EXPECT_FALSE(out.paletteSet);
    }
  }

  static void checkSave(int32_t service, const Outcome &good,
                        const Outcome &out) {
    switch (service) {
    case TK_FILE_OPEN:
      expectResultIn(out.result, {ERR_FILE_OPEN});
      EXPECT_FALSE(out.fileExists);
      break;
    case TK_FILE_SEEK:
      expectResultIn(out.result, {ERR_FILE_SEEK});
      break;
    case TK_FILE_WRITE:
      expectResultIn(out.result, {ERR_FILE_WRITE});
      break;
    case TK_MEM_ALLOC:
      expectResultIn(out.result, {ERR_NO_MEMORY});
      break;
    case TK_FILE_CLOSE:
      // The file is complete; a kernel that reports a failed close may
      // have lost its last bytes, which the save reports.
      expectResultIn(out.result, {RESULT_OK, ERR_FILE_WRITE});
      EXPECT_EQ(out.file, good.file);
      break;
    default:
      ADD_FAILURE() << "the save called " << serviceName(service);
    }
    // What was written is the start of the fault-free file.
    EXPECT_EQ(good.file.compare(0, out.file.size(), out.file), 0)
        << "the file is not the start of the fault-free file";
    if (out.result == RESULT_OK) {
      EXPECT_EQ(out.file, good.file);
    }
  }

  static void report(const char *what, size_t runs) {
    printf("[ fault    ] %s: %zu runs\n", what, runs);
  }
};

TEST_F(FaultInjectionTest, InfoOfASmallAndAMultiLineFile) {
  const std::string multi = multiLine();
  report("info, small file",
         sweep(
             "info small", [&] { return info(kSmall); }, checkInfo));
  report("info, multi-line file",
         sweep(
             "info multi", [&] { return info(multi); }, checkInfo));
}

// Found by the sweep: the sniff's seek to the start failing once made the
// query skip the DXF check, so a DXF drawing that also reads as XBM was
// described as XBM.
TEST_F(FaultInjectionTest, ASniffThatCannotSeekFailsTheQuery) {
  planService = TK_FILE_SEEK;
  planNth = 1;
  const Outcome out = info("999\n" + kSmall);
  EXPECT_EQ(out.result, ERR_FILE_SEEK);
  EXPECT_TRUE(out.info.untouchedExcept({}));
  planService = -1;
}

TEST_F(FaultInjectionTest, LoadOfASmallAndAMultiLineFile) {
  const std::string multi = multiLine();
  const Outcome small = load(kSmall, 16, 2);
  ASSERT_EQ(small.result, RESULT_OK);
  ASSERT_EQ(small.rows.size(), 2u);
  const Outcome many = load(multi, 40, 6);
  ASSERT_EQ(many.result, RESULT_OK);
  ASSERT_EQ(many.rows.size(), 6u);
  report("load, small file",
         sweep(
             "load small", [&] { return load(kSmall, 16, 2); }, checkLoad));
  report("load, multi-line file",
         sweep(
             "load multi", [&] { return load(multi, 40, 6); }, checkLoad));
}

TEST_F(FaultInjectionTest, SaveOfASmallAndAMultiLineImage) {
  // 16 x 2: one write per row. 1200 x 3: each row of 150 bytes takes two
  // writes of the staging buffer.
  report("save, small image",
         sweep(
             "save small", [&] { return saveImage(16, 2); }, checkSave));
  report("save, multi-line image",
         sweep(
             "save multi", [&] { return saveImage(1200, 3); }, checkSave));
}

} // namespace

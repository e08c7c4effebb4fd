// fltSave's failures: what each returns, what is called, what is released.
#include <string>
#include <vector>

#include "tests/api/save_host.h"
#include "xbm/common/block_size.h"

namespace {

class SaveFailureTest : public SaveTest {
protected:
  // A 16 x 3 image whose rows are distinct.
  void image() {
    host.setImage(16, 3);
    host.rows = {{0x01, 0x02}, {0x03, 0x04}, {0x05, 0x06}};
  }
  // The request's bytes hold only what the test put there, value16
  // possibly changed.
  bool requestUntouchedButValue16() const {
    std::vector<size_t> fields = {
        raw::kSaveFileName,    raw::kSaveBitmap,      raw::kSaveBitsPerPixel,
        raw::kSaveValue16,     raw::kSaveValue20,     raw::kSaveValue24,
        raw::kSavePrepareRows, raw::kSaveReleaseRows, raw::kSaveFetchRow};
    // Pointer fields are 8 bytes wide on 64-bit builds.
    for (size_t f :
         {raw::kSaveFileName, raw::kSaveBitmap, raw::kSavePrepareRows,
          raw::kSaveReleaseRows, raw::kSaveFetchRow})
      if (sizeof(void *) == 8)
        fields.push_back(f + 4);
    raw::SaveRequestBytes copy = request;
    for (size_t f : fields)
      memset(copy.bytes + f, raw::SaveRequestBytes::kMarker, 4);
    return copy.untouchedExcept({});
  }
  int32_t value16() const { return request.get<int32_t>(raw::kSaveValue16); }
  // The host prepared and released once; no row was fetched and no file
  // opened or made.
  void expectReleasedBeforeAnyFile() {
    EXPECT_EQ(host.prepareCalls, 1);
    EXPECT_EQ(host.releaseCalls, 1);
    EXPECT_TRUE(host.fetched.empty());
    EXPECT_EQ(tkCallCount(TK_FILE_OPEN), 0u);
    EXPECT_FALSE(tkHasFile(fileName.c_str()));
    EXPECT_EQ(value16(), host.value16FromPrepare);
  }
};

TEST_F(SaveFailureTest, NoFileNameCallsNothing) {
  image();
  fillRequest();
  request.put<const char *>(raw::kSaveFileName, nullptr);
  EXPECT_EQ(fltSave(requestPtr()), ERR_NO_FILE_NAME);
  EXPECT_EQ(tkLogCount(), 0u);
  EXPECT_EQ(host.prepareCalls + host.releaseCalls, 0);
  EXPECT_EQ(value16(), host.value16In);
  EXPECT_TRUE(requestUntouchedButValue16());
}

TEST_F(SaveFailureTest, OtherDepthsAreRefusedBeforeAnyHostFunction) {
  for (int32_t depth : {0, 2, 4, 8, 24, 32, -1}) {
    SCOPED_TRACE(depth);
    image();
    fillRequest(depth);
    EXPECT_EQ(fltSave(requestPtr()), ERR_BITS_PER_PIXEL);
    EXPECT_EQ(tkLogCount(), 0u);
    EXPECT_EQ(host.prepareCalls + host.releaseCalls, 0);
    EXPECT_TRUE(host.fetched.empty());
    EXPECT_EQ(value16(), host.value16In);
  }
}

TEST_F(SaveFailureTest, AMissingHostFunctionOrBitmapCallsNothing) {
  const struct {
    size_t position;
    int32_t result;
  } cases[] = {{raw::kSavePrepareRows, ERR_FAILURE},
               {raw::kSaveFetchRow, ERR_FAILURE},
               {raw::kSaveReleaseRows, ERR_FAILURE},
               {raw::kSaveBitmap, ERR_BAD_BUFFER}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.position);
    newHost();
    image();
    fillRequest();
    request.put<void *>(c.position, nullptr);
    EXPECT_EQ(fltSave(requestPtr()), c.result);
    EXPECT_EQ(tkLogCount(), 0u);
    EXPECT_EQ(host.prepareCalls + host.releaseCalls, 0);
    EXPECT_EQ(value16(), host.value16In);
  }
}

TEST_F(SaveFailureTest, PrepareRowsFailingIsReturnedAfterReleaseRows) {
  image();
  host.prepareResult = -4321;
  EXPECT_EQ(save(), -4321);
  expectReleasedBeforeAnyFile();
  EXPECT_TRUE(requestUntouchedButValue16());
}

TEST_F(SaveFailureTest, APreparationWithoutAPointerIsABadBuffer) {
  for (int missing = 0; missing < 3; ++missing) {
    SCOPED_TRACE(missing);
    tkReset();
    newHost();
    image();
    host.nullPrepared = missing == 0;
    host.nullRowBuffer = missing == 1;
    host.nullColours = missing == 2;
    EXPECT_EQ(save(), ERR_BAD_BUFFER);
    EXPECT_EQ(host.releaseCalls, 1);
    EXPECT_TRUE(host.fetched.empty());
    EXPECT_EQ(tkLogCount(), 0u); // the file is not opened
    EXPECT_EQ(value16(), host.value16FromPrepare);
  }
}

// fltInfo describes no image of a negative width or height, nor one of more
// than 2147483647 bytes (rows padded to 4 bytes): such a preparation is
// refused before the file exists, rather than saved as a file that reads as
// no XBM. The prepared bitmap gives the size; transposed (code 5), the
// tallest images still make only 32 rows.
TEST_F(SaveFailureTest, ASizeTheQueryWouldRefuseIsInvalidAndNothingWritten) {
  const struct {
    int32_t width, height, preparedCode;
  } cases[] = {{-1, 3, 1},
               {16, -1, 1},
               {-8, -8, 1},
               {-2147483647 - 1, 1, 1},
               {16, -2147483647 - 1, 1},
               {32, 536870912, 5},          // 4 x 536870912 = 2147483648
               {2147483647, 2147483647, 1}, // far beyond, without overflow
               {65536, 262144, 1}};         // 8192 x 262144 = 2147483648
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    tkReset();
    newHost();
    host.setImage(16, 3, 1, c.preparedCode);
    host.prepared.put<int32_t>(raw::kBitmapWidth, c.width);
    host.prepared.put<int32_t>(raw::kBitmapHeight, c.height);
    EXPECT_EQ(save(), ERR_INVALID_FORMAT);
    expectReleasedBeforeAnyFile();
  }
  // The largest size the query describes is saved: 4 x 536870911 bytes.
  tkReset();
  newHost();
  host.setImage(32, 536870911, 1, 5);
  host.rows.assign(32, {0x01, 0x02, 0x03, 0x04});
  ASSERT_EQ(save(), RESULT_OK);
  EXPECT_EQ(host.fetched.size(), 32u);
  EXPECT_EQ(savedFile().substr(0, 24), "#define t_xbm_width 32 \n");
}

TEST_F(SaveFailureTest, AFileThatCannotBeCreatedIsReleased) {
  image();
  tkFailCall(TK_FILE_OPEN, 1, 0);
  EXPECT_EQ(save(), ERR_FILE_OPEN);
  EXPECT_EQ(host.releaseCalls, 1);
  EXPECT_TRUE(host.fetched.empty());
  EXPECT_EQ(tkCallCount(TK_FILE_CLOSE), 0u);
  EXPECT_EQ(value16(), host.value16FromPrepare);
}

// The block refused, or the file not positioned at its start: nothing is
// fetched. A failed write of the header is seen when its block is written,
// here at the end (the rows may be fetched first). Either way the file is
// closed, then the preparation released.
TEST_F(SaveFailureTest, BlockAndHeaderFailuresCloseTheFileThenRelease) {
  const struct {
    int32_t service;
    int32_t result;
  } cases[] = {{TK_MEM_ALLOC, ERR_NO_MEMORY},
               {TK_FILE_SEEK, ERR_FILE_SEEK},
               {TK_FILE_WRITE, ERR_FILE_WRITE}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.service);
    tkReset();
    newHost();
    image();
    tkFailCall(c.service, 1, 0);
    EXPECT_EQ(save(), c.result);
    if (c.service != TK_FILE_WRITE) {
      EXPECT_TRUE(host.fetched.empty());
    }
    EXPECT_EQ(savedFile(), "");
    EXPECT_EQ(host.releaseCalls, 1);
    EXPECT_EQ(host.closesAtRelease, 1u);
    EXPECT_EQ(host.openFilesAtRelease, 0u);
    EXPECT_EQ(value16(), host.value16FromPrepare);
  }
}

TEST_F(SaveFailureTest, AFetchFailureStopsWithItsCodeKeepingEarlierRows) {
  image();
  host.failFetchAt = 1;
  EXPECT_EQ(save(), host.fetchFailure);
  EXPECT_EQ(host.fetched, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(savedFile(),
            expectedHeaderText("t_xbm", 16, 3) + "\n 0x80 , 0x40 ,");
  EXPECT_EQ(host.releaseCalls, 1);
  EXPECT_EQ(host.openFilesAtRelease, 0u);
  EXPECT_EQ(value16(), host.value16FromPrepare);
}

// A write that fails while a row is encoded stops the save there: no row
// is fetched after it, and the file holds the blocks written before it.
TEST_F(SaveFailureTest, AFailedWriteStopsTheSaveKeepingTheBlocksBefore) {
  host.setImage(20000 * 8, 3); // a row fills two blocks and more
  ASSERT_EQ(save(), RESULT_OK);
  const std::string good = savedFile();
  const std::vector<int64_t> writes = writeCounts();
  ASSERT_GE(writes.size(), 3u);
  tkReset();
  newHost();
  host.setImage(20000 * 8, 3);
  tkFailCall(TK_FILE_WRITE, 2, 0);
  EXPECT_EQ(save(), ERR_FILE_WRITE);
  EXPECT_EQ(host.fetched, (std::vector<int32_t>{0}));
  EXPECT_EQ(savedFile(), good.substr(0, static_cast<size_t>(writes[0])));
  EXPECT_EQ(host.releaseCalls, 1);
  EXPECT_EQ(host.openFilesAtRelease, 0u);
}

TEST_F(SaveFailureTest, AFailedCloseFailsAnOtherwiseGoodSave) {
  image();
  tkFailCall(TK_FILE_CLOSE, 1, 0);
  EXPECT_EQ(save(), ERR_FILE_WRITE);
  EXPECT_EQ(host.releaseCalls, 1);
  EXPECT_EQ(host.closesAtRelease, 1u);
}

TEST_F(SaveFailureTest, AFailedCloseDoesNotHideAnEarlierFailure) {
  image();
  host.failFetchAt = 0;
  tkFailCall(TK_FILE_CLOSE, 1, 0);
  EXPECT_EQ(save(), host.fetchFailure);
}

TEST_F(SaveFailureTest, ShortWritesFailTheSave) {
  // A 16 x 1 file is 104 bytes, written at once; a row of 20000 bytes is
  // written a block at a time.
  const struct {
    uint32_t limit;
    int32_t rowBytes;
    int32_t result;
  } cases[] = {
      {85, 2, ERR_FILE_WRITE},
      {103, 2, ERR_FILE_WRITE},
      {104, 2, RESULT_OK},
      {kXbmBlockSize - 7, 20000, ERR_FILE_WRITE},
      {kXbmBlockSize, 20000, RESULT_OK},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.limit);
    tkReset();
    newHost();
    host.setImage(c.rowBytes * 8, 1);
    tkSetWriteLimit(c.limit);
    EXPECT_EQ(save(), c.result);
    EXPECT_EQ(host.releaseCalls, 1);
    if (c.result != RESULT_OK) {
      // Nothing is written after the short write.
      const std::vector<int64_t> writes = writeCounts();
      EXPECT_GT(writes.back(), static_cast<int64_t>(c.limit));
    }
  }
}

TEST_F(SaveFailureTest, AFailedLastWriteOfTheClosingTextFailsTheSave) {
  host.setImage(20000 * 8, 1);
  ASSERT_EQ(save(), RESULT_OK);
  const size_t writes = writeCounts().size();
  tkReset();
  newHost();
  host.setImage(20000 * 8, 1);
  tkFailCall(TK_FILE_WRITE, writes, 0);
  EXPECT_EQ(save(), ERR_FILE_WRITE);
  EXPECT_EQ(writeCounts().size(), writes);
}

// Every allocator, open, seek, write and close call of a save fails in turn:
// the save returns the matching code, makes no further call but to free and
// close, leaves nothing allocated or open, and releases the preparation
// after the file is closed.
TEST_F(SaveFailureTest, EveryKernelCallCanFailAndNothingIsLeft) {
  auto setUpImage = [this] {
    newHost();
    host.setImage(20000 * 8, 3); // more than two blocks per row
    for (size_t i = 0; i < host.rows.size(); ++i)
      host.rows[i].assign(host.rows[i].size(), static_cast<uint8_t>(i + 1));
  };
  setUpImage();
  ASSERT_EQ(save(), RESULT_OK);
  const std::string good = savedFile();
  struct {
    int32_t service;
    int32_t result;
    size_t count; // calls in the good save
  } services[] = {{TK_MEM_ALLOC, ERR_NO_MEMORY, 0},
                  {TK_FILE_OPEN, ERR_FILE_OPEN, 0},
                  {TK_FILE_SEEK, ERR_FILE_SEEK, 0},
                  {TK_FILE_WRITE, ERR_FILE_WRITE, 0},
                  {TK_FILE_CLOSE, ERR_FILE_WRITE, 0}};
  for (auto &s : services)
    s.count = tkCallCount(s.service);
  // The block; a write per block of text.
  EXPECT_EQ(services[0].count, 1u);
  EXPECT_EQ(services[3].count, good.size() / (kXbmBlockSize - 6) + 1);
  size_t total = 0;
  for (const auto &s : services) {
    const size_t count = s.count;
    ASSERT_GT(count, 0u);
    for (size_t nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(testing::Message()
                   << "service " << s.service << " call " << nth);
      tkReset();
      setUpImage();
      tkFailCall(s.service, nth, 0);
      EXPECT_EQ(save(), s.result);
      EXPECT_EQ(tkLiveAllocations(), 0u);
      EXPECT_EQ(tkOpenHandles(), 0u);
      EXPECT_EQ(host.releaseCalls, 1);
      EXPECT_EQ(host.openFilesAtRelease, 0u);
      EXPECT_EQ(value16(), host.value16FromPrepare);
      // After the failed call, only buffers are freed and the file closed.
      const std::vector<TkCall> log = calls();
      size_t seen = 0, i = 0;
      for (; i < log.size(); ++i)
        if (log[i].service == s.service && ++seen == nth)
          break;
      ASSERT_LT(i, log.size());
      for (++i; i < log.size(); ++i)
        EXPECT_TRUE(log[i].service == TK_MEM_FREE ||
                    log[i].service == TK_FILE_CLOSE)
            << "call " << i << " is service " << log[i].service;
      // What was written is a prefix of the good file.
      const std::string file = savedFile();
      EXPECT_EQ(file, good.substr(0, file.size()));
      ++total;
    }
  }
  size_t expected = 0;
  for (const auto &s : services)
    expected += s.count;
  EXPECT_EQ(total, expected);
}

} // namespace

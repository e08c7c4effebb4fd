// fltSave end to end: the bytes written, the calls made, the row order.
#include <string>
#include <vector>

#include "tests/api/save_host.h"
#include "xbm/common/block_size.h"

namespace {

// Each test describes a picture on the shared `host`, runs save(), and then compares the finished
// file, the rows fetched or the logged kernel calls with what is expected. The picture has to be
// set before save(), and the results are read after it. Where one test saves several times,
// tkReset() and newHost() come before each picture, so that counts and fetched rows belong to a
// single save. The order and identifier fixtures wrap that sequence in a helper that returns the
// one value under test. This header is spelled out by hand, so the layout is pinned without
// relying on expectedHeaderText.
const std::string kHeader16x2 =
    "#define t_xbm_width 16 \n#define t_xbm_height 2 \n"
    "static unsigned char t_xbm_bits[] = { ";

class SaveBytesTest : public SaveTest {
protected:
  // The 16 x 2 image with rows 01 80 and ff 00.
  void twoRows() {
    host.setImage(16, 2);
    // Assigned after setImage, which already leaves `rows` sized for the picture. The file holds
    // each byte with its bits mirrored: 0x01 is written as 0x80, and 0x80 as 0x01.
    host.rows = {{0x01, 0x80}, {0xff, 0x00}};
  }
};

TEST_F(SaveBytesTest, SixteenByTwoIsTheHeaderThenOneLinePerRow) {
  twoRows();
  ASSERT_EQ(save(), RESULT_OK);
  ASSERT_EQ(kHeader16x2.size(), 86u);
  // The first row takes 15 characters: a newline and two seven-character tokens such as " 0x80 ,".
  // The last takes 18, because its final byte has no comma and is followed by " }; \n".
  EXPECT_EQ(savedFile(), kHeader16x2 + "\n 0x80 , 0x01 ,\n 0xff , 0x00 }; \n");
  // A file shorter than the block is one write.
  EXPECT_EQ(writeCounts(), (std::vector<int64_t>{86 + 15 + 18}));
}

TEST_F(SaveBytesTest, TheFileIsWrittenFromOffsetZeroAfterASeek) {
  twoRows();
  ASSERT_EQ(save(), RESULT_OK);
  const std::vector<TkCall> log = calls();
  // log.size() stands for "not found", and the loop replaces it only once, so each index is that
  // of the first such call. A missing open or seek therefore fails the order checks below.
  size_t open = log.size(), seek = log.size(), write = log.size();
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].service == TK_FILE_OPEN && open == log.size())
      open = i;
    if (log[i].service == TK_FILE_SEEK && seek == log.size())
      seek = i;
    if (log[i].service == TK_FILE_WRITE && write == log.size())
      write = i;
  }
  ASSERT_LT(write, log.size());
  EXPECT_LT(open, seek);
  EXPECT_LT(seek, write);
  EXPECT_EQ(log[seek].b, 0);      // offset
  EXPECT_EQ(log[seek].c, 0);      // from the start
  EXPECT_EQ(log[seek].result, 0); // the new position
  EXPECT_EQ(log[write].c, 86 + 15 + 18);
  EXPECT_EQ(tkCallCount(TK_FILE_SEEK), 1u);
}

TEST_F(SaveBytesTest, OpensWithCreateTruncateReadWriteAndWritePermission) {
  twoRows();
  ASSERT_EQ(save(), RESULT_OK);
  ASSERT_EQ(tkCallCount(TK_FILE_OPEN), 1u);
  // Taking entry 0 also requires the open to be the first call logged, so nothing may reach the
  // kernel before it.
  const TkCall open = calls()[0];
  ASSERT_EQ(open.service, TK_FILE_OPEN);
  EXPECT_EQ(open.b, 0x0302);
  EXPECT_EQ(open.c, 0x0080);
  EXPECT_EQ(tkCallCount(TK_FILE_CLOSE), 1u);
}

TEST_F(SaveBytesTest, SavingOverALongerFileLeavesOnlyTheNewText) {
  // The new text is only 119 bytes, so without truncation 4881 of these X characters would remain
  // behind it.
  putFile(fileName, std::string(5000, 'X'));
  twoRows();
  ASSERT_EQ(save(), RESULT_OK);
  EXPECT_EQ(savedFile(), kHeader16x2 + "\n 0x80 , 0x01 ,\n 0xff , 0x00 }; \n");
}

TEST_F(SaveBytesTest, InversionFollowsTheColourRecordByteAtOffsetTen) {
  // 0x7E and 0x7F sit on either side of the threshold: values below 0x7F invert, the others do
  // not.
  const struct {
    uint8_t byte10;
    bool inverted;
  } cases[] = {{0x00, true}, {0x7E, true}, {0x7F, false}, {0xFF, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte10));
    tkReset();
    newHost();
    twoRows();
    // All other bytes get the value that would give the opposite answer, so reading the wrong
    // offset fails the case. When inverted, the row 01 80 is mirrored to 80 01 and then
    // complemented to 7f fe.
    memset(host.colours, c.inverted ? 0xFF : 0x00, sizeof host.colours);
    host.colours[10] = c.byte10; // only this byte counts
    ASSERT_EQ(save(), RESULT_OK);
    EXPECT_EQ(savedFile(),
              kHeader16x2 + (c.inverted
                                 ? "\n 0x7f , 0xfe ,\n 0x00 , 0xff }; \n"
                                 : "\n 0x80 , 0x01 ,\n 0xff , 0x00 }; \n"));
  }
}

TEST_F(SaveBytesTest, EveryByteValueIsWrittenBitReversedInLowerCaseHex) {
  // A width of 2048 pixels makes one row of 256 bytes, room for each byte value exactly once.
  host.setImage(256 * 8, 1);
  for (int b = 0; b < 256; ++b)
    host.rows[0][static_cast<size_t>(b)] = static_cast<uint8_t>(b);
  ASSERT_EQ(save(), RESULT_OK);
  EXPECT_EQ(savedFile(), expectedHeaderText("t_xbm", 2048, 1) +
                             expectedRowsText(host.rows, 0));
}

// Rows are staged across row boundaries in a block of kXbmBlockSize bytes
// and written when it is full, so long rows, many short rows and a closing
// text at a block's end give the same bytes: every write but the last
// fills the block to within a token, and there are no more writes than
// blocks of text.
TEST_F(SaveBytesTest, RowsAreWrittenABlockAtATime) {
  // The 9349-byte row makes a file of exactly 64 KiB: 89 bytes of header, a newline, 9348 tokens
  // of 7 bytes, and 10 for the last byte with the closing. The 1 x 20000 case puts a row boundary
  // after every byte.
  const struct {
    int32_t rowBytes, height;
  } cases[] = {{146, 1}, {147, 2}, {20000, 3}, {1, 20000}, {9349, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rowBytes << " x " << c.height);
    tkReset();
    newHost();
    host.setImage(c.rowBytes * 8, c.height);
    // The step 37 is odd, so a row runs through all 256 values before it repeats. Rows of one
    // picture are identical, so this test does not show row order; SaveOrderTest does.
    for (auto &row : host.rows)
      for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<uint8_t>(i * 37 + 11 + row.size());
    ASSERT_EQ(save(), RESULT_OK);
    const std::string header =
        expectedHeaderText("t_xbm", c.rowBytes * 8, c.height);
    const std::string file = savedFile();
    EXPECT_EQ(file, header + expectedRowsText(host.rows, 0));
    EXPECT_EQ(file.find(",}"), std::string::npos);
    EXPECT_EQ(file.find(", }"), std::string::npos);
    const std::vector<int64_t> writes = writeCounts();
    // A seven-byte token that does not fit leaves at most 6 bytes of a block unused, so each full
    // write carries at least kXbmBlockSize - 6 bytes.
    EXPECT_LE(writes.size(), file.size() / (kXbmBlockSize - 6) + 1);
    // Every kernel call of the save: one per 16 KiB of text and a few more.
    EXPECT_LE(tkLogCount(), file.size() / (16 * 1024) + 32);
    for (size_t i = 0; i + 1 < writes.size(); ++i)
      EXPECT_GT(writes[i], kXbmBlockSize - 7) << "write " << i;
  }
}

TEST_F(SaveBytesTest, WidthsThatAreNotWholeBytesWriteTheRoundedUpBytes) {
  host.setImage(9, 1);
  // Nine pixels need (9 + 7) / 8 = 2 bytes. The ninth pixel is the top bit of the second byte,
  // which mirrors to 0x01.
  host.rows = {{0x80, 0x80}};
  ASSERT_EQ(save(), RESULT_OK);
  EXPECT_EQ(savedFile(),
            expectedHeaderText("t_xbm", 9, 1) + "\n 0x01 , 0x01 }; \n");
}

TEST_F(SaveBytesTest, NoRowsWritesTheHeaderAlone) {
  host.setImage(16, 0);
  ASSERT_EQ(save(), RESULT_OK);
  // The closing brace is written with the last row, so a picture without rows has none. The rows
  // are still released once although none was fetched.
  EXPECT_EQ(savedFile(), expectedHeaderText("t_xbm", 16, 0));
  EXPECT_EQ(writeCounts(), (std::vector<int64_t>{86}));
  EXPECT_TRUE(host.fetched.empty());
  EXPECT_EQ(host.releaseCalls, 1);
}

TEST_F(SaveBytesTest, ZeroWidthRowsWriteTheirLineEndAndTheLastTheClosing) {
  host.setImage(0, 3);
  ASSERT_EQ(save(), RESULT_OK);
  // Each empty row is still fetched. With no byte text before it, the closing lacks the blank that
  // precedes the brace in the other files.
  EXPECT_EQ(savedFile(), expectedHeaderText("t_xbm", 0, 3) + "\n\n}; \n");
  EXPECT_EQ(host.fetched.size(), 3u);
}

// --- Row order ---------------------------------------------------------------

class SaveOrderTest : public SaveTest {
protected:
  // Saves an image whose prepared rows are each filled with their index,
  // and returns the fetch order.
  std::vector<int32_t> order(int32_t width, int32_t height, int32_t sourceCode,
                             int32_t preparedCode) {
    tkReset();
    newHost();
    host.setImage(width, height, sourceCode, preparedCode);
    // Counting from 1 keeps row 0 distinct from a buffer that was never filled.
    for (size_t i = 0; i < host.rows.size(); ++i)
      for (uint8_t &b : host.rows[i])
        b = static_cast<uint8_t>(i + 1);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(save(), RESULT_OK);
    return host.fetched;
  }
  // The rows in the order the file must hold them.
  std::vector<std::vector<uint8_t>> rowsIn(const std::vector<int32_t> &ix) {
    // Reads the rows of the latest order() call, so it must run before the next one replaces the
    // picture.
    std::vector<std::vector<uint8_t>> out;
    for (int32_t i : ix)
      out.push_back(host.rows[static_cast<size_t>(i)]);
    return out;
  }
};

TEST_F(SaveOrderTest, OrientationOneGoesTopDownAndClosesAfterTheLastRow) {
  const std::vector<int32_t> ix = order(16, 2, 1, 1);
  EXPECT_EQ(ix, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(savedFile(), kHeader16x2 + expectedRowsText(rowsIn(ix), 0));
}

TEST_F(SaveOrderTest, OtherCodesGoBottomUpAndRowZeroClosesTheArray) {
  // 0, 9 and -1 lie outside the codes 1 to 8 and are handled like 2, 3 and 4: bottom up, counting
  // the height.
  for (int32_t code : {0, 2, 3, 4, 9, -1}) {
    SCOPED_TRACE(code);
    const std::vector<int32_t> ix = order(16, 3, code, code);
    EXPECT_EQ(ix, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(savedFile(), expectedHeaderText("t_xbm", 16, 3) +
                               expectedRowsText(rowsIn(ix), 0));
  }
}

TEST_F(SaveOrderTest, TransposedCodesCountThePreparedWidth) {
  for (int32_t code : {5, 6, 7, 8}) {
    SCOPED_TRACE(code);
    // The direction comes from the source bitmap, the count from the
    // prepared one.
    std::vector<int32_t> ix = order(3, 5, 1, code);
    EXPECT_EQ(ix, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(savedFile(), expectedHeaderText("t_xbm", 3, 5) +
                               expectedRowsText(rowsIn(ix), 0));
    ix = order(3, 5, code, code);
    EXPECT_EQ(ix, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(savedFile(), expectedHeaderText("t_xbm", 3, 5) +
                               expectedRowsText(rowsIn(ix), 0));
  }
}

TEST_F(SaveOrderTest, TheSourceCodeGivesTheDirectionThePreparedTheCount) {
  // Source code 6 alone would suggest three rows, but prepared code 1 is not transposed, so all
  // five are fetched, last row first.
  EXPECT_EQ(order(3, 5, 6, 1), (std::vector<int32_t>{4, 3, 2, 1, 0}));
  EXPECT_EQ(order(3, 5, 1, 4), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

// --- Identifiers -------------------------------------------------------------

class SaveIdentifierTest : public SaveTest {
protected:
  // Saves a 16 x 2 image under `name` and returns the identifier of the
  // width define.
  std::string identifierFor(const std::string &name) {
    tkReset();
    newHost();
    fileName = name;
    host.setImage(16, 2);
    EXPECT_EQ(save(), RESULT_OK);
    const std::string file = savedFile();
    const std::string prefix = "#define ";
    // In "#define t_xbm_width 16 \n" this finds position 13, and the 5 characters after the
    // 8-character prefix are the identifier.
    const size_t end = file.find("_width 16 \n");
    if (file.compare(0, prefix.size(), prefix) != 0 || end == std::string::npos)
      return "<no width define>";
    const std::string id = file.substr(prefix.size(), end - prefix.size());
    // The height define and the array name must carry the same identifier as the width define.
    EXPECT_EQ(file.substr(0, expectedHeaderText(id, 16, 2).size()),
              expectedHeaderText(id, 16, 2));
    return id;
  }
};

TEST_F(SaveIdentifierTest, ComesFromTheLastPathComponent) {
  // The backslash separates folders on every platform. Dots and blanks in the last component
  // become underscores, including the dot before the extension.
  const struct {
    const char *path, *identifier;
  } cases[] = {
      {"C:\\img\\a.b c.xbm", "a_b_c_xbm"},
      {"pic.xbm", "pic_xbm"},
  // The slash separates folders too, except on Windows.
#ifdef _WIN32
      {"dir/pic.xbm", "dir/pic_xbm"},
      {"/abs/dir/icon.xbm", "/abs/dir/icon_xbm"},
#else
      {"dir/pic.xbm", "pic_xbm"},
      {"/abs/dir/icon.xbm", "icon_xbm"},
#endif
      {"C:\\out\\two words.xbm", "two_words_xbm"},
      {"C:\\out\\my logo.xbm", "my_logo_xbm"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(identifierFor(c.path), c.identifier) << c.path;
}

TEST_F(SaveIdentifierTest, LongNamesAreCutTo219Characters) {
  // 219, 220 and 221 straddle the limit. The folder part does not count towards it: a
  // 219-character name survives whole behind "C:\\out\\".
  for (size_t length : {1u, 219u, 220u, 221u, 259u, 300u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    EXPECT_EQ(identifierFor("C:\\out\\" + name),
              std::string(length < 219 ? length : 219, 'n'));
  }
}

TEST_F(SaveIdentifierTest, BytesTheReaderRefusesBecomeUnderscores) {
  // The literal is split after \x01 and \x7f because the following c and d are hex digits and
  // would be taken into the escape. Replacement goes byte by byte, so the two bytes \xc3\xa9 and
  // the dot give three underscores.
  EXPECT_EQ(identifierFor("a\tb\x01"
                          "c\x7f"
                          "d\xc3\xa9.xbm"),
            "a_b_c_d___xbm");
  // A # is replaced where "define" follows it, even when more letters come after. The next check
  // shows that a # before "def" alone, braces and C keywords are kept.
  EXPECT_EQ(identifierFor("x#define#definey"), "x_define_definey");
  EXPECT_EQ(identifierFor("short{char}#def"), "short{char}#def");
}

} // namespace

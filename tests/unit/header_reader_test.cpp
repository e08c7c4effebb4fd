/*
 * Runs xbmReadHeader on small texts and checks the result code, the fields of the record and where
 * the host's file stands afterwards. The fixture's read() goes through the whole cycle of open,
 * seek, read, restore and close, and leaves header and position for the test to look at. A table
 * drives the parsing cases. Most of the remaining tests make one kernel call fail, picked by its
 * number, so they depend on the order of calls: an extra seek or allocation ahead of the chosen
 * one would make a different step fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "xbm/read/block_reader.h"
#include "xbm/read/header_reader.h"

namespace {

// Where the host's file stands when the reader is called; it must stand
// there again afterwards, whatever the outcome.
constexpr int32_t kEntry = 5;

// Reads the header of a host-opened file whose position is kEntry on the
// call, with the record filled with a marker beforehand, through a block
// reader (MemAlloc call 1) that gives the host its position back afterwards,
// as the information query does: a position that cannot be restored is a
// seek failure.
class HeaderReaderTest : public KernelTest {
protected:
  int32_t read(const std::string &text) {
    putFile("h.xbm", text);
    const int32_t handle = tkHostOpen("h.xbm");
    EXPECT_GE(handle, 0);
    EXPECT_EQ(FileSeek(handle, kEntry, KERNEL_SEEK_SET), kEntry);
    // With every byte set to 0x5C beforehand, a zero or null found later must have been written by
    // the reader and cannot be left over from an earlier read.
    memset(&header, 0x5C, sizeof header);
    int32_t result;
    {
      // The inner scope ends the reader's life before the handle is closed below.
      XbmReader reader(handle, -1);
      EXPECT_TRUE(reader.ok());
      result = xbmReadHeader(&reader, &header);
      int32_t logical = -1;
      // tell() gives the reader's own idea of the position, which must be back at kEntry even when
      // the header was bad. After a seek failure that position promises nothing, so it is not
      // compared.
      if (reader.tell(&logical) == RESULT_OK && result != ERR_FILE_SEEK) {
        EXPECT_EQ(logical, kEntry);
      }
      // A failed restore replaces whatever the header gave, success and bad data alike. This has
      // to come before the position is taken, since sync() is what moves the host's file back.
      if (reader.sync() != RESULT_OK)
        result = ERR_FILE_SEEK;
    }
    position = tkPosition(handle);
    tkHostClose(handle);
    // Holds on every outcome: the base name is copied only while the header is read, and no
    // pointer to it may stay in the record.
    EXPECT_EQ(header.baseName, nullptr);
    return result;
  }

  XbmHeader header;
  // The host's real position after the last read(), as opposed to the one the reader reports; -1
  // until read() has run.
  int64_t position = -1;
};

// The data offset is marked by an "@" right after the "{" meant.
struct HeaderCase {
  const char *name;
  // A std::string and not a plain pointer, because one case has a NUL inside its text: 17
  // characters, the NUL and the line feed, so its length is given as 19.
  std::string text;
  int32_t result;
  // Compared only when the result is RESULT_OK; failing cases fill these with 0.
  int32_t width, height;
  uint8_t elementWidth;
};

class HeaderTableTest : public HeaderReaderTest,
                        public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTableTest, RecordAndPosition) {
  const HeaderCase &c = GetParam();
  EXPECT_EQ(read(c.text), c.result);
  // Checked ahead of the early return, so that failing headers must restore the position too.
  EXPECT_EQ(position, kEntry);
  if (c.result != RESULT_OK)
    return;
  EXPECT_EQ(header.width, c.width);
  EXPECT_EQ(header.height, c.height);
  EXPECT_EQ(header.elementWidth, c.elementWidth);
  ASSERT_NE(c.text.find('@'), std::string::npos);
  EXPECT_EQ(header.dataOffset, static_cast<int32_t>(c.text.find('@')));
}

// 300 bytes with the line feed. The comma is byte 241, so the first 255 bytes would end 14
// characters into the define, at "#define t_widt", and lose the value. It must stay above
// kHeaders, which copies it during static initialisation.
const std::string kLongCommaLine = std::string(240, 'a') + "," +
                                   "#define t_width 16" + std::string(40, ' ') +
                                   "\n";

// The first usable define settles the base name, cut at its last underscore: a_x_hot gives a_x, so
// the array must be a_x_bits, and a_bits is bad data. Later defines change only the sizes,
// whatever their own base. Failures fall in two groups: ERR_BAD_DATA when the lines cannot be read
// or no matching array with its brace is found, ERR_INVALID_FORMAT when the array is there but its
// type or a size is missing or zero.
const HeaderCase kHeaders[] = {
    {"Bytes",
     "#define t_width 16\n#define t_height 2\n"
     "static unsigned char t_bits[] = {@0x01, 0x80, 0xff, 0x00 };\n",
     RESULT_OK, 16, 2, XBM_ELEMENT_BYTE},
    {"CrLf",
     "#define t_width 16\r\n#define t_height 2\r\n"
     "static unsigned char t_bits[] = {@\r\n0x01, 0x80 };\r\n",
     RESULT_OK, 16, 2, XBM_ELEMENT_BYTE},
    {"TabsAndBlankLines",
     "\n\r\n#define\tt_width\t16\n\n\n\t#define t_height \t2\n\n"
     "static\tunsigned\tchar\tt_bits[]\t=\t{@\n",
     RESULT_OK, 16, 2, XBM_ELEMENT_BYTE},
    {"Words",
     "#define t_width 16\n#define t_height 2\n"
     "static unsigned short t_bits[] = {@0x0180 };\n",
     RESULT_OK, 16, 2, XBM_ELEMENT_WORD},
    {"ShortcutIsAByteArray",
     "#define shortcut_width 8\n#define shortcut_height 1\n"
     "static unsigned char shortcut_bits[] = {@0x01 };\n",
     RESULT_OK, 8, 1, XBM_ELEMENT_BYTE},
    {"TypeWordAfterTheNameIsNotLookedAt",
     "#define t_width 8\n#define t_height 1\n"
     "static unsigned char t_bits[] = {@ /* short */ 0x01 };\n",
     RESULT_OK, 8, 1, XBM_ELEMENT_BYTE},
    {"BraceInTheIdentifier",
     "#define a{b_width 8\n#define a{b_height 1\n"
     "static char a{b_bits[] = {@0x01 };\n",
     RESULT_OK, 8, 1, XBM_ELEMENT_BYTE},
    {"BraceOnALaterLine",
     "#define t_width 8\n#define t_height 1\n"
     "static char t_bits[] =\n\n   {@0x01 };\n",
     RESULT_OK, 8, 1, XBM_ELEMENT_BYTE},
    {"BraceBeforeTheNameIsNotTheArraysBrace",
     "#define t_width 8\n#define t_height 1\n"
     "static char /* { */ t_bits[] =\n{@0x01 };\n",
     RESULT_OK, 8, 1, XBM_ELEMENT_BYTE},
    {"HexAndOctal",
     "#define t_width 0x10\n#define t_height 020\n"
     "static char t_bits[] = {@0};\n",
     RESULT_OK, 16, 16, XBM_ELEMENT_BYTE},
    {"NegativeIsNotRejectedHere",
     "#define t_width -8\n#define t_height 1\nstatic char t_bits[] = {@0};\n",
     RESULT_OK, -8, 1, XBM_ELEMENT_BYTE},
    {"BaseNameFromAHotSpot",
     "#define a_x_hot 3\n#define a_width 8\n#define a_height 4\n"
     "static char a_x_bits[] = {@0};\n",
     RESULT_OK, 8, 4, XBM_ELEMENT_BYTE},
    {"OnlyTheSuffixCounts",
     "#define a_width 8\n#define b_height 4\nstatic char a_bits[] = {@0};\n",
     RESULT_OK, 8, 4, XBM_ELEMENT_BYTE},
    {"LaterDefineOverrides",
     "#define a_width 8\n#define a_height 4\n#define b_width 24\n"
     "static char a_bits[] = {@0};\n",
     RESULT_OK, 24, 4, XBM_ELEMENT_BYTE},
    {"NoBlankAfterTheKeyword",
     "#definet_width 16\n#definet_height 2\nstatic char t_bits[] = {@0};\n",
     RESULT_OK, 16, 2, XBM_ELEMENT_BYTE},
    {"KeywordAnywhereInTheLine",
     "/* x */ #define t_width 3\n#define t_height 2 /* rows */\n"
     "static char t_bits[] = {@0};\n",
     RESULT_OK, 3, 2, XBM_ELEMENT_BYTE},
    {"DefinesWithoutUnderscoreOrValueAreSkipped",
     "#define WIDTH 8\n#define q_width\n#define t_width 8\n#define t_height 1\n"
     "static char t_bits[] = {@0};\n",
     RESULT_OK, 8, 1, XBM_ELEMENT_BYTE},
    // Suffixes as long as "width" and "height" that are neither, and a
    // keyword with nothing after it.
    {"SuffixesOfTheSameLengthDefineNothing",
     "#define\n#define t_width 8\n#define t_height 1\n#define t_Width 9\n"
     "#define t_widtx 9\n#define t_HEIGHT 9\n"
     "static char t_bits[] = {@0};\n",
     RESULT_OK, 8, 1, XBM_ELEMENT_BYTE},
    {"DefineLineIsNeverTheArrayLine",
     "#define t_width 8\n#define t_height 1\n#define t_bits_x char {\n"
     "static char t_bits[] = {@0};\n",
     RESULT_OK, 8, 1, XBM_ELEMENT_BYTE},
    {"EmptyBaseName",
     "#define _width 8\n#define _height 1\nstatic char _bits[] = {@0};\n",
     RESULT_OK, 8, 1, XBM_ELEMENT_BYTE},
    {"ValueEndsAtItsToken",
     "#define t_width 12abc\n#define t_height 1 2\n"
     "static char t_bits[] = {@0};\n",
     RESULT_OK, 12, 1, XBM_ELEMENT_BYTE},
    // Cut after its last comma within 255 bytes: the define that crosses
    // byte 255 is read whole, as the next line.
    {"LongLineCutAtItsLastComma",
     kLongCommaLine + "#define t_height 2\nstatic char t_bits[] = {@0};\n",
     RESULT_OK, 16, 2, XBM_ELEMENT_BYTE},
    {"LastLineWithoutLineEnd",
     "#define t_width 8\n#define t_height 1\nstatic char t_bits[] = {@",
     RESULT_OK, 8, 1, XBM_ELEMENT_BYTE},

    // Failures.
    {"Empty", "", ERR_BAD_DATA, 0, 0, 0},
    {"ArrayLineBeforeAnyDefine",
     "static char t_bits[] = {0};\n#define t_width 8\n#define t_height 1\n",
     ERR_BAD_DATA, 0, 0, 0},
    {"ArrayNamedForAnotherBase",
     "#define a_x_hot 3\n#define a_width 8\n#define a_height 4\n"
     "static char a_bits[] = {0};\n",
     ERR_BAD_DATA, 0, 0, 0},
    {"EndBeforeTheBrace",
     "#define t_width 8\n#define t_height 1\nstatic char t_bits[] =\n\n",
     ERR_BAD_DATA, 0, 0, 0},
    {"ByteAbove0x7E", "#define t_width 8\xe9\n", ERR_BAD_DATA, 0, 0, 0},
    {"ControlByte", "#define t_width 8\f\n", ERR_BAD_DATA, 0, 0, 0},
    {"NulByte", std::string("#define t_width 8\0\n", 19), ERR_BAD_DATA, 0, 0,
     0},
    {"BinaryAfterTheDefines",
     "#define t_width 8\n#define t_height 1\n\x80static char t_bits[] = {0};",
     ERR_BAD_DATA, 0, 0, 0},
    {"255BytesWithoutLineEndOrComma", std::string(300, 'x') + "\n",
     ERR_BAD_DATA, 0, 0, 0},
    {"NeitherShortNorChar",
     "#define t_width 8\n#define t_height 1\nstatic int t_bits[] = {0};\n",
     ERR_INVALID_FORMAT, 0, 0, 0},
    {"TypeWordOnlyAfterTheName",
     "#define t_width 8\n#define t_height 1\nstatic t_bits[] = { char };\n",
     ERR_INVALID_FORMAT, 0, 0, 0},
    {"ZeroWidth",
     "#define t_width 0\n#define t_height 1\nstatic char t_bits[] = {0};\n",
     ERR_INVALID_FORMAT, 0, 0, 0},
    {"WidthNotANumber",
     "#define t_width abc\n#define t_height 1\nstatic char t_bits[] = {0};\n",
     ERR_INVALID_FORMAT, 0, 0, 0},
    {"NoHeight", "#define t_width 8\nstatic char t_bits[] = {0};\n",
     ERR_INVALID_FORMAT, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Texts, HeaderTableTest, ::testing::ValuesIn(kHeaders),
                         [](const ::testing::TestParamInfo<HeaderCase> &i) {
                           // Becomes part of the test's name, so it must be unique in the table
                           // and hold only letters, digits and underscores.
                           return i.param.name;
                         });

TEST_F(HeaderReaderTest, NullRecordIsBadDataWithoutAKernelCall) {
  XbmReader reader(0, 0);
  // Drops whatever making the reader logged, so that the count below covers xbmReadHeader alone.
  tkClearLog();
  EXPECT_EQ(xbmReadHeader(&reader, nullptr), ERR_BAD_DATA);
  EXPECT_EQ(tkLogCount(), 0u);
}

const char kSmall[] = "#define t_width 8\n#define t_height 1\n"
                      "static char t_bits[] = {0};\n";

TEST_F(HeaderReaderTest, BaseNameThatCannotBeCopiedIsNoMemory) {
  // Call 1 is the block reader's own allocation; call 2 is the copy of the base name.
  tkFailCall(TK_MEM_ALLOC, 2, 0);
  EXPECT_EQ(read(kSmall), ERR_NO_MEMORY);
  EXPECT_EQ(position, kEntry);
}

// The test's own positioning is FileSeek call 1.
TEST_F(HeaderReaderTest, PositionThatCannotBeNotedIsASeekFailure) {
  // Call 2 notes the position before anything has moved, which is why no read follows and the file
  // still stands at kEntry.
  tkFailCall(TK_FILE_SEEK, 2, 0);
  EXPECT_EQ(read(kSmall), ERR_FILE_SEEK);
  EXPECT_EQ(tkCallCount(TK_FILE_READ), 0u);
  EXPECT_EQ(position, kEntry);
}

TEST_F(HeaderReaderTest, FailedSeekToTheStartLeavesTheRecordZeroed) {
  // Call 3 is the move to the start of the file, made once the position is known. The zeros below
  // show that the record is cleared before any text is read.
  tkFailCall(TK_FILE_SEEK, 3, 0);
  EXPECT_EQ(read(kSmall), ERR_FILE_SEEK);
  EXPECT_EQ(tkCallCount(TK_FILE_READ), 0u);
  EXPECT_EQ(header.width, 0);
  EXPECT_EQ(header.height, 0);
  EXPECT_EQ(header.elementWidth, 0);
  EXPECT_EQ(header.dataOffset, 0);
}

// Success or not, a position that cannot be restored is reported.
TEST_F(HeaderReaderTest, PositionThatCannotBeRestoredIsASeekFailure) {
  for (const char *text : {kSmall, "#define t_width 8\n"}) {
    tkReset();
    read(text);
    // The restoring seek is the last one, so a clean first pass counts the calls and the second
    // pass makes that one fail. The count includes the test's own seek, as does the numbering of
    // tkFailCall. The second text has no array, so its ERR_BAD_DATA must give way to the seek
    // failure.
    const size_t seeks = tkCallCount(TK_FILE_SEEK);
    tkReset();
    tkFailCall(TK_FILE_SEEK, seeks, 0);
    EXPECT_EQ(read(text), ERR_FILE_SEEK) << text;
    // The block and the copied name must be released on this path as well.
    EXPECT_EQ(tkLiveAllocations(), 0u);
  }
}

TEST_F(HeaderReaderTest, EveryFailedReadIsAReadFailure) {
  read(kSmall);
  // The block's read and the one that finds the end of the file.
  const size_t reads = tkCallCount(TK_FILE_READ);
  // Guards the loop: with fewer reads, the one at the end of the file would go untested.
  ASSERT_GE(reads, 2u);
  for (size_t nth = 1; nth <= reads; ++nth) {
    tkReset();
    // Armed after the reset and before the file is opened, so that nth counts from the first read
    // of this pass.
    tkFailCall(TK_FILE_READ, nth, 0);
    // A read that fails while looking for the end of the file must not pass for the end itself,
    // even though the block before it already held the whole header.
    EXPECT_EQ(read(kSmall), ERR_FILE_READ) << nth;
    EXPECT_EQ(position, kEntry) << nth;
    EXPECT_EQ(tkLiveAllocations(), 0u) << nth;
  }
}

} // namespace

// A host for save tests: a source bitmap, the prepared bitmap PrepareRows
// hands back with its rows, row buffer and colour record, and the three host
// functions of a save request, which check every argument the filter passes
// and record what they saw. Records are raw bytes at literal positions.
#ifndef XBM_TESTS_API_SAVE_HOST_H
#define XBM_TESTS_API_SAVE_HOST_H

#include <stdint.h>

#include <string>
#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "tests/support/kernel_fixture.h"
#include "tests/support/raw_records.h"

struct SaveHost {
  // The image.
  raw::BitmapBytes source;
  raw::BitmapBytes prepared;
  std::vector<std::vector<uint8_t>> rows; // rows of the prepared bitmap
  std::vector<uint8_t> rowBuffer;
  unsigned char colours[16];

  // How the host behaves.
  int32_t value16In = 0x0A0B0C0D; // in the request at position 16
  int32_t value20 = 0x20202020;
  int32_t value24 = 0x24242424;
  int32_t value16FromPrepare = 0x16161616;
  int32_t value16FromRelease = 0x0DEAD016;
  int32_t prepareResult = RESULT_OK;
  bool nullPrepared = false, nullRowBuffer = false, nullColours = false;
  int failFetchAt = -1; // index into the fetch order that fails
  int32_t fetchFailure = -1234;

  // What the host saw.
  int prepareCalls = 0;
  int releaseCalls = 0;
  std::vector<int32_t> fetched;      // row indexes, in call order
  std::vector<std::string> problems; // arguments not as expected
  size_t openFilesAtPrepare = 0;     // files the filter held open then
  size_t openFilesAtRelease = 0;
  size_t closesAtRelease = 0; // FileClose calls before ReleaseRows

  // A w x h prepared bitmap of zero rows, the source with the same size.
  void setImage(int32_t width, int32_t height, int32_t sourceOrientation = 1,
                int32_t preparedOrientation = 1);
  // Rows of the prepared bitmap (their number and size as setImage chose).
  int32_t storedRows() const { return static_cast<int32_t>(rows.size()); }
  int32_t rowBytes() const {
    return rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  }
};

// The host the callbacks below serve; set by SaveTest.
extern SaveHost *gSaveHost;

extern "C" {
int32_t XBM_CALL testPrepareRows(BitmapDesc *source, BitmapDesc **prepared,
                                 int32_t one, int32_t *value16,
                                 uint8_t **rowBuffer, int32_t one2,
                                 int32_t value20, int32_t value24,
                                 void **colours);
int32_t XBM_CALL testFetchRow(BitmapDesc *source, BitmapDesc *prepared,
                              uint8_t *rowBuffer, int32_t rowIndex, int32_t one,
                              int32_t value16, int32_t value20, int32_t value24,
                              void *colours);
int32_t XBM_CALL testReleaseRows(BitmapDesc *source, BitmapDesc **prepared,
                                 int32_t *value16, uint8_t **rowBuffer,
                                 void **colours);
}

// A clean kernel and a fresh host for every test, and a save request that
// names the host's bitmap and functions.
class SaveTest : public KernelTest {
protected:
  SaveHost host;
  raw::SaveRequestBytes request;
  std::string fileName = "C:\\out\\t.xbm"; // identifier t_xbm

  void SetUp() override;
  void TearDown() override;

  // Starts over with a fresh host and request (the kernel is left as it is).
  void newHost() {
    host = SaveHost();
    request = raw::SaveRequestBytes();
  }
  // Fills the request from the host and the file name.
  void fillRequest(int32_t bitsPerPixel = 1);
  SaveRequest *requestPtr() {
    return reinterpret_cast<SaveRequest *>(request.bytes);
  }
  // Fills the request and saves.
  int32_t save() {
    fillRequest();
    return fltSave(requestPtr());
  }
  std::string savedFile() const { return fileBytes(fileName); }
  // Byte counts asked of the FileWrite calls since the last log clear.
  static std::vector<int64_t> writeCounts();
};

// The text the encoder must produce for rows written in the given order:
// each row on a new line, " 0x%02x ," per byte with the bits reversed and
// the mask applied, the final comma replaced by "}; " and LF. Written
// independently of the encoder (one formatted print per byte).
std::string expectedRowsText(const std::vector<std::vector<uint8_t>> &rows,
                             uint8_t mask);
// The header text for an identifier and a size.
std::string expectedHeaderText(const std::string &identifier, int32_t width,
                               int32_t height);

#endif

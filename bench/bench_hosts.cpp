/*
 * Drives the filter's load and save entry points from memory, through callbacks that do as little
 * work as they can. makeHost fills the row pool and must run before saveImage, with the same
 * width. During a save the filter gets the host's buffers from prepareRows, has fetchRow copy pool
 * rows into them, and lets go of them in releaseRows. A load needs only a Bitmap, and its rows end
 * in discardRow.
 */
#include "bench/bench_hosts.h"

#include <stddef.h>
#include <string.h>

#include <random>

#include "filter/exports.h"
#include "filter/record_access.h"
#include "filter/result_codes.h"

using namespace host_records;

namespace {

SaveHost *hostOf(BitmapDesc *desc) {
  return reinterpret_cast<SaveHost *>(desc); // the bitmap comes first
}

// Every row's first byte is read, so that no row goes unlooked at.
volatile uint8_t gSink;

extern "C" int32_t XBM_CALL discardRow(int32_t, BitmapDesc *,
                                       const uint8_t *row, int32_t, int32_t,
                                       int32_t, int32_t) {
  gSink = row[0];
  return RESULT_OK;
}

// The source serves as its own prepared bitmap and the buffers belong to the SaveHost, so nothing
// is allocated here and releaseRows has only pointers to clear.
extern "C" int32_t XBM_CALL prepareRows(BitmapDesc *source,
                                        BitmapDesc **prepared, int32_t,
                                        int32_t *, uint8_t **rowBuffer, int32_t,
                                        int32_t, int32_t, void **colours) {
  SaveHost *h = hostOf(source);
  *prepared = source;
  *rowBuffer = h->row.data();
  *colours = h->colours;
  return RESULT_OK;
}

extern "C" int32_t XBM_CALL fetchRow(BitmapDesc *source, BitmapDesc *,
                                     uint8_t *rowBuffer, int32_t rowIndex,
                                     int32_t, int32_t, int32_t, int32_t,
                                     void *) {
  SaveHost *h = hostOf(source);
  // The pool repeats every kRowPool rows: row 130 copies pool row 130 % 64 = 2, which starts at
  // byte 2 * rowBytes.
  memcpy(rowBuffer, h->rows.data() + (rowIndex % kRowPool) * h->rowBytes,
         h->rowBytes);
  return RESULT_OK;
}

extern "C" int32_t XBM_CALL releaseRows(BitmapDesc *, BitmapDesc **prepared,
                                        int32_t *, uint8_t **rowBuffer,
                                        void **colours) {
  *prepared = nullptr;
  *rowBuffer = nullptr;
  *colours = nullptr;
  return RESULT_OK;
}

void sizeBitmap(BitmapDesc *desc, int32_t width, int32_t height) {
  setBitmapWidth(desc, width);
  setBitmapHeight(desc, height);
  setBitmapOrientation(desc, 1);
}

} // namespace

void makeHost(SaveHost &host, int32_t width, bool white) {
  // Rounds up to whole bytes: a width of 9 gives (9 + 7) / 8 = 2.
  host.rowBytes = (static_cast<size_t>(width) + 7) / 8;
  host.rows.resize(host.rowBytes * kRowPool);
  std::mt19937 random(1);
  // Every byte is overwritten, so a host can be filled again for another width.
  for (uint8_t &b : host.rows)
    b = white ? (random() % 64 == 0 ? static_cast<uint8_t>(random()) : 0)
              : static_cast<uint8_t>(random());
  host.row.resize(host.rowBytes + 1);
  host.colours[XBM_COLOURS_INVERT_BYTE] = 0xFF; // pixel value 1 is a set bit
}

// The width goes only into the bitmap record; fetchRow copies the rowBytes that makeHost set.
int32_t saveImage(SaveHost &host, const char *path, int32_t width,
                  int32_t height) {
  static_assert(offsetof(SaveHost, bitmap) == 0, "bitmap first");
  BitmapDesc *desc = host.bitmap.desc();
  sizeBitmap(desc, width, height);
  alignas(8) unsigned char request[kSaveRequestSize] = {};
  SaveRequest *r = reinterpret_cast<SaveRequest *>(request);
  setSaveFileName(r, path);
  setSaveBitmap(r, desc);
  setSaveBitsPerPixel(r, 1);
  setSavePrepareRows(r, &prepareRows);
  setSaveFetchRow(r, &fetchRow);
  setSaveReleaseRows(r, &releaseRows);
  return fltSave(r);
}

int32_t loadImage(Bitmap &bitmap, const char *path, int32_t width,
                  int32_t height) {
  // Clears what an earlier load left in the record, since the benchmarks reuse one Bitmap.
  memset(bitmap.record, 0, sizeof bitmap.record);
  sizeBitmap(bitmap.desc(), width, height);
  alignas(8) unsigned char request[kLoadRequestSize] = {};
  LoadRequest *r = reinterpret_cast<LoadRequest *>(request);
  setLoadFileName(r, path);
  setLoadBitmap(r, bitmap.desc());
  setLoadRowCallback(r, &discardRow);
  return fltLoad(r);
}

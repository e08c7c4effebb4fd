// The functions web/app.js calls in the page's WebAssembly module: the
// filter (fltInfo, fltLoad, fltSave), the tool's netpbm reader and its
// luminance and dithering rules, over a kernel of in-memory files. The page
// hands in a file's bytes or a picture's RGBA pixels and takes back a 1-bit
// image and the saved XBM text.
//
// Results are the filter's codes (filter/result_codes.h): RESULT_OK or a
// size when the call worked, a negative code when it failed, with the
// failure in words from xbmWebMessage(). One picture at a time; the
// pointers handed out stay valid until the next call that makes a new
// image or saves again.
#ifndef XBM_HOST_WEB_WEB_API_H
#define XBM_HOST_WEB_WEB_API_H

#include <stdint.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#define XBM_WEB_API EMSCRIPTEN_KEEPALIVE
#else
#define XBM_WEB_API
#endif

// What xbmWebReadFile found.
enum {
  XBM_WEB_READ_OTHER = 0,  // neither XBM nor netpbm: the browser may decode it
  XBM_WEB_READ_XBM = 2,    // an XBM file, read by the filter
  XBM_WEB_READ_NETPBM = 3, // PBM, PGM, PPM or PAM, read by the tool's reader
};

#ifdef __cplusplus
extern "C" {
#endif

// A file for the page to hand in: `size` bytes in the module's memory for
// it to fill (null when there is no memory, and xbmWebMessage() says so).
XBM_WEB_API uint8_t *xbmWebFileBuffer(uint32_t size);

// Reads the file handed in as XBM (fltInfo, fltLoad) or netpbm (by the
// tool's defaults) into the 1-bit image, and forgets the file unless it is
// netpbm; XBM_WEB_READ_OTHER for anything else,
// a negative code when the file is one of those but cannot be read or is
// too large.
XBM_WEB_API int32_t xbmWebReadFile(void);

// The 1-bit image: rows of (width + 7) / 8 bytes, top first, the leftmost
// pixel in the most significant bit, 1 = black.
XBM_WEB_API int32_t xbmWebWidth(void);
XBM_WEB_API int32_t xbmWebHeight(void);
XBM_WEB_API const uint8_t *xbmWebBits(void);

// Rows y to y + rows - 1 of the 1-bit image as RGBA pixels (black and
// white, opaque), for the page to draw; valid until the next call. Null
// when the rows are not in the image.
XBM_WEB_API const uint8_t *xbmWebPixels(int32_t y, int32_t rows);

// The last failure in words ("" after a call that worked).
XBM_WEB_API const char *xbmWebMessage(void);

// RESULT_OK when the page takes a picture of width x height pixels; else a
// negative code, and xbmWebMessage() says why.
XBM_WEB_API int32_t xbmWebCheckSize(int32_t width, int32_t height);

// The page's settings, as the xbm tool's convert options, one word a line
// ("--dither\natkinson\n--name\nicon"): --threshold, --dither, --invert,
// --name, --compatible, --format c with --layout for a C header, and the
// fitting ones (--fit, --fill, --resize, --background and the rest).
// Checked as the tool checks them; until the next call, every conversion
// and save follows them.
XBM_WEB_API int32_t xbmWebSettings(const char *options);

// Converts RGBA pixels (8 bits a sample, not premultiplied) to the 1-bit
// image by the settings, as the tool converts a PNG: a picture of width x
// height, given in strips of whole rows from the top.
XBM_WEB_API int32_t xbmWebConvertBegin(int32_t width, int32_t height);
XBM_WEB_API int32_t xbmWebConvertRows(const uint8_t *rgba, int32_t rows);
XBM_WEB_API int32_t xbmWebConvertEnd(void);

// The netpbm file last read, read again by the settings into the 1-bit
// image, as the tool reads it (its own grey and colour samples, at its own
// size).
XBM_WEB_API int32_t xbmWebConvertNetpbm(void);

// Saves the 1-bit image with fltSave under --name, else under the
// picture's `fileName` made a C identifier, as the tool names it; spaced
// for other readers with --compatible; or, with --format c, as the C header
// `xbm convert --format c` writes in --layout's order. The text's size in
// bytes, or a negative code.
XBM_WEB_API int32_t xbmWebSave(const char *fileName);
// The identifier the saved text uses (before _width, _height and _bits).
XBM_WEB_API const char *xbmWebIdentifier(void);
// The saved text.
XBM_WEB_API const uint8_t *xbmWebSaved(void);

// Fitting, with the tool's own stages (--fit, --fill, --resize and the
// rest of the settings). The size a picture of width x height is scaled
// to before its margins or crop, as stored (before any turn), for the page
// to draw an SVG at: RESULT_OK, then xbmWebPlanWidth() and Height().
XBM_WEB_API int32_t xbmWebPlanFit(int32_t width, int32_t height);
XBM_WEB_API int32_t xbmWebPlanWidth(void);
XBM_WEB_API int32_t xbmWebPlanHeight(void);
// Whether the 1-bit image is of one colour: 0 no, 1 all white, 2 all
// black.
XBM_WEB_API int32_t xbmWebSingleColour(void);

#ifdef __cplusplus
}
#endif

#endif

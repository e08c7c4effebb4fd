// The identifier of a saved image, derived from the file name.
//
// The identifier is the last component of the path (after the last
// backslash; on systems other than Windows after the last slash as well, on
// Windows a slash is an ordinary character) with every space and every dot
// made an underscore, so "C:\img\a.b c.xbm" gives "a_b_c_xbm" and, on
// Linux, "/abs/dir/icon.xbm" "icon_xbm". The extension stays part of it.
//
// A saved file must read back, so two more rules hold:
//  - Length. The array line "static unsigned char " + identifier +
//    "_bits[] = { " (33 characters plus the identifier) and the LF that
//    starts the first row must fit the shortest header line of the readers
//    that matter: 253 characters, line end included, in libX11's reader
//    (XReadBitmapFileData refuses a header line of 254 or more), 255 in
//    ours. The identifier is therefore cut to its first
//    kXbmMaxIdentifierLength characters.
//  - Bytes. The reader refuses a line holding a tab, a control byte or a
//    byte outside printable ASCII, and never takes a line holding "#define"
//    for the array line. Each such byte, and the "#" of each "#define",
//    becomes an underscore.
// No other character changes, even where the result is no C identifier.
#ifndef XBM_WRITE_BASE_NAME_H
#define XBM_WRITE_BASE_NAME_H

#include <stddef.h>

// Size of the identifier buffer a caller passes to xbmBaseName.
constexpr size_t kXbmIdentifierBufferSize = 260;

// Longest identifier written: 253 (libX11's longest header line) - 33 (the
// rest of the array line) - 1 (the line end after it).
constexpr size_t kXbmMaxIdentifierLength = 219;

static_assert(kXbmMaxIdentifierLength < kXbmIdentifierBufferSize,
              "the identifier and its NUL fit the buffer");

// Fills `identifier` (kXbmIdentifierBufferSize bytes) with the NUL-terminated
// identifier derived from `path`; a null path gives an empty identifier.
void xbmBaseName(const char *path, char *identifier);

#endif

#include "host/tool/help.h"

// Raw string literals: each text is written as it is printed, so that no
// formatter can cut its sentences.

// PNG needs libpng, which a build for some targets goes without.
#ifdef XBM_HAVE_PNG
#define XBM_PNG_HELP                                                           \
  R"(  .png  PNG, any depth and colour type in, 1-bit greyscale out)"          \
  "\n"
#else
#define XBM_PNG_HELP                                                           \
  R"(  .png  PNG: not supported by this build (no libpng))"                    \
  "\n"
#endif

const char kMainHelp[] = R"(usage: xbm COMMAND [OPTION]... [ARGUMENT]...
X11 bitmaps (XBM) from the command line.

commands:
  info FILE...      width, height, bit depth and image size of XBM files
  convert IN OUT    convert between XBM, PBM and PNG
  help [COMMAND]    this text, or a command's
  --version         the tool's version

Run 'xbm COMMAND --help' for a command's details. Exit status: 0 success,
1 a file failed, 2 a usage error.
)";

const char kInfoHelp[] = R"(usage: xbm info FILE...
Prints one line for each FILE: its width and height in pixels, bit depth
and image size in bytes (rows padded to 4 bytes), as the XBM filter reads
its header; or why it is not an XBM image, with the filter's result code.
Exit status 0 only when every FILE is an XBM image, 1 otherwise, 2 on a
usage error.
)";

const char kConvertHelp[] =
    R"(usage: xbm convert [OPTION]... IN OUT
Converts the image IN to OUT. IN's format is told from its content: PNG,
netpbm (P1 to P7), otherwise XBM when the XBM filter reads it. OUT's format
comes from its extension, or from --format:
  .xbm  X11 bitmap, read and written by the XBM filter
  .pbm  netpbm: PBM, PGM, PPM or PAM in (P1 to P7), PBM (P4) out
)" XBM_PNG_HELP
    R"(PNG pixels are black when their luminance is below half; transparent ones
are white. IN '-' reads standard input; OUT '-' writes standard output (PBM
unless --format says otherwise).

  --format FORMAT  write FORMAT (xbm, pbm or png) whatever OUT's extension
  --from FORMAT    read IN as FORMAT (xbm, pbm, pgm, ppm, pam or png)
  --name NAME      save XBM under the file name NAME, which its identifiers
                   come from (NAME_width...); without it, under OUT's own
                   file name, and on standard output under 'image'
  --no-progress    no progress line, even on a terminal

OUT is replaced only when the conversion succeeds: the new file is made in a
temporary folder beside it and renamed over it, with the old file's
permissions (and owner and group where the tool may set them). A symbolic
link is followed to the file it names. A file with several names (hard
links) is written over in place once the new image is complete, and a
device or pipe is written as it is. XBM is saved in a temporary folder, and
so is XBM read from standard input or a pipe. Exit status 0 success, 1 a
failed file, 2 a usage error.
)";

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
JPEG, GIF (its first image), WebP, BMP, TIFF (its first image), netpbm (P1
to P7), otherwise XBM when the XBM filter reads it; a picture of a kind
this build cannot read is named. OUT's format comes from its extension, or
from --format:
  .xbm  X11 bitmap, read and written by the XBM filter
  .pbm  netpbm: PBM, PGM, PPM or PAM in (P1 to P7), PBM (P4) out
)" XBM_PNG_HELP
    R"(IN '-' reads standard input; OUT '-' writes standard output (PBM unless
--format says otherwise).

Grey and colour pixels (every format but XBM and PBM) become black or white by their
luminance, 0.299 R + 0.587 G + 0.114 B, composited over white by their
alpha (transparent is white): black below half of full scale, or as
--threshold or --dither say. 1-bit images (XBM, PBM) keep their pixels;
only --invert changes them.
  --threshold P    black below P percent of full scale (0 to 100, up to two
                   decimals; default 50); pure black and white stay so
  --dither METHOD  dots whose light matches the grey, the error spread in
                   linear light: floyd-steinberg (or fs), atkinson,
                   ordered (8 x 8 Bayer) or none (the threshold; default)
  --invert         swap black and white (for displays that light set bits)

Fitting to a display, in linear light, before the rest (a picture's own
orientation first, then --rotate, --flip, --flop; sizes are the turned
picture's):
  --fit WxH        keep proportions, the margins in the background colour
  --fill WxH       keep proportions, what sticks out cut away evenly
  --resize WxH     exactly WxH; each of the three also takes W or xH alone,
                   the other side from the proportions (sides 1 to 32767)
  --rotate DEG     turn clockwise by 90, 180 or 270 degrees
  --flip           mirror top to bottom
  --flop           mirror left to right
  --background C   white (default), black or #RRGGBB: what transparent
                   pixels and the margins of --fit are; with --invert the
                   margins keep the background's bits
  --gamma G        each sample v (0 to 1) becomes v^(1/G), 0.1 to 10
  --brightness B   plus B percent of full scale, -100 to 100
  --contrast C     tones spread from the middle grey, -100 to 100
                   (gamma, then brightness, then contrast; 1-bit pictures
                   taken as grey when any is asked for)
A result all white or all black is written, with a warning.

  --format FORMAT  write FORMAT (xbm, pbm or png) whatever OUT's extension
  --from FORMAT    read IN as FORMAT (xbm, pbm, pgm, ppm, pam, png, jpeg,
                   gif, webp, bmp or tiff)
  --name NAME      XBM identifiers NAME_width, NAME_height and NAME_bits;
                   NAME must be a C identifier. Without it, OUT's file name
                   without its extension, every character other than a
                   letter, digit or underscore made an underscore and
                   'image_' put before a leading digit (my-logo.xbm gives
                   my_logo_width); on standard output, 'image'
  --compatible     XBM text without the spaces before commas and line ends
                   that ImageMagick 6 and Pillow refuse in the filter's own
                   spacing: the same values, which those readers then load
  --no-progress    no progress line, even on a terminal

XBM keeps no hot spot: NAME_x_hot and NAME_y_hot of an XBM input are not
written to OUT.

OUT is replaced only when the conversion succeeds: the new file is made in a
temporary folder beside it and renamed over it, with the old file's
permissions (and owner and group where the tool may set them). A symbolic
link is followed to the file it names. A file with several names (hard
links) is written over in place once the new image is complete, and a
device or pipe is written as it is. XBM is saved in a temporary folder, and
so is XBM read from standard input or a pipe. Exit status 0 success, 1 a
failed file, 2 a usage error.
)";

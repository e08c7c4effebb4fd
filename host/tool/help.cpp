/*
 * Spells out what the tool prints as help for itself and its commands: usage, options, defaults
 * and exit statuses. The texts are constant, zero-ended arrays with no logic, so they must be kept
 * in step by hand with the code that carries out the options. One part varies with the build: the
 * preprocessor picks the PNG lines, which are joined into the convert text. Including help.h
 * matters, as its extern declarations give these const arrays external linkage; without them other
 * files could not link to them.
 */
#include "host/tool/help.h"

// Raw string literals: each text is written as it is printed, so that no
// formatter can cut its sentences.

// PNG needs libpng, which a build for some targets goes without.
#ifdef XBM_HAVE_PNG
#define XBM_PNG_HELP                                                           \
  R"(  .png  PNG, any depth and colour type in, 1-bit greyscale out)"          \
  "\n"
#elif defined(_WIN32)
// Windows reads PNG through its own codecs; writing it needs libpng.
#define XBM_PNG_HELP                                                           \
  R"(  .png  PNG in through Windows' codecs; PNG out: not supported by this)"  \
  "\n"                                                                         \
  R"(        build (no libpng))"                                               \
  "\n"
#else
// Must expand to string literals ending in a newline, because kConvertHelp puts it between two raw
// literals and the compiler joins neighbouring literals into one. The line break is an ordinary
// literal outside the raw string, since within one a backslash and n would be printed as two
// characters. The wording agrees with chooseOutput, which refuses PNG output in a build without
// libpng.
#define XBM_PNG_HELP                                                           \
  R"(  .png  PNG: not supported by this build (no libpng))"                    \
  "\n"
#endif

// The text starts right after the opening parenthesis and closes on a line of its own, so it
// prints no blank line first and ends in a newline. Quotes and backslashes need no escape here,
// but a closing parenthesis followed directly by a double quote would end the literal early.
const char kMainHelp[] = R"(usage: xbm COMMAND [OPTION]... [ARGUMENT]...
X11 bitmaps (XBM) from the command line.

commands:
  info FILE...      width, height, bit depth and sizes of XBM files
  convert IN OUT    convert between XBM, PBM and PNG, or to a C header
  view FILE...      the images in the terminal
  help [COMMAND]    this text, or a command's
  --version         the tool's version

Run 'xbm COMMAND --help' for a command's details. Exit status: 0 success,
1 a file failed, 2 a usage error.
)";

// The two sizes differ by row padding. An image 10 pixels wide and 10 high, at one bit a pixel,
// needs 2 bytes a row: the XBM array takes 10 x 2 = 20 bytes, while the host's rows, padded to 4
// bytes, take 40. They agree when a row already fills a multiple of 4 bytes, as at 32 pixels wide.
const char kInfoHelp[] = R"(usage: xbm info FILE...
Prints one line for each FILE: its width and height in pixels, bit depth,
image size in bytes (the host's rows, padded to 4 bytes) and the size of
its XBM array in bytes (rows of whole bytes: what the bits take in a
program's memory), as the XBM filter reads its header; or why it is not an
XBM image, with the filter's result code.
Exit status 0 only when every FILE is an XBM image, 1 otherwise, 2 on a
usage error.
)";

// Several promises here are kept in convert.cpp and must change together with it: standard output
// defaults to PBM, --name and --hotspot are refused unless the output is XBM or C, --layout unless
// it is C, and a hot spot must lie inside the image, so a width of 16 allows X from 0 to 15. At
// the default threshold pure red, 0.299 of full scale, turns black and pure green, 0.587, turns
// white. With --gamma 2 a sample of 0.25 becomes 0.25^(1/2) = 0.5.
const char kConvertHelp[] =
    R"(usage: xbm convert [OPTION]... IN OUT
Converts the image IN to OUT. IN's format is told from its content: PNG,
JPEG, GIF (its first image), WebP, BMP, TIFF (its first image), netpbm (P1
to P7), otherwise XBM when the XBM filter reads it; a picture of a kind
this build cannot read is named. OUT's format comes from its extension, or
from --format:
  .xbm  X11 bitmap, read and written by the XBM filter
  .h    C header for a display's code (out only; --format c): the bits
        const and in flash on AVR (PROGMEM), NAME_width and NAME_height
  .pbm  netpbm: PBM, PGM, PPM or PAM in (P1 to P7), PBM (P4) out
)" XBM_PNG_HELP
    R"(IN '-' reads standard input; OUT '-' writes standard output (PBM unless
--format says otherwise).

Grey and colour pixels (every format but XBM and PBM) become black or
white by their luminance, 0.299 R + 0.587 G + 0.114 B, composited over
white by their alpha (transparent is white): black below half of full
scale, or as --threshold or --dither say. 1-bit images (XBM, PBM) keep
their pixels; only --invert changes them.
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

  --format FORMAT  write FORMAT (xbm, c, pbm or png) whatever OUT's extension
  --from FORMAT    read IN as FORMAT (xbm, pbm, pgm, ppm, pam, png, jpeg,
                   gif, webp, bmp or tiff)
  --name NAME      XBM and C identifiers NAME_width, NAME_height, NAME_bits;
                   NAME must be a C identifier. Without it, OUT's file name
                   without its extension, every character other than a
                   letter, digit or underscore made an underscore,
                   'image_' put before a leading digit and 'image' before
                   a leading underscore that is followed by another or by
                   a capital (my-logo.xbm gives my_logo_width); on
                   standard output, 'image'
  --layout LAYOUT  the C header's byte order:
                     xbm    rows, the leftmost pixel in the lowest bit
                            (default; XBM's order: u8g2's drawXBM and
                            drawXBMP, Adafruit GFX's drawXBitmap)
                     msb    rows, the leftmost pixel in the highest bit
                            (Adafruit GFX's drawBitmap, most LCD libraries)
                     pages  pages of 8 rows, one byte a column, the top
                            pixel in the lowest bit (SSD1306-style memory)
  --hotspot X,Y    a cursor's hot spot: NAME_x_hot and NAME_y_hot in the
                   XBM or C output, X and Y inside the image
  --compatible     XBM text without the spaces before commas and line ends
                   that ImageMagick 6 and Pillow refuse in the filter's own
                   spacing: the same values, which those readers then load
  --no-progress    no progress line, even on a terminal

An XBM input's hot spot (NAME_x_hot, NAME_y_hot) is not carried over to
OUT: give it again with --hotspot.

OUT is opened as the shell opens it (the system's rules on links,
permissions and mounts decide) and touched only once the new image is
complete. A new file is made without a name and given OUT's name; a file of
one name that is the user's own is replaced in one step, keeping its
permissions, owner and group; any other file (several names, another
user's, reached through a link) is written over in place, as cp writes it;
a device or pipe is written as it is. Nothing is left behind and nothing
the tool did not make is removed.
Exit status 0 success, 1 a failed file, 2 a usage error.
)";

// The width decides the drawing. At 80 columns half blocks hold up to 80 pixels across and
// braille, two pixels a character, up to 160; an image 200 pixels wide is shown at 1/2, as 100.
// The shared options are described only by reference, so rewording them in kConvertHelp changes
// what this text says too.
const char kViewHelp[] = R"(usage: xbm view [OPTION]... FILE...
Draws each FILE (any image convert reads; '-' standard input) in the
terminal after a line with its name and size: Unicode half blocks (1 x 2
pixels a character) when it fits the terminal's width, braille (2 x 4)
when it is wider, and plain ASCII (' . : and blank) when the terminal's
character set is not UTF-8. An image wider still is shown at 1/2, 1/3 ...
of its size. Grey and colour pixels become bits as convert makes them.
  --ink            mark the clear pixels instead of the set (black) ones:
                   on a light-on-dark terminal the picture then looks as
                   on paper; without it, as a display that lights the set
                   bits shows it
  --width COLUMNS  fit COLUMNS characters instead of the terminal's width
                   (else COLUMNS in the environment, else 80)
  --threshold P, --dither METHOD, --invert, --from FORMAT: as for convert
Exit status 0 when every FILE was shown, 1 otherwise, 2 on a usage error.
)";

/* libgd as a peer, both directions:
 *
 *   gd_xbm read IN.xbm [OUT.pbm]   gdImageCreateFromXbm, pixels as a binary
 *                                  PBM (standard output without OUT)
 *   gd_xbm write IN.pbm OUT.xbm    a binary PBM written by gdImageXbmCtx,
 *                                  black as the foreground
 *
 * Exit status 1 when gd refuses the file. */
#include <gd.h>

#include "tests/interop/pbm_io.h"

/* Decodes through gd, then packs the pixels into PBM rows for pbm_write, whose status becomes the
   result. A pixel that is neither pure black nor pure white fails the whole read before any output
   is opened. */
static int read_xbm(const char *name, const char *out_name) {
  FILE *in = fopen(name, "rb");
  if (in == NULL) {
    perror(name);
    return 1;
  }
  gdImagePtr image = gdImageCreateFromXbm(in);
  fclose(in);
  if (image == NULL) {
    fprintf(stderr, "gd_xbm: %s: gdImageCreateFromXbm refused it\n", name);
    return 1;
  }
  const unsigned width = (unsigned)gdImageSX(image);
  const unsigned height = (unsigned)gdImageSY(image);
  /* Zeroed rows start out all white, so the loop sets only black bits. The extra byte keeps the
     request above zero for an empty image; 10 x 3 pixels take 2 * 3 + 1 = 7 bytes. */
  unsigned char *rows = calloc(pbm_row_bytes(width) * height + 1, 1);
  if (rows == NULL)
    return 1;
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      /* The value is a colour reference, not a brightness, so its components are looked up through
         the image. */
      const int c = gdImageGetPixel(image, (int)x, (int)y);
      const int r = gdImageRed(image, c), g = gdImageGreen(image, c),
                b = gdImageBlue(image, c);
      /* White matches neither branch and keeps its 0 bit. */
      if (r == 0 && g == 0 && b == 0)
        pbm_set(rows, width, x, y);
      else if (r != 255 || g != 255 || b != 255) {
        fprintf(stderr,
                "gd_xbm: %s: pixel (%u, %u) is neither black nor white\n", name,
                x, y);
        return 1;
      }
    }
  gdImageDestroy(image);
  const int status = pbm_write(out_name, width, height, rows);
  free(rows);
  return status;
}

static int write_xbm(const char *name, const char *out_name) {
  unsigned width = 0, height = 0;
  unsigned char *rows = pbm_read(name, &width, &height);
  if (rows == NULL)
    return 1;
  gdImagePtr image = gdImageCreate((int)width, (int)height);
  if (image == NULL) {
    fprintf(stderr, "gd_xbm: %s: gdImageCreate failed\n", name);
    return 1;
  }
  /* The first colour allocated in a palette image becomes its background, so white must come
     before black; the loop then draws only the black pixels. */
  gdImageColorAllocate(image, 255, 255, 255);
  const int black = gdImageColorAllocate(image, 0, 0, 0);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      if (pbm_get(rows, width, x, y))
        gdImageSetPixel(image, (int)x, (int)y, black);
  free(rows);
  FILE *out = fopen(out_name, "wb");
  if (out == NULL) {
    perror(out_name);
    return 1;
  }
  gdIOCtxPtr context = gdNewFileCtx(out);
  /* gd names the arrays after the file name it is given. */
  char *identifier_source = strdup(out_name);
  /* Pixels equal to the black index become the set bits of the XBM. */
  gdImageXbmCtx(image, identifier_source, black, context);
  free(identifier_source);
  /* This releases the context but leaves the stream open for fclose, which reports a failed final
     flush. */
  context->gd_free(context);
  gdImageDestroy(image);
  if (fclose(out) != 0) {
    perror(out_name);
    return 1;
  }
  return 0;
}

int main(int argc, char **argv) {
  /* Without OUT the name is NULL, which pbm_write takes as standard output. */
  if (argc >= 3 && argc <= 4 && strcmp(argv[1], "read") == 0)
    return read_xbm(argv[2], argc == 4 ? argv[3] : NULL);
  if (argc == 4 && strcmp(argv[1], "write") == 0)
    return write_xbm(argv[2], argv[3]);
  fprintf(
      stderr,
      "usage: gd_xbm read IN.xbm [OUT.pbm] | gd_xbm write IN.pbm OUT.xbm\n");
  return 2;
}

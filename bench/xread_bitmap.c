/* A peer for the load benchmark: reads an XBM file with libX11's
 * XReadBitmapFileData (no display needed) and writes it as a binary PBM,
 * as xbmtopbm does.
 *
 *   xread_bitmap IN.xbm OUT.pbm */
#include <stdio.h>
#include <stdlib.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: xread_bitmap IN.xbm OUT.pbm\n");
    return 2;
  }
  unsigned int width = 0, height = 0;
  unsigned char *data = NULL;
  int xhot = 0, yhot = 0;
  const int status =
      XReadBitmapFileData(argv[1], &width, &height, &data, &xhot, &yhot);
  if (status != BitmapSuccess) {
    fprintf(stderr, "xread_bitmap: %s: XReadBitmapFileData failed (%d)\n",
            argv[1], status);
    return 1;
  }
  /* XBM holds the leftmost pixel in the least significant bit, PBM in the
   * most significant one. */
  unsigned char reversed[256];
  for (int i = 0; i < 256; ++i) {
    unsigned r = 0;
    for (int k = 0; k < 8; ++k)
      if (i & (1 << k))
        r |= 0x80u >> k;
    reversed[i] = (unsigned char)r;
  }
  const size_t bytes = ((size_t)width + 7) / 8;
  const size_t total = bytes * height;
  for (size_t i = 0; i < total; ++i)
    data[i] = reversed[data[i]];
  FILE *out = fopen(argv[2], "wb");
  if (out == NULL) {
    perror(argv[2]);
    return 1;
  }
  fprintf(out, "P4\n%u %u\n", width, height);
  if (fwrite(data, 1, total, out) != total || fclose(out) != 0) {
    perror(argv[2]);
    return 1;
  }
  XFree(data);
  return 0;
}

/* libX11 as a peer: reads an XBM file with XReadBitmapFileData (no display
 * needed) and writes its pixels as a binary PBM, as xbmtopbm does. The
 * interoperability tests compare those pixels with ours; the load benchmark
 * times it.
 *
 *   xread_bitmap IN.xbm [OUT.pbm]     (standard output without OUT)
 *   xread_bitmap --hotspot IN.xbm     prints the hot spot: "X Y", -1 -1
 *                                     for none */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

int main(int argc, char **argv) {
  const int hotspot = argc == 3 && strcmp(argv[1], "--hotspot") == 0;
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: xread_bitmap IN.xbm [OUT.pbm]\n"
                    "       xread_bitmap --hotspot IN.xbm\n");
    return 2;
  }
  const char *in = argv[hotspot ? 2 : 1];
  unsigned int width = 0, height = 0;
  unsigned char *data = NULL;
  int xhot = 0, yhot = 0;
  const int status =
      XReadBitmapFileData(in, &width, &height, &data, &xhot, &yhot);
  if (status != BitmapSuccess) {
    fprintf(stderr, "xread_bitmap: %s: XReadBitmapFileData failed (%d)\n", in,
            status);
    return 1;
  }
  if (hotspot) {
    printf("%d %d\n", xhot, yhot);
    XFree(data);
    return 0;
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
  const char *name = argc == 3 ? argv[2] : "standard output";
  FILE *out = argc == 3 ? fopen(argv[2], "wb") : stdout;
  if (out == NULL) {
    perror(name);
    return 1;
  }
  fprintf(out, "P4\n%u %u\n", width, height);
  if (fwrite(data, 1, total, out) != total || fclose(out) != 0) {
    perror(name);
    return 1;
  }
  XFree(data);
  return 0;
}

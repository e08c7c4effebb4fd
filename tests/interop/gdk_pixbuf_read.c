/* gdk-pixbuf as a peer: loads a file through gdk_pixbuf_new_from_file, as
 * GTK programs and the thumbnailer do, checks that the loader it chose is
 * the XBM one and that every pixel is pure black or pure white, and writes
 * the pixels as a binary PBM.
 *
 *   gdk_pixbuf_read IN.xbm [OUT.pbm]     (standard output without OUT)
 *
 * Exit status 1 when the file does not load; the loader's message is on
 * standard error. */
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "tests/interop/pbm_io.h"

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: gdk_pixbuf_read IN.xbm [OUT.pbm]\n");
    return 2;
  }
  const char *name = argv[1];
  int sniffed_width = 0, sniffed_height = 0;
  GdkPixbufFormat *format =
      gdk_pixbuf_get_file_info(name, &sniffed_width, &sniffed_height);
  if (format == NULL || strcmp(gdk_pixbuf_format_get_name(format), "xbm")) {
    fprintf(stderr, "gdk_pixbuf_read: %s: not taken for XBM (%s)\n", name,
            format != NULL ? gdk_pixbuf_format_get_name(format)
                           : "no loader recognises it, or it cannot be read");
    return 1;
  }
  GError *error = NULL;
  GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(name, &error);
  if (pixbuf == NULL) {
    fprintf(stderr, "gdk_pixbuf_read: %s: %s\n", name, error->message);
    g_error_free(error);
    return 1;
  }
  const unsigned width = (unsigned)gdk_pixbuf_get_width(pixbuf);
  const unsigned height = (unsigned)gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar *pixels = gdk_pixbuf_read_pixels(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) {
    fprintf(stderr, "gdk_pixbuf_read: %s: not 8-bit RGB\n", name);
    return 1;
  }
  unsigned char *rows = calloc(pbm_row_bytes(width) * height + 1, 1);
  if (rows == NULL)
    return 1;
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      const guchar *p = pixels + (size_t)y * stride + (size_t)x * channels;
      const int opaque = channels == 3 || p[3] == 255;
      if (opaque && p[0] == 0 && p[1] == 0 && p[2] == 0)
        pbm_set(rows, width, x, y);
      else if (!opaque || p[0] != 255 || p[1] != 255 || p[2] != 255) {
        fprintf(stderr,
                "gdk_pixbuf_read: %s: pixel (%u, %u) is neither black nor "
                "white\n",
                name, x, y);
        return 1;
      }
    }
  const int status = pbm_write(argc == 3 ? argv[2] : NULL, width, height, rows);
  free(rows);
  g_object_unref(pixbuf);
  return status;
}

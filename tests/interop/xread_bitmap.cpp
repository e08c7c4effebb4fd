// Decodes an XBM file with libX11's XReadBitmapFileData (no display needed)
// and writes its pixels to standard output as a binary PBM, so they can be
// compared with what the tool reads and writes.
//   xread_bitmap FILE.xbm > FILE.pbm
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

#include <vector>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: xread_bitmap FILE.xbm\n");
    return 2;
  }
  unsigned int width = 0, height = 0;
  unsigned char *data = nullptr;
  int hotX = 0, hotY = 0;
  const int status =
      XReadBitmapFileData(argv[1], &width, &height, &data, &hotX, &hotY);
  if (status != BitmapSuccess) {
    fprintf(stderr, "xread_bitmap: %s: XReadBitmapFileData failed (%d)\n",
            argv[1], status);
    return 1;
  }
  // libX11 keeps each row in (width + 7) / 8 bytes, leftmost pixel in the
  // least significant bit; PBM wants it in the most significant bit.
  const size_t bytes = (width + 7) / 8;
  std::vector<unsigned char> row(bytes);
  printf("P4\n%u %u\n", width, height);
  for (unsigned int y = 0; y < height; ++y) {
    for (size_t i = 0; i < bytes; ++i) {
      unsigned char in = data[y * bytes + i], out = 0;
      for (int b = 0; b < 8; ++b)
        if (in & (1u << b))
          out |= static_cast<unsigned char>(0x80u >> b);
      row[i] = out;
    }
    fwrite(row.data(), 1, bytes, stdout);
  }
  XFree(data);
  return fflush(stdout) == 0 ? 0 : 1;
}

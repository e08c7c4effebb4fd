/* Writes a binary PBM (P4) test image row by row, in constant memory.
 *
 *   gen_pbm WIDTH HEIGHT CONTENT OUT [SEED]
 *
 * CONTENT is "random" (every pixel a coin toss) or "white" (mostly white:
 * about one byte in 64 holds a few black pixels). The same arguments always
 * give the same image. OUT "-" is standard output. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint64_t next(uint64_t *s) {
  /* xorshift64* */
  uint64_t x = *s;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  *s = x;
  return x * 0x2545F4914F6CDD1DULL;
}

int main(int argc, char **argv) {
  if (argc < 5 || argc > 6) {
    fprintf(stderr, "usage: gen_pbm WIDTH HEIGHT random|white OUT [SEED]\n");
    return 2;
  }
  const long width = strtol(argv[1], NULL, 10);
  const long height = strtol(argv[2], NULL, 10);
  const int random = strcmp(argv[3], "random") == 0;
  if (width <= 0 || height <= 0 || (!random && strcmp(argv[3], "white"))) {
    fprintf(stderr, "gen_pbm: bad size or content\n");
    return 2;
  }
  uint64_t state =
      argc == 6 ? strtoull(argv[5], NULL, 10) : 0x9E3779B97F4A7C15ULL;
  if (state == 0)
    state = 1;
  FILE *out = strcmp(argv[4], "-") == 0 ? stdout : fopen(argv[4], "wb");
  if (out == NULL) {
    perror(argv[4]);
    return 1;
  }
  const size_t bytes = ((size_t)width + 7) / 8;
  unsigned char *row = malloc(bytes + 8);
  if (row == NULL)
    return 1;
  fprintf(out, "P4\n%ld %ld\n", width, height);
  const int spare = (int)(bytes * 8 - (size_t)width);
  for (long y = 0; y < height; ++y) {
    if (random) {
      for (size_t i = 0; i < bytes; i += 8) {
        const uint64_t v = next(&state);
        memcpy(row + i, &v, 8);
      }
    } else {
      memset(row, 0, bytes);
      for (size_t i = 0; i < bytes; i += 64) {
        const uint64_t v = next(&state);
        const size_t at = i + (v & 63);
        if (at < bytes)
          row[at] = (unsigned char)(v >> 56) & (unsigned char)(v >> 48);
      }
    }
    if (spare > 0)
      row[bytes - 1] &= (unsigned char)(0xFF << spare);
    if (fwrite(row, 1, bytes, out) != bytes) {
      perror(argv[4]);
      return 1;
    }
  }
  free(row);
  if (fclose(out) != 0) {
    perror(argv[4]);
    return 1;
  }
  return 0;
}

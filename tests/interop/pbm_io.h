/* Binary PBM (P4) in and out for the peer programs: 1 = black, rows of
 * (width + 7) / 8 bytes, the leftmost pixel in the most significant bit. */
#ifndef XBM_INTEROP_PBM_IO_H
#define XBM_INTEROP_PBM_IO_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static inline size_t pbm_row_bytes(unsigned width) {
  return ((size_t)width + 7) / 8;
}

/* Writes WIDTH x HEIGHT packed rows to NAME, or to standard output when
 * NAME is null. Returns 0, or 1 after a message. */
static inline int pbm_write(const char *name, unsigned width, unsigned height,
                            const unsigned char *rows) {
  FILE *out = name != NULL ? fopen(name, "wb") : stdout;
  const char *shown = name != NULL ? name : "standard output";
  if (out == NULL) {
    perror(shown);
    return 1;
  }
  const size_t total = pbm_row_bytes(width) * height;
  fprintf(out, "P4\n%u %u\n", width, height);
  if (fwrite(rows, 1, total, out) != total || fclose(out) != 0) {
    perror(shown);
    return 1;
  }
  return 0;
}

/* Skips blanks and '#' comments before a header number. */
static inline int pbm_number(FILE *in, unsigned *value) {
  int c = fgetc(in);
  while (c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
    if (c == '#')
      while (c != '\n' && c != EOF)
        c = fgetc(in);
    c = fgetc(in);
  }
  if (c < '0' || c > '9')
    return 0;
  unsigned long n = 0;
  for (; c >= '0' && c <= '9'; c = fgetc(in)) {
    n = n * 10 + (unsigned)(c - '0');
    if (n > 1000000)
      return 0;
  }
  *value = (unsigned)n;
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/* Reads a binary PBM; the caller frees the rows. Null after a message. */
static inline unsigned char *pbm_read(const char *name, unsigned *width,
                                      unsigned *height) {
  FILE *in = fopen(name, "rb");
  if (in == NULL) {
    perror(name);
    return NULL;
  }
  unsigned char *rows = NULL;
  if (fgetc(in) == 'P' && fgetc(in) == '4' && pbm_number(in, width) &&
      pbm_number(in, height)) {
    const size_t total = pbm_row_bytes(*width) * *height;
    rows = malloc(total > 0 ? total : 1);
    if (rows != NULL && fread(rows, 1, total, in) != total) {
      free(rows);
      rows = NULL;
    }
  }
  fclose(in);
  if (rows == NULL)
    fprintf(stderr, "%s: not a whole binary PBM (P4)\n", name);
  return rows;
}

static inline int pbm_get(const unsigned char *rows, unsigned width, unsigned x,
                          unsigned y) {
  return (rows[pbm_row_bytes(width) * y + x / 8] >> (7 - x % 8)) & 1;
}

static inline void pbm_set(unsigned char *rows, unsigned width, unsigned x,
                           unsigned y) {
  rows[pbm_row_bytes(width) * y + x / 8] |= (unsigned char)(0x80u >> (x % 8));
}

#endif

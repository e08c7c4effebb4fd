/* A program that includes the tool's C header as a sketch or a firmware
 * does, built by tests/interop/displays.sh with gcc, g++, clang and avr-gcc.
 *
 * The header is "pic.h" (identifiers pic_width, pic_height, pic_bits), in
 * the layout LAYOUT names (0 XBM's order, 1 rows MSB first, 2 pages). On
 * the host the program decodes the array as that layout describes it and
 * writes the pixels as a binary PBM, then "checksum XXXX bytes N" on
 * standard error; on AVR it reads the array from flash with pgm_read_byte
 * and sends the same line through the UART, which simavr prints.
 * INCLUDE_ONCE builds it on a header without an include guard. */
/* The header the test makes, named through a macro: it is no file of the
 * tree. */
#define PIC_HEADER "pic.h"
#include PIC_HEADER
#ifndef INCLUDE_ONCE
#include PIC_HEADER /* a second time: the include guard */
#endif

#ifndef LAYOUT
#error "LAYOUT must be 0, 1 or 2"
#endif

/* Defined in a second file that includes the header too: the array is the
 * file's own in each (no clash at link time, no warning where unused). */
int other_file(void);

/* CRC-16/CCITT-FALSE. */
static unsigned crc16(unsigned crc, unsigned char byte) {
  crc ^= (unsigned)byte << 8;
  for (int k = 0; k < 8; ++k)
    crc = crc & 0x8000u ? (crc << 1 ^ 0x1021u) & 0xFFFFu : (crc << 1) & 0xFFFFu;
  return crc;
}

#define ARRAY_BYTES (sizeof pic_bits)

#ifdef __AVR__
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h> /* as a sketch has it (Arduino.h) */
#include <avr/sleep.h>

static void put(char c) {
  while (!(UCSR0A & (1 << UDRE0)))
    ;
  UDR0 = c;
}
static void puts_uart(const char *s) {
  while (*s)
    put(*s++);
}
static void put_number(unsigned long n, int base) {
  char digits[12];
  int i = 0;
  do {
    digits[i++] = "0123456789abcdef"[n % base];
    n /= base;
  } while (n != 0);
  while (i > 0)
    put(digits[--i]);
}

int main(void) {
  UBRR0 = 0;
  UCSR0B = 1 << TXEN0;
  unsigned crc = 0xFFFFu;
  for (unsigned long i = 0; i < ARRAY_BYTES; ++i)
    crc = crc16(crc, pgm_read_byte(&pic_bits[i]));
  puts_uart("checksum ");
  put_number(crc, 16);
  puts_uart(" bytes ");
  put_number(ARRAY_BYTES, 10);
  puts_uart(other_file() == pic_width ? "\n" : " other file differs\n");
  cli();
  sleep_cpu();
  return 0;
}
#else
#include <stdio.h>

/* The reference decoder: pixel (x, y) as the layout describes it. */
static int pixel(int x, int y) {
  const int row_bytes = (pic_width + 7) / 8;
  switch (LAYOUT) {
  case 0:
    return pic_bits[y * row_bytes + x / 8] >> (x % 8) & 1;
  case 1:
    return pic_bits[y * row_bytes + x / 8] >> (7 - x % 8) & 1;
  default:
    return pic_bits[(y / 8) * pic_width + x] >> (y % 8) & 1;
  }
}

int main(void) {
  printf("P4\n%d %d\n", pic_width, pic_height);
  for (int y = 0; y < pic_height; ++y)
    for (int x = 0; x < pic_width; x += 8) {
      int byte = 0;
      for (int k = 0; k < 8; ++k)
        byte |= (x + k < pic_width && pixel(x + k, y)) << (7 - k);
      putchar(byte);
    }
  unsigned crc = 0xFFFFu;
  for (size_t i = 0; i < ARRAY_BYTES; ++i)
    crc = crc16(crc, pic_bits[i]);
  fprintf(stderr, "checksum %x bytes %lu%s\n", crc, (unsigned long)ARRAY_BYTES,
          other_file() == pic_width ? "" : " other file differs");
  return 0;
}
#endif

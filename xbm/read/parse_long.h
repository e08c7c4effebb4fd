// The integer literal parser shared by the header reader and row decoder.
#ifndef XBM_READ_PARSE_LONG_H
#define XBM_READ_PARSE_LONG_H

#include <stdint.h>

// Parses a C integer literal like strtol with base 0, in the fixed ASCII
// classes: leading white space, an optional sign, then "0x"/"0X" for hex, a
// leading 0 for octal, decimal otherwise. Values beyond 32 bits saturate to
// INT32_MAX (or INT32_MIN when negative) while every digit is consumed, so
// "0xffffffff" reads as 2147483647. With no digit at all it returns 0 and
// sets *end to text. `end` may be null.
int32_t xbmParseLong(const char *text, const char **end);

#endif

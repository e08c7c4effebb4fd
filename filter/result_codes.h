// Result codes returned by every operation of the filter: 1 is success,
// negative values are failures. xbmResultText gives each one's meaning in
// words, for a host's log (defined here; the filter exports no such call).
#ifndef XBM_FILTER_RESULT_CODES_H
#define XBM_FILTER_RESULT_CODES_H

enum {
  RESULT_OK = 1,
  ERR_FAILURE = -1,         // general failure (load: row buffer refused)
  ERR_NO_MEMORY = -3,       // a working buffer could not be allocated
  ERR_FILE_SEEK = -4,       // a file could not be positioned
  ERR_FILE_WRITE = -5,      // fewer bytes were written than asked
  ERR_FILE_READ = -7,       // a read failed
  ERR_NO_FILE_NAME = -8,    // the request carries no file name
  ERR_INVALID_FORMAT = -9,  // not an XBM file this library can read
  ERR_FILE_OPEN = -10,      // a file could not be opened or created
  ERR_NULL_REQUEST = -13,   // the request pointer is null
  ERR_BITS_PER_PIXEL = -27, // a save asked for a depth other than 1
  ERR_BAD_BUFFER = -34,     // a buffer is unusable or its size is wrong
  ERR_BAD_DATA = -37        // text ended early, held a byte outside
                            // printable ASCII, or ran 255 characters
                            // without a line end or a comma
};

// The meaning of `code` in words (static text). A value that is none of
// the above is no code of the filter's own: a load ended by the host's
// callback returns what the callback returned (0 included).
static inline const char *xbmResultText(int code) {
  switch (code) {
  case RESULT_OK:
    return "success";
  case ERR_FAILURE:
    return "failure (load: no row buffer for the bitmap's width; save: the "
           "request lacks a host function)";
  case ERR_NO_MEMORY:
    return "a working buffer could not be allocated";
  case ERR_FILE_SEEK:
    return "the file could not be positioned";
  case ERR_FILE_WRITE:
    return "fewer bytes were written than asked";
  case ERR_FILE_READ:
    return "the file could not be read";
  case ERR_NO_FILE_NAME:
    return "the request carries no file name";
  case ERR_INVALID_FORMAT:
    return "not an XBM file this filter can read, or an image it cannot "
           "save";
  case ERR_FILE_OPEN:
    return "the file could not be opened or created";
  case ERR_NULL_REQUEST:
    return "the request pointer is null";
  case ERR_BITS_PER_PIXEL:
    return "a save asked for a bit depth other than 1";
  case ERR_BAD_BUFFER:
    return "a record, bitmap or buffer of the request is missing, or its "
           "size does not match the image";
  case ERR_BAD_DATA:
    return "the text ended early, held a byte outside printable ASCII, or "
           "ran 255 characters without a line end or a comma";
  default:
    return "not a result code of the filter (a load returns the value its "
           "callback returned to end it)";
  }
}

#endif

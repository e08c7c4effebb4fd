// Result codes returned by every operation of the filter: 1 is success,
// negative values are failures.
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

#endif

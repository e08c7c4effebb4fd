/* Files the stand-in kernel serves from descriptors its host opened: while
   `name` is served, FileOpen of exactly that name opens the file behind
   descriptor `fd` (a new descriptor of the same open file, at its start,
   emptied when the open flags ask for it) in place of any file of that
   name. A host gives the filter a file that has no name, or one it opened
   by its own rules, while the filter still sees a name (whose last part
   makes an XBM file's identifiers). A name that no path can reach (such as
   one under /dev/null/) never hides a real file. `fd` -1 ends the serving.
   At most CORVANE_SERVED_FILES names at a time, of fewer than
   CORVANE_SERVED_NAME_SIZE bytes; set while no filter call runs. Returns 0,
   or -1 when there is no room or the name is too long. C99 and C++. */
#ifndef XBM_HOST_KERNEL_SERVED_FILES_H
#define XBM_HOST_KERNEL_SERVED_FILES_H

#include <stdint.h>

#include "kernel/services.h"

enum { CORVANE_SERVED_FILES = 8, CORVANE_SERVED_NAME_SIZE = 512 };

#ifdef __cplusplus
extern "C" {
#endif

CORVANE_KERNEL_API int32_t XBM_CALL corvaneServeFile(const char *name,
                                                     int32_t fd);

#ifdef __cplusplus
}
#endif

#endif

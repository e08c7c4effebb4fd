// The size of the block the filter reads and writes its files in: the
// codec's reading and writing policy, not part of the kernel's interface.
//
// A host's kernel may make one system call per service, so the filter asks
// for file bytes a block at a time, never a line or a row at a time. At
// 64 KiB a call costs far less than decoding or encoding the block's text
// (a 43 MB image takes about 660 reads), while the block stays small beside
// the host's own buffers and within one allocation any kernel grants.
#ifndef XBM_COMMON_BLOCK_SIZE_H
#define XBM_COMMON_BLOCK_SIZE_H

#include <stdint.h>

constexpr int32_t kXbmBlockSize = 64 * 1024;

#endif

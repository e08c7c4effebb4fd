// The switch of the row decoder's fast paths.
//
// Most rows are read by paths that take the common spellings in fewer steps
// than the general rules: elements matched a word at a time
// (element_match.h), line ends found once for every row of a line and found
// 16 to 64 bytes at a time (row_lines.h, line_rules.h), and runs of rows
// decoded in one call (row_decoder.cpp). Each of them gives what the general
// path gives, or hands the row to it. A build configured with
// -DXBM_FAST_PATHS=OFF compiles them away, so that every row is read by the
// general path alone, and the same tests show both give the same rows,
// positions and results.
#ifndef XBM_READ_FAST_PATHS_H
#define XBM_READ_FAST_PATHS_H

#ifndef XBM_FAST_PATHS
#define XBM_FAST_PATHS 1
#endif

constexpr bool kXbmFastPaths = XBM_FAST_PATHS != 0;

#endif

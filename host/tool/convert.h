// xbm convert: reads IN in its format and writes OUT in the one chosen for
// it, a row at a time.
#ifndef XBM_HOST_TOOL_CONVERT_H
#define XBM_HOST_TOOL_CONVERT_H

#include "host/tool/options.h"

// Throws UsageError for formats it cannot tell or lacks, ToolError for a
// failed file.
void convert(const ConvertOptions &options);

#endif

// The image formats the tool converts between, and choosing one: by name
// (--format), by a file's extension, and the readers and writers of each.
#ifndef XBM_HOST_TOOL_FORMATS_H
#define XBM_HOST_TOOL_FORMATS_H

#include <memory>
#include <string>

#include "host/tool/image.h"
#include "host/tool/kernel_stream.h"

enum class Format { Unknown, Xbm, Pbm, Png };

// PNG needs libpng, which a build for some targets goes without.
extern const bool kHavePng;

// "xbm", "pbm" or "png" in any case; Unknown otherwise.
Format formatNamed(std::string name);
// The format an extension names; Unknown without one.
Format formatOfPath(const std::string &path);

// A reader of `path` in `format` (throws ToolError when it cannot be read,
// UsageError for a format without a reader).
std::unique_ptr<RowSource> openSource(Format format, const std::string &path);
// A writer of `format` (PNG or PBM) into `out`.
std::unique_ptr<RowSink> makeSink(Format format, ByteOutput &out);

#endif

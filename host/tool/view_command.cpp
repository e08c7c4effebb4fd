/*
 * Settles the view settings once, from the terminal and then the options, and draws the files in
 * order with them. Each file gets its own Workspace, source and TerminalView, and its rows are
 * pushed from the source through the view to standard output. A ToolError ends only the file it
 * came from.
 */
#include "host/tool/view_command.h"

#include <stdio.h>

#include <memory>
#include <new>
#include <string>

#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "host/convert/formats.h"
#include "host/convert/kernel_stream.h"
#include "host/platform/platform.h"
#include "host/platform/text.h"
#include "host/tool/view.h"
#include "host/tool/workspace.h"

namespace {

void viewFile(const std::string &file, const ViewOptions &o,
              const ViewSettings &settings) {
  // XBM from standard input or a pipe is copied for the filter into a file
  // without a name, as info and convert do.
  Workspace space(file);
  std::unique_ptr<RowSource> source = openInput(
      file, o.from,
      [&] {
        // Passed as a callback, so that a scratch file is made only if openInput asks for one.
        return ScratchFile{space.scratch("input"), space.temporaryShown()};
      },
      o.bits, o.invert);
  const ImageSize size = source->size();
  const ViewShape shape = viewShape(size.width, settings);
  std::string title = escapedName(file) + ": " + std::to_string(size.width) +
                      " x " + std::to_string(size.height) + " pixels";
  if (shape.scale > 1)
    title += ", shown at 1/" + std::to_string(shape.scale);
  title += "\n";
  StandardOutput out;
  // Written only after the source has opened, so a file that fails to open gets no title.
  out.write(title.data(), title.size());
  TerminalView view(out, settings);
  source->pushAll(view, RowProgress());
}

} // namespace

int viewFiles(const ViewOptions &o) {
  ViewSettings settings = terminalSettings();
  settings.ink = o.ink;
  if (o.columns > 0)
    settings.columns = o.columns;
  int status = 0;
  for (const std::string &file : o.files) {
    try {
      // The inner try turns a failed allocation into a ToolError that names the file, so the outer
      // handler can report it like the rest and the loop goes on.
      try {
        viewFile(file, o, settings);
      } catch (const std::bad_alloc &) {
        throw ToolError(file, ERR_NO_MEMORY,
                        "out of memory for the image this file describes");
      }
    } catch (const ToolError &e) {
      // Standard output is flushed first so that text already drawn comes before the message when
      // both go to one terminal.
      platform::flushStandardOutput();
      fprintf(stderr, "%s\n", e.what());
      status = 1;
    }
  }
  return status;
}

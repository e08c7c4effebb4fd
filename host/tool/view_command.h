// xbm view: each FILE drawn in the terminal (view.h), after a line naming
// it and its size. Returns the exit status: 0 when every file was shown, 1
// when one failed (its message on standard error, the rest still shown).
#ifndef XBM_HOST_TOOL_VIEW_COMMAND_H
#define XBM_HOST_TOOL_VIEW_COMMAND_H

#include "host/tool/options.h"

int viewFiles(const ViewOptions &options);

#endif

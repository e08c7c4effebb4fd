// The tool's help texts, printed as they stand.
#ifndef XBM_HOST_TOOL_HELP_H
#define XBM_HOST_TOOL_HELP_H

extern const char kMainHelp[];
extern const char kInfoHelp[];
extern const char kConvertHelp[];
extern const char kViewHelp[];

#endif

// XBM out, through the filter's save: fltSave pulls the rows of a source
// and writes the text (the identifier comes from the file's name).
#ifndef XBM_HOST_CONVERT_XBM_SAVE_H
#define XBM_HOST_CONVERT_XBM_SAVE_H

#include <string>

#include "host/convert/filter_library.h"
#include "host/convert/image.h"

// Saves the rows of a pull source with fltSave as the file `name` in the
// current folder (the filter derives the identifier from that name); the
// file is called `shownName` in messages.
void saveXbm(const XbmFilter &filter, RowSource &source,
             const std::string &name, const std::string &shownName,
             const RowProgress &progress);

#endif

/*
 * Locates the XBM filter at run time, binds its three entry points and asks it about a file.
 * XbmFilter::get runs loadFilter, which walks the paths from candidatePaths in order and keeps the
 * first library that has all three functions. Failures along the way are collected and appear
 * together in the error thrown when no candidate is left. queryXbm works with whatever XbmFilter
 * it is handed, calling through its info pointer.
 */
#include "host/convert/filter_library.h"

#include <string>
#include <vector>

#include "filter/exports.h"
#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "host/convert/kernel_stream.h"
#include "host/tool/platform.h"

using namespace host_records;

#ifndef XBM_TOOL_FILTER_DIRS
#define XBM_TOOL_FILTER_DIRS "../lib"
#endif

namespace {

// XBM_TOOL_FILTER_DIRS: folders relative to the program's own, separated
// by "|".
std::vector<std::string> candidatePaths() {
  std::vector<std::string> paths;
  const std::string fromEnvironment = platform::environment("XBM_FILTER");
  // A path from the environment is the sole candidate, so a wrong one fails instead of falling
  // back to another library.
  if (!fromEnvironment.empty()) {
    paths.push_back(fromEnvironment);
    return paths;
  }
  const std::string folder = platform::executableFolder();
  const std::string name = platform::sharedLibraryName("xbmfilter");
  const std::string dirs = XBM_TOOL_FILTER_DIRS;
  size_t start = 0;
  // For "a|b" the pieces start at 0 and 2, and start = 4 ends the loop. The test lets start reach
  // the size, where a trailing "|" leaves an empty piece that is skipped.
  while (start <= dirs.size()) {
    size_t stop = dirs.find('|', start);
    if (stop == std::string::npos)
      stop = dirs.size();
    const std::string dir = dirs.substr(start, stop - start);
    if (!dir.empty())
      paths.push_back(folder + platform::pathSeparator() + dir +
                      platform::pathSeparator() + name);
    start = stop + 1;
  }
  return paths;
}

XbmFilter loadFilter() {
  std::string reasons;
  for (const std::string &path : candidatePaths()) {
    if (!platform::fileExists(path)) {
      reasons += "\n  " + path + ": not found";
      continue;
    }
    std::string error;
    const platform::Library library = platform::loadLibrary(path, error);
    if (library.handle == nullptr) {
      reasons += "\n  " + path + ": " + error;
      continue;
    }
    XbmFilter filter;
    filter.path = path;
    filter.info = reinterpret_cast<InfoFunction>(
        platform::findSymbol(library, "fltInfo", XBM_ORDINAL_FLT_INFO));
    filter.load = reinterpret_cast<LoadFunction>(
        platform::findSymbol(library, "fltLoad", XBM_ORDINAL_FLT_LOAD));
    filter.save = reinterpret_cast<SaveFunction>(
        platform::findSymbol(library, "fltSave", XBM_ORDINAL_FLT_SAVE));
    if (filter.info == nullptr || filter.load == nullptr ||
        filter.save == nullptr) {
      reasons += "\n  " + path + ": lacks fltInfo, fltLoad or fltSave";
      continue;
    }
    return filter;
  }
  throw ToolError(platform::sharedLibraryName("xbmfilter"), ERR_FILE_OPEN,
                  "cannot load the XBM filter (set XBM_FILTER to its path)" +
                      reasons);
}

} // namespace

const XbmFilter &XbmFilter::get() {
  // Built on the first call; if loadFilter throws, the static stays unbuilt and the next call
  // searches again.
  static const XbmFilter filter = loadFilter();
  return filter;
}

int32_t queryXbm(const XbmFilter &filter, const std::string &path,
                 XbmInfo &info) {
  KernelHandle file(path, KERNEL_OPEN_READ_ONLY, KERNEL_MODE_READ);
  if (!file.ok())
    throw ToolError(path, ERR_FILE_OPEN,
                    "cannot open the file (" + platform::lastErrorText() + ")");
  // Both records are zeroed raw bytes, aligned to 8 for the casts below, and have to live until
  // filter.info returns.
  alignas(8) unsigned char request[kInfoRequestSize] = {};
  alignas(8) unsigned char record[kFileInfoSize] = {};
  InfoRequest *r = reinterpret_cast<InfoRequest *>(request);
  FileInfo *f = reinterpret_cast<FileInfo *>(record);
  setInfoFileHandle(r, file.get());
  setInfoFileInfo(r, f);
  const int32_t result = filter.info(r);
  // On any other result info stays untouched, and the caller has only the code to go by.
  if (result == RESULT_OK) {
    info.format = fileInfoFormat(f);
    info.width = fileInfoWidth(f);
    info.height = fileInfoHeight(f);
    info.bitsPerPixel = fileInfoBitsPerPixel(f);
    info.imageSize = fileInfoImageSize(f);
    info.fileBytes = platform::regularFileSize(file.get());
  }
  return result;
}

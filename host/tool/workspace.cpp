#include "host/tool/workspace.h"

#include "filter/result_codes.h"
#include "host/tool/errors.h"
#include "host/tool/platform.h"
#include "host/tool/text.h"

namespace {
const char kFolderPrefix[] = ".xbm-save-";
} // namespace

Workspace::Workspace(const std::string &parent, const std::string &shown) {
  std::string error;
  platform::holdStopSignals();
  folder_ = platform::makeTemporaryFolder(parent, kFolderPrefix, error);
  if (!folder_.empty())
    platform::guardFolder(folder_);
  platform::releaseStopSignals();
  if (folder_.empty())
    throw ToolError(shown, ERR_FILE_OPEN,
                    "cannot make a temporary folder beside it (" + error + ")");
}

Workspace::~Workspace() {
  platform::holdStopSignals();
  for (const std::string &path : files_)
    platform::removeFile(path);
  platform::removeFolder(folder_);
  platform::unguardFolder();
  platform::releaseStopSignals();
}

std::string Workspace::file(const std::string &name) {
  platform::guardFile(name);
  files_.push_back(folder_ + platform::pathSeparator() + name);
  return files_.back();
}

std::string scratchName(const std::string &base, const std::string &taken) {
  return sameIgnoringCase(base, taken) ? base + "~" : base;
}

FolderChange::FolderChange(const std::string &folder, const std::string &shown)
    : previous_(platform::currentFolder()) {
  if (previous_.empty() || !platform::changeFolder(folder))
    throw ToolError(shown, ERR_FILE_OPEN,
                    "cannot enter the temporary folder (" +
                        platform::lastErrorText() + ")");
}

FolderChange::~FolderChange() {
  platform::changeFolder(previous_);
}

#include "host/tool/safe_target.h"

#include "filter/result_codes.h"
#include "host/tool/errors.h"
#include "host/tool/platform.h"

namespace {
const char kFolderPrefix[] = ".xbm-save-";
}

SafeTarget::SafeTarget(const std::string &target) : target_(target) {
  size_t cut = target.size();
  while (cut > 0 && !platform::isPathSeparator(target[cut - 1]))
    --cut;
  fileName_ = target.substr(cut);
  if (fileName_.empty() || fileName_ == "." || fileName_ == "..")
    throw ToolError(target, ERR_NO_FILE_NAME, "the output path names no file");
  const std::string parent = cut == 0   ? std::string(".")
                             : cut == 1 ? target.substr(0, 1)
                                        : target.substr(0, cut - 1);
  std::string error;
  folder_ = platform::makeTemporaryFolder(parent, kFolderPrefix, error);
  if (folder_.empty())
    throw ToolError(target, ERR_FILE_OPEN,
                    "cannot make a temporary folder beside it (" + error + ")");
}

SafeTarget::~SafeTarget() {
  if (!committed_)
    platform::removeFile(temporaryPath());
  for (const std::string &path : scratch_)
    platform::removeFile(path);
  platform::removeFolder(folder_);
}

std::string SafeTarget::temporaryPath() const {
  return folder_ + platform::pathSeparator() + fileName_;
}

std::string SafeTarget::scratchPath(const std::string &suffix) {
  // Longer than the target's name, so never the same file.
  scratch_.push_back(temporaryPath() + suffix);
  return scratch_.back();
}

void SafeTarget::commit() {
  std::string error;
  if (!platform::renameOver(temporaryPath(), target_, error))
    throw ToolError(target_, ERR_FILE_WRITE,
                    "cannot move the new file into place (" + error + ")");
  committed_ = true;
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

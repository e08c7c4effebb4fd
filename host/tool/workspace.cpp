#include "host/tool/workspace.h"

#include <algorithm>

#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "host/convert/text.h"

namespace {
const char kFolderPrefix[] = ".xbm-save-";

// Where a temporary folder failed to go, for its message.
std::string placeOf(const std::string &parent, bool besideTarget) {
  if (besideTarget)
    return "beside it";
  return platform::temporaryFolderFromEnvironment()
             ? "in $TMPDIR (" + parent + ")"
             : "in " + parent;
}
} // namespace

Workspace::Workspace(const std::string &parent, const std::string &shown,
                     bool besideTarget) {
  std::string error;
  if (!platform::openFolder(parent, parent_, error))
    throw ToolError(shown, ERR_FILE_OPEN,
                    "cannot make a temporary folder " +
                        placeOf(parent, besideTarget) + " (" + error + ")");
  // Folders of killed runs, beside the target and in the system's folder.
  platform::removeStaleFolders(parent_, kFolderPrefix);
  if (besideTarget) {
    platform::Folder system;
    std::string ignored;
    if (platform::openFolder(platform::systemTemporaryFolder(), system,
                             ignored)) {
      platform::removeStaleFolders(system, kFolderPrefix);
      platform::closeFolder(system);
    }
  }
  platform::holdStopSignals();
  const bool made =
      platform::makeTemporaryFolder(parent_, kFolderPrefix, folder_, error);
  if (made) {
    const std::string &path = folder_.path;
    size_t cut = path.size();
    while (cut > 0 && !platform::isPathSeparator(path[cut - 1]))
      --cut;
    name_ = path.substr(cut);
    platform::guardFolder(parent_, name_, folder_);
  }
  platform::releaseStopSignals();
  if (!made) {
    platform::closeFolder(parent_);
    throw ToolError(shown, ERR_FILE_OPEN,
                    "cannot make a temporary folder " +
                        placeOf(parent, besideTarget) + " (" + error + ")");
  }
}

Workspace::~Workspace() {
  platform::holdStopSignals();
  for (const std::string &name : files_)
    platform::removeFileIn(folder_, name);
  platform::removeFolderIn(parent_, name_);
  platform::unguardFolder();
  platform::releaseStopSignals();
  platform::closeFolder(folder_);
  platform::closeFolder(parent_);
}

std::string Workspace::file(const std::string &name) {
  platform::guardFile(name);
  files_.push_back(name);
  return name;
}

void Workspace::released(const std::string &name) {
  platform::unguardFile(name);
  files_.erase(std::remove(files_.begin(), files_.end(), name), files_.end());
}

std::string scratchName(const std::string &base, const std::string &taken) {
  return sameIgnoringCase(base, taken) ? base + "~" : base;
}

FolderChange::FolderChange(const platform::Folder &folder,
                           const std::string &shown) {
  std::string error;
  if (!platform::currentFolder(previous_, error))
    throw ToolError(shown, ERR_FILE_OPEN,
                    "cannot hold the current folder (" + error + ")");
  if (!platform::changeFolder(folder)) {
    error = platform::lastErrorText();
    platform::closeFolder(previous_);
    throw ToolError(shown, ERR_FILE_OPEN,
                    "cannot enter the temporary folder (" + error + ")");
  }
}

FolderChange::~FolderChange() {
  platform::changeFolder(previous_);
  platform::closeFolder(previous_);
}

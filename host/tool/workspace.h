// A conversion's private temporary folder: where XBM is saved under the name
// its identifier comes from, where rows and standard input are spooled, and
// where a new file is made before it takes the target's place. The folder
// is held open and its files are reached by their names in it, so any
// path the system accepts for the target works. The folder and every file
// named through it go when the conversion ends, whatever way it ends: on
// return, on an exception, and on a signal (see platform::guardFolder);
// while it lives, it is locked, and a later run removes a folder whose
// lock is free (its run was killed).
#ifndef XBM_HOST_TOOL_WORKSPACE_H
#define XBM_HOST_TOOL_WORKSPACE_H

#include <string>
#include <vector>

#include "host/tool/platform.h"

class Workspace {
public:
  // Makes the folder inside `parent`: beside the target file, or the
  // system's temporary folder when `besideTarget` is false. Failures name
  // `shown`.
  Workspace(const std::string &parent, const std::string &shown,
            bool besideTarget);
  ~Workspace();
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;

  const platform::Folder &folder() const { return folder_; }
  const platform::Folder &parent() const { return parent_; }
  // Records the file `name` in the folder, removed with it; returns `name`.
  std::string file(const std::string &name);
  // The file `name` has left the folder (renamed into place).
  void released(const std::string &name);

private:
  platform::Folder parent_;
  platform::Folder folder_;
  std::string name_;
  std::vector<std::string> files_;
};

// `base`, or `base` with "~" added when that is `taken` (letters compared
// without case, as some systems name files): a name for a file of the
// tool's own beside one named by the user.
std::string scratchName(const std::string &base, const std::string &taken);

// Runs the code between construction and destruction in another folder,
// and returns to the one it left by its descriptor, never by its path.
class FolderChange {
public:
  FolderChange(const platform::Folder &folder, const std::string &shown);
  ~FolderChange();
  FolderChange(const FolderChange &) = delete;
  FolderChange &operator=(const FolderChange &) = delete;

private:
  platform::Folder previous_;
};

#endif

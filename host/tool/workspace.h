// A conversion's private temporary folder: where XBM is saved under the name
// its identifier comes from, where rows and standard input are spooled, and
// where a new file is made before it takes the target's place. The folder
// and every file named through it go when the conversion ends, whatever way
// it ends: on return, on an exception, and on SIGINT, SIGTERM, SIGHUP or
// SIGPIPE (see platform::guardFolder).
#ifndef XBM_HOST_TOOL_WORKSPACE_H
#define XBM_HOST_TOOL_WORKSPACE_H

#include <string>
#include <vector>

class Workspace {
public:
  // Makes the folder inside `parent`; failures name `shown`.
  Workspace(const std::string &parent, const std::string &shown);
  ~Workspace();
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;

  const std::string &folder() const { return folder_; }
  // The path of the file `name` in the folder, removed with it.
  std::string file(const std::string &name);

private:
  std::string folder_;
  std::vector<std::string> files_;
};

// `base`, or `base` with "~" added when that is `taken` (letters compared
// without case, as some systems name files): a name for a file of the
// tool's own beside one named by the user.
std::string scratchName(const std::string &base, const std::string &taken);

// Runs the code between construction and destruction in another folder.
class FolderChange {
public:
  explicit FolderChange(const std::string &folder, const std::string &shown);
  ~FolderChange();
  FolderChange(const FolderChange &) = delete;
  FolderChange &operator=(const FolderChange &) = delete;

private:
  std::string previous_;
};

#endif

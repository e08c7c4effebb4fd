// A conversion's scratch files and its new image: files without a name
// (platform::makeUnnamedFile), so that no way the tool ends, SIGKILL and
// power loss included, leaves anything behind, and nothing is ever removed
// by its name. The stand-in kernel serves each to the filter under a name
// no path reaches (host/kernel/served_files.h), whose last part is the name
// asked for (and, for the filter's save alone, under that bare name:
// ServedAs). Scratch
// files (standard input, spooled rows) go in the system's folder for
// temporary files; a new image goes on OUT's file system, to be named there
// once it is complete (safe_target.h).
#ifndef XBM_HOST_TOOL_WORKSPACE_H
#define XBM_HOST_TOOL_WORKSPACE_H

#include <string>
#include <vector>

#include "host/platform/platform.h"

class Workspace {
public:
  // Failures name `shown`, the file the conversion is for.
  explicit Workspace(const std::string &shown);
  ~Workspace();
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;

  // A new scratch file in the system's temporary folder, served as `name`;
  // returns the name the kernel serves it under.
  std::string scratch(const std::string &name);
  // A new file for the image, on the file system of `folder` when it can
  // hold an unnamed file there (`beside` then true), else a scratch file.
  std::string image(const platform::Folder &folder, const std::string &name,
                    bool &beside);
  // The tool's own handle of a file served as `served`.
  int32_t handle(const std::string &served) const;
  // The system's temporary folder, once a scratch file is made there.
  const platform::Folder &temporaryFolder() const { return temporary_; }
  // The system's temporary folder, as messages name it: "$TMPDIR (PATH)"
  // or its path.
  const std::string &temporaryShown() const { return temporaryShown_; }

private:
  std::string serve(int32_t handle, const std::string &name);

  std::string shown_;
  std::string temporaryShown_;
  platform::Folder temporary_;
  struct File {
    std::string served;
    int32_t handle;
  };
  std::vector<File> files_;
};

// The file a workspace serves as `served` served as `name` too, from
// construction to destruction: the bare name the filter saves XBM under,
// which its identifiers come from, for the one call that saves it (while
// it runs, the filter opens no other file).
class ServedAs {
public:
  ServedAs(const Workspace &workspace, const std::string &served,
           const std::string &name);
  ~ServedAs();
  ServedAs(const ServedAs &) = delete;
  ServedAs &operator=(const ServedAs &) = delete;

private:
  std::string name_;
};

// `base`, or `base` with "~" added when that is `taken` (letters compared
// without case, as some systems name files): a name for a file of the
// tool's own beside one named by the user.
std::string scratchName(const std::string &base, const std::string &taken);

#endif

// Where the converted image goes, and how it gets there without harming
// what is there, as a careful Unix tool writes a named file:
// - a regular file (or none yet) is replaced in one step: the new file is
//   made in a temporary folder beside it and renamed over it only once it
//   is complete, with the old file's permission bits (and owner and group
//   where the process may set them);
// - a symbolic link is followed, and the file it names is replaced;
// - a regular file of several names (hard links), or one whose access
//   control list or extended attributes a new file cannot carry, is
//   written over in place once the new image is complete: under a lock,
//   with room made first and the stop signals held off, and, should the
//   write still fail, with the complete image kept beside it;
// - a name of an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N)
//   is written through that descriptor, as standard output is;
// - anything else (a device, a pipe, a socket) is written as it is and
//   never replaced, and so is standard output ("-").
// Until the new image is complete the target is untouched, except where it
// is written as it is: there, as on a pipe, a failure leaves what was
// written.
#ifndef XBM_HOST_TOOL_SAFE_TARGET_H
#define XBM_HOST_TOOL_SAFE_TARGET_H

#include <memory>
#include <string>

#include "host/convert/kernel_stream.h"
#include "host/tool/workspace.h"

class SafeTarget {
public:
  enum class Placement { StandardOutput, Descriptor, Replace, InPlace, Direct };

  // Looks at `out` ("-": standard output); throws ToolError when it names
  // no file or a folder.
  explicit SafeTarget(const std::string &out);

  Placement placement() const { return placement_; }
  // Written as it is, as a stream: standard output, devices and pipes.
  bool streams() const {
    return placement_ == Placement::StandardOutput ||
           placement_ == Placement::Descriptor ||
           placement_ == Placement::Direct;
  }
  // OUT as given, for messages.
  const std::string &shown() const { return out_; }
  // OUT's own file name, without folders (empty for standard output).
  const std::string &fileName() const { return fileName_; }
  // Where a temporary folder goes: beside the file that is replaced or
  // written over, else in the system's folder for temporary files.
  const std::string &workspaceParent() const { return parent_; }
  bool besideTarget() const { return !streams(); }

  // The target written as it is: standard output, or the file itself
  // (emptied first), never a new one.
  std::unique_ptr<ByteOutput> openStream() const;
  // Puts the complete file `made` of the workspace in the target's place:
  // renamed over it, or copied into it.
  void commit(Workspace &workspace, const std::string &made) const;

private:
  void writeInPlace(Workspace &workspace, const std::string &made) const;
  [[noreturn]] void keepImage(Workspace &workspace, const std::string &made,
                              const std::string &why) const;

  std::string out_;
  std::string fileName_;
  std::string path_; // the file itself, links followed
  std::string parent_;
  std::string targetName_; // the file's own name in parent_
  int descriptor_ = -1;
  Placement placement_ = Placement::Replace;
  bool exists_ = false;
};

#endif

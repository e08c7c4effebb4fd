// Where the converted image goes, and how it gets there touching nothing
// but what the tool made. OUT is opened as the shell's `> OUT` opens it,
// by the system's own path resolution (its rules on links, permissions and
// mounts decide; nothing is emptied yet); where the shell is refused, so is
// the tool. Then, by what the system opened:
// - no file: the image, made as a file without a name on OUT's file
//   system, is given OUT's name once complete (never replacing one that
//   appeared meanwhile); where that file system has no unnamed files, OUT
//   is made and written as cp makes it;
// - a regular file of one name, the caller's own (or any, for root), named
//   OUT itself (no link) and still the file that was opened (device and
//   inode): the complete image takes its owner, group, mode, access list
//   and attributes and replaces it in one step (a name of the tool's own
//   exists for that moment, signals held);
// - any other regular file (more names, another user's, reached through a
//   link or a mount, one whose attributes a new file cannot carry, or
//   where a new file cannot be made or moved): written over in place
//   through the descriptor that was opened, as cp writes it (the image is
//   made in $TMPDIR, so the file's own file system needs room only for
//   what it grows by): room made or checked first, every signal from
//   outside held during the copy, and, should the write still fail, the
//   complete image kept beside it (or in $TMPDIR);
// - a symbolic link to no file: the file is made where it points, and
//   written, as the shell's `> OUT` makes it;
// - a descriptor's name (/dev/stdout, /dev/fd/N, /proc/self/fd/N): written
//   through it, emptied first unless it appends, as opening that name
//   would; one on a deleted file, or another process's, is refused;
// - anything else (a device, a FIFO, a socket), and standard output ("-"):
//   written as it is.
// OUT that is IN, by any path, is touched only once IN is read and the
// image is complete.
#ifndef XBM_HOST_TOOL_SAFE_TARGET_H
#define XBM_HOST_TOOL_SAFE_TARGET_H

#include <memory>
#include <string>

#include "host/convert/kernel_stream.h"
#include "host/platform/platform.h"
#include "host/tool/workspace.h"

class SafeTarget {
public:
  enum class Placement {
    StandardOutput,
    Descriptor,
    New,
    Replace,
    InPlace,
    Direct
  };

  // Opens `out` ("-": standard output); throws ToolError where the system
  // refuses it, and for a folder or a name of no file.
  explicit SafeTarget(const std::string &out);
  ~SafeTarget();
  SafeTarget(const SafeTarget &) = delete;
  SafeTarget &operator=(const SafeTarget &) = delete;

  Placement placement() const { return placement_; }
  // Written as it is, as a stream: standard output, descriptors, devices
  // and pipes.
  bool streams() const {
    return placement_ == Placement::StandardOutput ||
           placement_ == Placement::Descriptor ||
           placement_ == Placement::Direct;
  }
  // A name of an open descriptor, standard output's included.
  bool isDescriptor() const {
    return placement_ == Placement::StandardOutput ||
           placement_ == Placement::Descriptor;
  }
  // OUT as given, for messages.
  const std::string &shown() const { return out_; }
  // OUT's own file name, without folders (empty for standard output).
  const std::string &fileName() const { return fileName_; }

  // Whether `in` ("-": standard input) is OUT's own regular file, by
  // whatever path (device and inode): then a stream is written only once
  // the image is complete, as a file always is.
  bool isFileOf(const std::string &in) const;
  // A new file in `workspace` for the image, served as `name`: on OUT's
  // file system where it is to take OUT's place.
  std::string newImage(Workspace &workspace, const std::string &name);
  // The target written as it is: standard output or OUT's descriptor.
  std::unique_ptr<ByteOutput> openStream() const;
  // Puts the complete image `served` of the workspace in the target's
  // place.
  void commit(Workspace &workspace, const std::string &served) const;

private:
  void openNamed();
  void replace(Workspace &workspace, const std::string &served) const;
  void create(Workspace &workspace, const std::string &served) const;
  void writeInPlace(Workspace &workspace, const std::string &served) const;
  void waitForLock() const;
  [[noreturn]] void keepImage(Workspace &workspace, const std::string &served,
                              const std::string &why) const;

  std::string out_;
  std::string fileName_;
  // OUT as the system opened it (a link to no file: once written).
  mutable int32_t handle_ = -1;
  mutable bool ownsHandle_ = false;
  platform::FileFacts facts_;
  platform::Folder folder_; // the folder OUT's name is in
  Placement placement_ = Placement::New;
};

#endif

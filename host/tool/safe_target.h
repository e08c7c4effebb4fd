// Saving without harming what is there: the new file is made in a private
// temporary folder beside the target, under the target's own file name, and
// renamed over the target only once it is complete. Until then the target
// is untouched; on any failure the temporary folder and everything in it
// go away.
#ifndef XBM_HOST_TOOL_SAFE_TARGET_H
#define XBM_HOST_TOOL_SAFE_TARGET_H

#include <string>
#include <vector>

class SafeTarget {
public:
  explicit SafeTarget(const std::string &target);
  ~SafeTarget();
  SafeTarget(const SafeTarget &) = delete;
  SafeTarget &operator=(const SafeTarget &) = delete;

  const std::string &target() const { return target_; }
  // The target's own file name, without folders.
  const std::string &fileName() const { return fileName_; }
  const std::string &folder() const { return folder_; }
  // Where the new file is written: folder() + the target's file name.
  std::string temporaryPath() const;
  // Another file in the temporary folder, removed with it.
  std::string scratchPath(const std::string &suffix);
  // Moves the finished file over the target (throws on failure).
  void commit();

private:
  std::string target_;
  std::string fileName_;
  std::string folder_;
  std::vector<std::string> scratch_;
  bool committed_ = false;
};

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

#include "host/tool/safe_target.h"

#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "host/convert/text.h"
#include "host/tool/platform.h"

#include <stdio.h>

#include <vector>

namespace {

// The folder part of `path`: "." when it has none.
std::string folderOf(const std::string &path) {
  size_t cut = path.size();
  while (cut > 0 && !platform::isPathSeparator(path[cut - 1]))
    --cut;
  return cut == 0   ? std::string(".")
         : cut == 1 ? path.substr(0, 1)
                    : path.substr(0, cut - 1);
}

std::string fileNameOf(const std::string &path) {
  size_t cut = path.size();
  while (cut > 0 && !platform::isPathSeparator(path[cut - 1]))
    --cut;
  return path.substr(cut);
}

} // namespace

SafeTarget::SafeTarget(const std::string &out) : out_(out) {
  if (out == "-") {
    placement_ = Placement::StandardOutput;
    parent_ = platform::systemTemporaryFolder();
    return;
  }
  fileName_ = fileNameOf(out);
  if (fileName_.empty() || fileName_ == "." || fileName_ == "..")
    throw ToolError(out, ERR_NO_FILE_NAME, "the output path names no file");
  std::string error;
  path_ = platform::followLinks(out, error);
  if (path_.empty())
    throw ToolError(out, ERR_FILE_OPEN,
                    "cannot follow the symbolic link (" + error + ")");
  bool open = false;
  descriptor_ = platform::descriptorNamed(path_, open);
  if (descriptor_ >= 0) {
    if (!open)
      throw ToolError(out, ERR_FILE_OPEN,
                      "names descriptor " + std::to_string(descriptor_) +
                          ", which is not open");
    placement_ = Placement::Descriptor;
    parent_ = platform::systemTemporaryFolder();
    return;
  }
  const platform::PathFacts facts = platform::pathFacts(path_);
  exists_ = facts.kind != platform::PathKind::Missing;
  switch (facts.kind) {
  case platform::PathKind::Folder:
    throw ToolError(out, ERR_FILE_OPEN, "the output path names a folder");
  case platform::PathKind::Special:
    placement_ = Placement::Direct;
    parent_ = platform::systemTemporaryFolder();
    return;
  case platform::PathKind::Regular:
    placement_ = facts.links > 1 ? Placement::InPlace : Placement::Replace;
    break;
  case platform::PathKind::Missing:
    placement_ = Placement::Replace;
    break;
  }
  parent_ = folderOf(path_);
  targetName_ = fileNameOf(path_);
}

std::unique_ptr<ByteOutput> SafeTarget::openStream() const {
  if (placement_ == Placement::StandardOutput)
    return std::unique_ptr<ByteOutput>(new StandardOutput);
  if (placement_ == Placement::Descriptor)
    return std::unique_ptr<ByteOutput>(new StandardOutput(descriptor_, out_));
  return std::unique_ptr<ByteOutput>(
      new KernelOutput(path_, KernelOutput::kExisting, out_));
}

void SafeTarget::commit(Workspace &workspace, const std::string &made) const {
  if (streams()) {
    const std::unique_ptr<ByteOutput> to = openStream();
    KernelInput from(workspace.folder(), made, out_);
    copyStream(from, *to);
    return;
  }
  if (placement_ == Placement::InPlace) {
    writeInPlace(workspace, made);
    return;
  }
  std::string error;
  const platform::Kept kept =
      exists_ ? platform::keepAttributes(path_, workspace.folder(), made, error)
              : platform::Kept::All;
  if (kept == platform::Kept::Failed)
    throw ToolError(out_, ERR_FILE_WRITE,
                    "cannot give the new file the old one's permissions (" +
                        error + ")");
  if (kept == platform::Kept::NotAll) {
    // A new file would lose them, and with them limits on access.
    fprintf(stderr, "%s: a new file cannot carry %s: written over in place\n",
            escapedName(out_).c_str(), error.c_str());
    writeInPlace(workspace, made);
    return;
  }
  platform::testStop("rename");
  platform::holdStopSignals();
  const bool moved = platform::renameIn(workspace.folder(), made,
                                        workspace.parent(), targetName_, error);
  if (moved)
    workspace.released(made);
  platform::releaseStopSignals();
  if (!moved)
    throw ToolError(out_, ERR_FILE_WRITE,
                    "cannot move the new file into place (" + error + ")");
}

// Every name of the file shows the image once it is written. Another run
// writing the same file waits for the lock; room for the image is made
// before the first old byte is overwritten, and the stop signals wait
// until the copy is done, so that a full disk or a signal leaves the old
// file whole, or the new one.
void SafeTarget::writeInPlace(Workspace &workspace,
                              const std::string &made) const {
  KernelInput from(workspace.folder(), made, out_);
  const int64_t bytes = from.bytesLeft();
  KernelOutput to(path_, KernelOutput::kOverwrite, out_);
  std::string error;
  if (!platform::lockFile(to.handle(), error))
    throw ToolError(out_, ERR_FILE_WRITE,
                    "cannot lock the file to write it in place (" + error +
                        ")");
  const int64_t oldBytes = platform::regularFileSize(to.handle());
  platform::holdStopSignals();
  if (!platform::reserveSpace(to.handle(), bytes, error)) {
    std::string ignored;
    if (oldBytes >= 0)
      platform::setFileLength(to.handle(), oldBytes, ignored);
    platform::releaseStopSignals();
    throw ToolError(out_, ERR_FILE_WRITE,
                    "no room to write the image over the file in place (" +
                        error + "); the file is unchanged");
  }
  try {
    if (!platform::setFileLength(to.handle(), bytes, error))
      throw ToolError(out_, ERR_FILE_WRITE,
                      "cannot set the file's length (" + error + ")");
    std::vector<unsigned char> block(64 * 1024);
    bool first = true;
    for (size_t n; (n = from.read(block.data(), block.size())) > 0;) {
      to.write(block.data(), n);
      if (first)
        platform::testStop("inplace");
      first = false;
    }
    to.finish();
  } catch (const ToolError &e) {
    platform::releaseStopSignals();
    keepImage(workspace, made, e.detail());
  }
  platform::releaseStopSignals();
}

// The file is damaged: the complete image goes beside it, under a name
// that is no file's yet, and the message says where.
void SafeTarget::keepImage(Workspace &workspace, const std::string &made,
                           const std::string &why) const {
  constexpr int kNames = 100;
  std::string error;
  // The copy allows no more than the file did.
  platform::keepAttributes(path_, workspace.folder(), made, error);
  for (int attempt = 1; attempt <= kNames; ++attempt) {
    const std::string name =
        targetName_ + ".xbm-new" +
        (attempt == 1 ? std::string() : std::to_string(attempt));
    if (platform::linkIn(workspace.folder(), made, workspace.parent(), name,
                         error))
      throw ToolError(
          out_, ERR_FILE_WRITE,
          "cannot write the image over the file in place (" + why +
              "); the complete image is kept in " +
              escapedName(platform::pathIn(workspace.parent(), name)));
  }
  throw ToolError(out_, ERR_FILE_WRITE,
                  "cannot write the image over the file in place (" + why +
                      "), nor keep the complete image beside it (" + error +
                      ")");
}

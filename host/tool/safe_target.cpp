#include "host/tool/safe_target.h"

#include "filter/result_codes.h"
#include "host/tool/errors.h"
#include "host/tool/platform.h"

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
}

std::unique_ptr<ByteOutput> SafeTarget::openStream() const {
  if (placement_ == Placement::StandardOutput)
    return std::unique_ptr<ByteOutput>(new StandardOutput);
  return std::unique_ptr<ByteOutput>(
      new KernelOutput(path_, KernelOutput::kExisting, out_));
}

void SafeTarget::commit(const std::string &made) const {
  if (placement_ != Placement::Replace) {
    // Copied into the file every name shares, or into the stream.
    const std::unique_ptr<ByteOutput> to = openStream();
    KernelInput from(made);
    copyStream(from, *to);
    return;
  }
  std::string error;
  if (exists_ && !platform::keepAttributes(path_, made, error))
    throw ToolError(out_, ERR_FILE_WRITE,
                    "cannot give the new file the old one's permissions (" +
                        error + ")");
  if (!platform::renameOver(made, path_, error))
    throw ToolError(out_, ERR_FILE_WRITE,
                    "cannot move the new file into place (" + error + ")");
}

#include "host/tool/safe_target.h"

#include <stdio.h>

#include <vector>

#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "host/platform/text.h"

namespace {

// `name` with `suffix`, its middle left out where the whole would not fit
// in `longest` bytes.
std::string fitted(const std::string &name, const std::string &suffix,
                   size_t longest) {
  if (name.size() + suffix.size() <= longest)
    return name + suffix;
  const size_t keep = longest - suffix.size() - 1;
  const size_t head = keep / 2;
  return name.substr(0, head) + "~" + name.substr(name.size() - (keep - head)) +
         suffix;
}

// The signals from outside wait from construction to destruction.
class HeldSignals {
public:
  HeldSignals() { platform::holdSignals(); }
  ~HeldSignals() { platform::releaseSignals(); }
  HeldSignals(const HeldSignals &) = delete;
  HeldSignals &operator=(const HeldSignals &) = delete;
};

// Standard output or a descriptor, written as it is; a regular file that
// does not append ends where the image ends (`- 1<>FILE` on a longer file
// keeps no old tail), as one emptied by opening it would.
class TargetStream final : public ByteOutput {
public:
  // Written through `fd` (-1: standard output), cut through `handle`.
  TargetStream(int fd, int32_t handle, const std::string &name, bool cut)
      : out_(fd, name), handle_(handle), cut_(cut) {}
  void write(const void *bytes, size_t count) override {
    out_.write(bytes, count);
  }
  void finish() override {
    out_.finish();
    std::string error;
    if (cut_ && !platform::cutAtPosition(handle_, error))
      throw ToolError(out_.name(), ERR_FILE_WRITE,
                      "cannot end the file after the image (" + error + ")");
  }
  const std::string &name() const override { return out_.name(); }

private:
  StandardOutput out_;
  int32_t handle_;
  bool cut_;
};

} // namespace

SafeTarget::SafeTarget(const std::string &out) : out_(out) {
  if (out == "-") {
    placement_ = Placement::StandardOutput;
    handle_ = platform::standardOutputHandle();
    platform::fileFacts(handle_, facts_);
    return;
  }
  fileName_ = platform::splitPath(out).name;
  if (fileName_.empty() || fileName_ == "." || fileName_ == "..")
    throw ToolError(out, ERR_NO_FILE_NAME, "the output path names no file");
  bool open = false, foreign = false;
  const int descriptor = platform::descriptorNamed(out, open, foreign);
  if (foreign)
    throw ToolError(out, ERR_FILE_OPEN,
                    "names another process's descriptor, which this one "
                    "cannot write as its own");
  if (descriptor < 0) {
    openNamed();
    return;
  }
  if (!open)
    throw ToolError(out, ERR_FILE_OPEN,
                    "names descriptor " + std::to_string(descriptor) +
                        ", which is not open");
  handle_ = descriptor;
  placement_ = Placement::Descriptor;
  if (platform::fileFacts(handle_, facts_) &&
      facts_.kind == platform::PathKind::Regular && facts_.links == 0)
    throw ToolError(out, ERR_FILE_OPEN,
                    "names descriptor " + std::to_string(descriptor) +
                        ", whose file is deleted");
}

void SafeTarget::openNamed() {
  std::string error;
  const platform::Opened opened =
      platform::openForWriting(out_, handle_, error);
  switch (opened) {
  case platform::Opened::Folder:
    throw ToolError(out_, ERR_FILE_OPEN, "the output path names a folder");
  case platform::Opened::DanglingLink:
    // Made where the link points once the image is complete, as the
    // shell's `> OUT` makes it.
    platform::openFolder(platform::splitPath(out_).folder, folder_, error);
    placement_ = Placement::InPlace;
    return;
  case platform::Opened::Refused:
    throw ToolError(out_, ERR_FILE_OPEN,
                    "cannot open the file for writing (" + error + ")");
  case platform::Opened::Missing:
  case platform::Opened::File:
    break;
  }
  ownsHandle_ = handle_ >= 0;
  if (!platform::openFolder(platform::splitPath(out_).folder, folder_, error) &&
      opened == platform::Opened::Missing)
    throw ToolError(out_, ERR_FILE_OPEN,
                    "cannot open its folder (" + error + ")");
  if (opened == platform::Opened::Missing) {
    placement_ = Placement::New;
    return;
  }
  platform::fileFacts(handle_, facts_);
  if (facts_.kind != platform::PathKind::Regular) {
    placement_ = Placement::Direct;
    return;
  }
  // Replaced only where the name in the folder is the file the system
  // opened, and a new file can be the same to its owner.
  platform::FileFacts entry;
  const bool replaceable = facts_.links == 1 && facts_.mine &&
                           folder_.handle >= 0 &&
                           platform::entryFacts(folder_, fileName_, entry) &&
                           entry.kind == platform::PathKind::Regular &&
                           platform::sameFile(entry, facts_);
  placement_ = replaceable ? Placement::Replace : Placement::InPlace;
}

SafeTarget::~SafeTarget() {
  if (ownsHandle_)
    platform::closeHandle(handle_);
  platform::closeFolder(folder_);
}

bool SafeTarget::isFileOf(const std::string &in) const {
  if (facts_.kind != platform::PathKind::Regular)
    return false;
  platform::FileFacts input;
  // IN as the system reaches it, links and descriptors' names included.
  const bool known =
      in == "-" ? platform::fileFacts(platform::standardInputHandle(), input)
                : platform::pathFileFacts(in, input);
  return known && platform::sameFile(input, facts_);
}

std::string SafeTarget::newImage(Workspace &workspace,
                                 const std::string &name) {
  if (streams())
    return workspace.scratch(name);
  // A file written over in place needs room on its file system only for
  // what it grows by, as under cp: its image is made in $TMPDIR (beside it
  // where $TMPDIR takes none).
  if (placement_ == Placement::InPlace) {
    try {
      return workspace.scratch(name);
    } catch (const ToolError &) {
    }
  }
  bool beside = false;
  const std::string served = workspace.image(folder_, name, beside);
  // A new file that cannot be named beside OUT: the image is written over
  // the file in place, or makes a new one, as cp does.
  if (!beside && placement_ == Placement::Replace)
    placement_ = Placement::InPlace;
  return served;
}

std::unique_ptr<ByteOutput> SafeTarget::openStream() const {
  if (placement_ == Placement::Descriptor && !facts_.appends) {
    std::string error;
    if (!platform::emptyFromStart(handle_, error))
      throw ToolError(out_, ERR_FILE_WRITE,
                      "cannot empty the file (" + error + ")");
  }
  const bool cut = isDescriptor() &&
                   facts_.kind == platform::PathKind::Regular &&
                   !facts_.appends;
  const bool standard = placement_ == Placement::StandardOutput;
  return std::unique_ptr<ByteOutput>(new TargetStream(
      standard ? -1 : handle_, handle_, standard ? "-" : out_, cut));
}

void SafeTarget::commit(Workspace &workspace, const std::string &served) const {
  if (streams()) {
    const std::unique_ptr<ByteOutput> to = openStream();
    KernelInput from(served);
    copyStream(from, *to);
    return;
  }
  if (placement_ == Placement::New)
    create(workspace, served);
  else if (placement_ == Placement::Replace)
    replace(workspace, served);
  else
    writeInPlace(workspace, served);
}

// The complete image takes the old file's attributes, a name of its own
// beside it and then its name, in one step each; anything in the way
// (the folder's rules, a mount, a file that changed meanwhile) makes it a
// write in place instead.
void SafeTarget::replace(Workspace &workspace,
                         const std::string &served) const {
  const int32_t image = workspace.handle(served);
  std::string error;
  const platform::Kept kept = platform::keepAttributes(handle_, image, error);
  if (kept == platform::Kept::Failed)
    throw ToolError(out_, ERR_FILE_WRITE,
                    "cannot give the new file the old one's permissions (" +
                        error + ")");
  if (kept == platform::Kept::NotAll) {
    // A new file would lose them, and with them limits on access.
    fprintf(stderr, "%s: a new file cannot carry %s: written over in place\n",
            escapedName(out_).c_str(), error.c_str());
    writeInPlace(workspace, served);
    return;
  }
  platform::testStop("rename");
  bool moved = false;
  {
    HeldSignals held;
    platform::FileFacts entry;
    if (platform::entryFacts(folder_, fileName_, entry) &&
        platform::sameFile(entry, facts_)) {
      const std::string temporary = ".xbm-new-" + platform::randomLetters();
      if (platform::nameUnnamedFile(image, folder_, temporary, error)) {
        moved = platform::renameIn(folder_, temporary, fileName_, error);
        platform::FileFacts made, left;
        // The name of the tool's own goes only while it is still the image.
        if (!moved && platform::fileFacts(image, made) &&
            platform::entryFacts(folder_, temporary, left) &&
            platform::sameFile(made, left))
          platform::removeFileIn(folder_, temporary);
      }
    }
  }
  if (!moved)
    writeInPlace(workspace, served);
}

void SafeTarget::create(Workspace &workspace, const std::string &served) const {
  const int32_t image = workspace.handle(served);
  std::string error;
  platform::testStop("rename");
  if (folder_.handle >= 0) {
    HeldSignals held;
    if (platform::nameUnnamedFile(image, folder_, fileName_, error))
      return;
  }
  // No unnamed file there (it is in the temporary folder): OUT is made, and
  // written, as cp makes it; a failure removes only the file made.
  KernelInput from(served);
  KernelOutput to(folder_, fileName_, KernelOutput::kMustBeNew, out_);
  platform::FileFacts made;
  platform::fileFacts(to.handle(), made);
  try {
    HeldSignals held;
    copyStream(from, to);
  } catch (const ToolError &) {
    platform::FileFacts entry;
    if (platform::entryFacts(folder_, fileName_, entry) &&
        platform::sameFile(entry, made))
      platform::removeFileIn(folder_, fileName_);
    throw;
  }
}

void SafeTarget::waitForLock() const {
  std::string error;
  platform::Lock lock = platform::tryLockFile(handle_, error);
  if (lock == platform::Lock::Busy) {
    fprintf(stderr,
            "%s: waiting for another program's lock on the file, to write "
            "it over in place\n",
            escapedName(out_).c_str());
    lock = platform::lockFile(handle_, error) ? platform::Lock::Taken
                                              : platform::Lock::Failed;
  }
  if (lock == platform::Lock::Failed)
    throw ToolError(out_, ERR_FILE_WRITE,
                    "cannot lock the file to write it in place (" + error +
                        ")");
}

// Every name of the file shows the image once it is written. Another run
// writing the same file waits for the lock; room for the image is made or
// checked before the first old byte is overwritten, and every signal from
// outside waits until the copy is done, so that a full disk or a signal
// leaves the old file whole, or the new one.
void SafeTarget::writeInPlace(Workspace &workspace,
                              const std::string &served) const {
  KernelInput from(served);
  const int64_t bytes = from.bytesLeft();
  std::string error;
  if (handle_ < 0) {
    if (!platform::openForCreating(out_, handle_, error))
      throw ToolError(out_, ERR_FILE_OPEN,
                      "cannot create the file (" + error + ")");
    ownsHandle_ = true;
  }
  waitForLock();
  HeldSignals held;
  if (!platform::reserveSpace(handle_, bytes, error)) {
    std::string ignored;
    platform::setFileLength(handle_, facts_.size, ignored);
    throw ToolError(out_, ERR_FILE_WRITE,
                    "no room to write the image over the file in place (" +
                        error + "); the file is unchanged");
  }
  try {
    if (!platform::setFileLength(handle_, bytes, error))
      throw ToolError(out_, ERR_FILE_WRITE,
                      "cannot set the file's length (" + error + ")");
    StandardOutput to(handle_, out_);
    std::vector<unsigned char> block(64 * 1024);
    bool first = true;
    for (size_t n; (n = from.read(block.data(), block.size())) > 0;) {
      to.write(block.data(), n);
      if (first)
        platform::testStop("inplace");
      first = false;
    }
  } catch (const ToolError &e) {
    keepImage(workspace, served, e.detail());
  }
}

// The file is damaged: the complete image is given a name beside it (or,
// where that folder takes none, in the temporary folder) that fits the
// file system and is no file's yet, and the message says where.
void SafeTarget::keepImage(Workspace &workspace, const std::string &served,
                           const std::string &why) const {
  const int32_t image = workspace.handle(served);
  std::string error;
  // The copy allows no more than the file did.
  platform::keepAttributes(handle_, image, error);
  for (const platform::Folder *folder :
       {&folder_, &workspace.temporaryFolder()}) {
    if (folder->handle < 0)
      continue;
    const size_t longest = platform::longestName(*folder);
    for (int attempt = 1; attempt <= 100; ++attempt) {
      const std::string suffix =
          ".xbm-new" + (attempt == 1 ? std::string() : std::to_string(attempt));
      const std::string name = fitted(fileName_, suffix, longest);
      if (platform::nameUnnamedFile(image, *folder, name, error))
        throw ToolError(out_, ERR_FILE_WRITE,
                        "cannot write the image over the file in place (" +
                            why + "); the complete image is kept in " +
                            escapedName(platform::pathIn(*folder, name)));
      platform::FileFacts taken;
      if (!platform::entryFacts(*folder, name, taken))
        break;
    }
  }
  throw ToolError(out_, ERR_FILE_WRITE,
                  "cannot write the image over the file in place (" + why +
                      "), nor keep the complete image (" + error + ")");
}

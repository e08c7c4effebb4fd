/*
 * Owns the handles of a conversion's unnamed files and registers each with corvaneServeFile under
 * a name in kServedFolder. Both scratch() and image() create a file and pass it to serve(), which
 * records it in files_, where handle() finds it by its served name. ServedAs registers a second
 * name for a handle that the Workspace still owns and will close, so it belongs within that
 * Workspace's lifetime.
 */
#include "host/tool/workspace.h"

#include "filter/result_codes.h"
#include "host/convert/errors.h"
#include "host/kernel/served_files.h"
#include "host/platform/text.h"

namespace {

// A folder no path reaches (a name under a device on POSIX systems, a
// character no Windows file name holds), so that a served name hides no
// real file.
#ifdef _WIN32
const char kServedFolder[] = "<unnamed>\\";
#else
const char kServedFolder[] = "/dev/null/";
#endif

} // namespace

Workspace::Workspace(const std::string &shown)
    : shown_(shown),
      temporaryShown_(platform::temporaryFolderFromEnvironment()
                          ? "$TMPDIR (" + platform::systemTemporaryFolder() +
                                ")"
                          : platform::systemTemporaryFolder()) {}

Workspace::~Workspace() {
  // Each name is withdrawn, by serving it as -1, before its handle is closed. The other way round,
  // the name would for a moment refer to a closed handle, whose number the system may give to
  // another file.
  for (const File &file : files_) {
    corvaneServeFile(file.served.c_str(), -1);
    platform::closeHandle(file.handle);
  }
  platform::closeFolder(temporary_);
}

// Takes over the handle: it is closed here if the kernel refuses the name, and by the destructor
// otherwise.
std::string Workspace::serve(int32_t handle, const std::string &name) {
  const std::string served = kServedFolder + name;
  if (corvaneServeFile(served.c_str(), handle) != 0) {
    platform::closeHandle(handle);
    throw ToolError(shown_, ERR_FAILURE,
                    "the kernel cannot serve another temporary file");
  }
  files_.push_back(File{served, handle});
  return served;
}

std::string Workspace::scratch(const std::string &name) {
  std::string error;
  // The folder is opened for the first scratch file and kept open for later ones.
  if (temporary_.handle < 0 &&
      !platform::openFolder(platform::systemTemporaryFolder(), temporary_,
                            error))
    throw ToolError(shown_, ERR_FILE_OPEN,
                    "cannot make a temporary file in " +
                        escapedName(temporaryShown_) + " (" + error + ")");
  const int32_t handle = platform::makeScratchFile(temporary_, error);
  if (handle < 0)
    throw ToolError(shown_, ERR_FILE_OPEN,
                    "cannot make a temporary file in " +
                        escapedName(temporaryShown_) + " (" + error + ")");
  return serve(handle, name);
}

std::string Workspace::image(const platform::Folder &folder,
                             const std::string &name, bool &beside) {
  // The reason is dropped because failing here is no error: the image then goes to a scratch file,
  // and `beside` tells the caller which happened.
  std::string ignored;
  const int32_t handle =
      folder.handle >= 0 ? platform::makeUnnamedFile(folder, ignored) : -1;
  beside = handle >= 0;
  return beside ? serve(handle, name) : scratch(name);
}

int32_t Workspace::handle(const std::string &served) const {
  for (const File &file : files_)
    if (file.served == served)
      return file.handle;
  return -1;
}

ServedAs::ServedAs(const Workspace &workspace, const std::string &served,
                   const std::string &name)
    : name_(name) {
  if (corvaneServeFile(name.c_str(), workspace.handle(served)) != 0)
    throw ToolError(name, ERR_FAILURE,
                    "the kernel cannot serve another temporary file");
}

ServedAs::~ServedAs() {
  corvaneServeFile(name_.c_str(), -1);
}

// With base "input" and taken "INPUT" the result is "input~".
std::string scratchName(const std::string &base, const std::string &taken) {
  return sameIgnoringCase(base, taken) ? base + "~" : base;
}

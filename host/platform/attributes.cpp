// A replaced file's attributes, given to the file that replaces it: owner
// and group, permission bits, the access control list and the extended
// attributes, each through the files' descriptors.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

#include "host/platform/platform.h"
#include "host/platform/text.h"

namespace platform {

namespace {

// The access control list of a file, as the system keeps it in the
// attribute system.posix_acl_access: a version word, then entries of a
// 16-bit tag, 16-bit permission bits and a 32-bit id.
constexpr char kAclAttribute[] = "system.posix_acl_access";
constexpr uint16_t kAclGroupObject = 0x04;
// The permission bits of the list's group entry (not of its mask), or -1.
int aclGroupBits(const std::vector<char> &acl) {
  constexpr size_t kHeader = 4, kEntry = 8;
  for (size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
    // Little-endian words, whatever the machine's order.
    const unsigned char *entry =
        reinterpret_cast<const unsigned char *>(acl.data()) + at;
    const unsigned tag = entry[0] | entry[1] << 8;
    if (tag == kAclGroupObject)
      return entry[2] & 7;
  }
  return -1;
}

bool attributeNames(int fd, std::vector<char> &names) {
  for (;;) {
    const ssize_t n = flistxattr(fd, nullptr, 0);
    if (n < 0)
      return errno == ENOTSUP;
    names.resize(static_cast<size_t>(n));
    const ssize_t got = flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE)
      return false;
  }
}

bool attributeValue(int fd, const char *name, std::vector<char> &value) {
  for (;;) {
    const ssize_t n = fgetxattr(fd, name, nullptr, 0);
    if (n < 0)
      return false;
    value.resize(static_cast<size_t>(n));
    const ssize_t got = fgetxattr(fd, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE)
      return false;
  }
}

} // namespace

Kept keepAttributes(int32_t from, int32_t fd, std::string &error) {
  struct stat st;
  if (fstat(from, &st) != 0) {
    error = strerror(errno);
    return Kept::Failed;
  }
  Kept kept = Kept::All;
  std::string missed;
  // Owner and group first (a change of owner clears the set-ID bits); a
  // process that may not give the file away may still keep its group.
  if (fchown(fd, st.st_uid, st.st_gid) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // The new file stays the process's own.
  }
  std::vector<char> names, value, acl;
  const bool listed = attributeNames(from, names);
  const bool hasAcl = attributeValue(from, kAclAttribute, acl);
  // With an access control list, the mode's group bits are its mask; the
  // new file's bits take the list's group entry instead until the list is
  // copied, so that it never allows more than the old file did.
  mode_t mode = st.st_mode & 07777;
  const int groupBits = hasAcl ? aclGroupBits(acl) : -1;
  if (groupBits >= 0)
    mode = (mode & ~static_cast<mode_t>(070)) |
           static_cast<mode_t>(groupBits << 3);
  // A list the new file took from its folder's default, which the old file
  // did not have, goes: the new file allows what the old one did.
  if (!hasAcl && fremovexattr(fd, kAclAttribute) != 0 && errno != ENODATA &&
      errno != ENOTSUP) {
    kept = Kept::NotAll;
    missed = "the lack of an access control list (" +
             std::string(strerror(errno)) + ")";
  }
  if (fchmod(fd, mode) != 0) {
    error = strerror(errno);
    return Kept::Failed;
  }
  if (!listed) {
    kept = Kept::NotAll;
    missed += std::string(missed.empty() ? "" : ", ") +
              "its extended attributes (" + strerror(errno) + ")";
  }
  for (size_t at = 0; listed && at < names.size();) {
    const char *attribute = names.data() + at;
    at += strlen(attribute) + 1;
    if (!attributeValue(from, attribute, value) ||
        fsetxattr(fd, attribute, value.data(), value.size(), 0) != 0) {
      const int reason = errno;
      // One the system set on the new file by itself is kept if the same.
      std::vector<char> fresh(value.size() + 1);
      const ssize_t n = fgetxattr(fd, attribute, fresh.data(), fresh.size());
      if (n == static_cast<ssize_t>(value.size()) &&
          memcmp(fresh.data(), value.data(), value.size()) == 0)
        continue;
      kept = Kept::NotAll;
      missed += std::string(missed.empty() ? "" : ", ") + "the attribute " +
                escapedName(attribute) + " (" + strerror(reason) + ")";
    }
  }
  if (kept == Kept::NotAll)
    error = missed;
  return kept;
}

} // namespace platform

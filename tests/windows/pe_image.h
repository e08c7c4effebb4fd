// The export and import tables of a PE file (a Windows DLL or program), read
// from the file itself rather than from a loaded module, so that a DLL can
// be examined without loading it (or beside another of the same name).
#ifndef XBM_TESTS_WINDOWS_PE_IMAGE_H
#define XBM_TESTS_WINDOWS_PE_IMAGE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace pe {

struct Export {
  uint32_t ordinal = 0;
  std::string name; // empty: exported by ordinal only
  bool forwarded = false;
};

struct Import {
  std::string module;
  bool byOrdinal = false;
  uint32_t ordinal = 0; // when byOrdinal
  std::string name;     // otherwise
};

struct Image {
  std::string error; // empty when the file was read
  uint16_t machine = 0;
  std::vector<Export> exports; // every non-empty slot of the address table
  std::vector<Import> imports;
};

Image read(const std::string &path);

// The folder holding the running program, with a trailing separator.
std::string programFolder();

} // namespace pe

#endif

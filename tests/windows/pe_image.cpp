// Reads a PE file's export and import directories. Every offset taken from
// the file is checked against the file's size before it is followed.
#include "tests/windows/pe_image.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

namespace pe {
namespace {

// Holds the whole file in memory and answers bounds-checked reads, either by file offset or by
// relative virtual address. The address forms go through sections_, so they fail for every address
// until read() has filled that table; the headers and the section table itself have to be fetched
// by plain offset first.
class Reader {
public:
  explicit Reader(std::vector<unsigned char> bytes)
      : bytes_(std::move(bytes)) {}

  template <typename T> bool at(uint64_t offset, T &out) const {
    // The offset is compared first so that the subtraction cannot wrap; adding sizeof(T) to a huge
    // offset could wrap and pass.
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
      return false;
    // Copied rather than cast, since an offset from the file need not be aligned for T.
    memcpy(&out, bytes_.data() + offset, sizeof(T));
    return true;
  }

  // Succeeds only if a terminating zero is found before the file ends; on failure out keeps the
  // characters gathered so far.
  bool stringAt(uint64_t offset, std::string &out) const {
    out.clear();
    for (uint64_t i = offset; i < bytes_.size(); ++i) {
      if (bytes_[i] == 0)
        return true;
      out.push_back(static_cast<char>(bytes_[i]));
    }
    return false;
  }

  // File offset of a relative virtual address, through the section table.
  bool offsetOf(uint32_t rva, uint64_t &offset) const {
    for (const IMAGE_SECTION_HEADER &s : sections_) {
      const uint32_t size =
          s.Misc.VirtualSize != 0 ? s.Misc.VirtualSize : s.SizeOfRawData;
      // The second bound excludes the tail of a section that exists only in memory, zero-filled by
      // the loader, with no bytes in the file. With VirtualAddress 0x1000 and PointerToRawData
      // 0x400, rva 0x1010 gives offset 0x410.
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size &&
          rva - s.VirtualAddress < s.SizeOfRawData) {
        offset = uint64_t{s.PointerToRawData} + (rva - s.VirtualAddress);
        return true;
      }
    }
    return false;
  }

  template <typename T> bool atRva(uint32_t rva, T &out) const {
    uint64_t offset = 0;
    return offsetOf(rva, offset) && at(offset, out);
  }

  bool stringAtRva(uint32_t rva, std::string &out) const {
    uint64_t offset = 0;
    return offsetOf(rva, offset) && stringAt(offset, out);
  }

  std::vector<IMAGE_SECTION_HEADER> sections_;

private:
  std::vector<unsigned char> bytes_;
};

bool readFile(const std::string &path, std::vector<unsigned char> &out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr)
    return false;
  unsigned char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) != 0)
    out.insert(out.end(), chunk, chunk + n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart. An empty file
  // therefore succeeds here and is turned down by the header check in read().
  const bool ok = ferror(f) == 0;
  fclose(f);
  return ok;
}

// Returns an empty string on success, including when the image has no export directory, and
// otherwise a message; entries appended before a failure stay in out.
std::string readExports(const Reader &r, const IMAGE_DATA_DIRECTORY &dir,
                        std::vector<Export> &out) {
  if (dir.VirtualAddress == 0)
    return "";
  IMAGE_EXPORT_DIRECTORY ed;
  if (!r.atRva(dir.VirtualAddress, ed))
    return "export directory outside the file";
  for (uint32_t i = 0; i < ed.NumberOfFunctions; ++i) {
    uint32_t rva = 0;
    if (!r.atRva(ed.AddressOfFunctions + 4 * i, rva))
      return "export address table outside the file";
    if (rva == 0)
      continue; // an empty slot
    Export e;
    e.ordinal = ed.Base + i;
    // An address inside the export directory itself refers to a forwarder string, not to code or
    // data of this image.
    e.forwarded =
        rva >= dir.VirtualAddress && rva - dir.VirtualAddress < dir.Size;
    // Names live in two parallel tables, whose index is the slot i without Base added. A slot no
    // name refers to keeps an empty name, which marks an export by ordinal only; with several
    // names the last one wins.
    for (uint32_t k = 0; k < ed.NumberOfNames; ++k) {
      uint16_t index = 0;
      uint32_t nameRva = 0;
      if (!r.atRva(ed.AddressOfNameOrdinals + 2 * k, index) ||
          !r.atRva(ed.AddressOfNames + 4 * k, nameRva))
        return "export name tables outside the file";
      if (index == i && !r.stringAtRva(nameRva, e.name))
        return "export name outside the file";
    }
    out.push_back(e);
  }
  return "";
}

std::string readImports(const Reader &r, const IMAGE_DATA_DIRECTORY &dir,
                        std::vector<Import> &out) {
  if (dir.VirtualAddress == 0)
    return "";
  for (uint32_t d = dir.VirtualAddress;; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR desc;
    if (!r.atRva(d, desc))
      return "import directory outside the file";
    // The descriptor list carries no count: a descriptor without a module name ends it.
    if (desc.Name == 0)
      return "";
    std::string module;
    if (!r.stringAtRva(desc.Name, module))
      return "import module name outside the file";
    // The lookup table, or the address table where there is none.
    const uint32_t table = desc.OriginalFirstThunk != 0
                               ? desc.OriginalFirstThunk
                               : desc.FirstThunk;
    for (uint32_t t = table;; t += 4) {
      uint32_t entry = 0;
      if (!r.atRva(t, entry))
        return "import lookup table outside the file";
      if (entry == 0)
        break;
      Import im;
      im.module = module;
      // The top bit selects the kind of import: 0x80000064 is ordinal 100, while an entry with
      // that bit clear is the address of a hint and name.
      im.byOrdinal = (entry & IMAGE_ORDINAL_FLAG32) != 0;
      if (im.byOrdinal)
        im.ordinal = entry & 0xffff;
      else if (!r.stringAtRva(entry + 2, im.name)) // after the 16-bit hint
        return "import name outside the file";
      out.push_back(im);
    }
  }
}

} // namespace

Image read(const std::string &path) {
  Image image;
  std::vector<unsigned char> bytes;
  if (!readFile(path, bytes)) {
    image.error = "cannot read " + path;
    return image;
  }
  Reader r(std::move(bytes));
  IMAGE_DOS_HEADER dos;
  IMAGE_NT_HEADERS32 nt;
  // The order matters: e_lfanew is used only once the DOS signature has matched, and a negative
  // value becomes a huge offset that at() refuses.
  if (!r.at(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
      !r.at(static_cast<uint64_t>(dos.e_lfanew), nt) ||
      nt.Signature != IMAGE_NT_SIGNATURE ||
      nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    image.error = path + " is not a 32-bit PE file";
    return image;
  }
  image.machine = nt.FileHeader.Machine;
  // The section headers follow the optional header, whose length is taken from the file header
  // because it need not equal the structure's size.
  const uint64_t sectionTable = static_cast<uint64_t>(dos.e_lfanew) +
                                offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                                nt.FileHeader.SizeOfOptionalHeader;
  for (uint16_t i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER s;
    if (!r.at(sectionTable + i * sizeof s, s)) {
      image.error = "section table outside the file";
      return image;
    }
    r.sections_.push_back(s);
  }
  const IMAGE_OPTIONAL_HEADER32 &opt = nt.OptionalHeader;
  // The import entry has the higher index, so this one test covers both directories. An image
  // declaring fewer entries yields empty lists and no error.
  if (opt.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_IMPORT) {
    image.error = readExports(
        r, opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT], image.exports);
    if (image.error.empty())
      image.error = readImports(
          r, opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT], image.imports);
  }
  return image;
}

std::string programFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // GetModuleFileNameA returns 0 on failure and the buffer size when the path is truncated; both
  // give an empty folder. Otherwise the last separator is kept, so callers can append a file name
  // directly.
  std::string folder(path, n < sizeof path ? n : 0);
  const size_t cut = folder.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
}

} // namespace pe

/*
 * Opens a program file, walks its PE headers down to the resource tree and takes from it the
 * version block or the icon pictures. PeResources notes the sections and the tree's address when
 * constructed; its find then goes by type, name and language to one block of bytes, reading
 * through BoundedFile. TVerInfoRes parses the version block while it is constructed and keeps the
 * bytes, so GetPreDefKeyString can search them later without the file. TExeIconRes reads a group
 * directory first, then the pictures it names, and joins them into an .ico stream. Inside,
 * malformed input becomes an empty optional, which the TVerInfoRes constructor turns into
 * exceptions.
 */
#include "foundation/VersionInfo.h"

#include "foundation/Utf16.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>

namespace vm {
namespace {

constexpr uint32_t kRtIcon = 3;
constexpr uint32_t kRtGroupIcon = 14;
constexpr uint32_t kRtVersion = 16;
// A resource is found as type, then name, then language: three levels.
constexpr int kMaxResourceLevels = 3;
// PE headers never carry more sections than this.
constexpr uint16_t kMaxSections = 96;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
// The high bit of an entry's second word says that it leads to another directory; the other 31
// bits are an offset from the start of the resource tree.
constexpr uint32_t kEntryIsDirectory = 0x80000000u;

// Low byte first: the bytes 34 12 give 0x1234. The index is not checked here, so the caller must
// already know that both bytes exist.
uint16_t le16(const std::string &b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t le32(const std::string &b, size_t at) {
  return static_cast<uint32_t>(le16(b, at)) |
         (static_cast<uint32_t>(le16(b, at + 2)) << 16);
}

// Random reads of a file, each refused when it would pass the file's end.
class BoundedFile {
public:
  explicit BoundedFile(const std::string &path)
      : in_(path, std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      const auto end = in_.tellg();
      if (end > 0) size_ = static_cast<uint64_t>(end);
    }
  }
  std::optional<std::string> read(uint64_t offset, uint64_t length) {
    // The length is compared with what is left after the offset, because offset + length could
    // wrap round and pass. The test also comes before the string is made, so an absurd length
    // costs no memory.
    if (!in_ || offset > size_ || length > size_ - offset) return std::nullopt;
    std::string out(static_cast<size_t>(length), '\0');
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    if (length > 0 && !in_.read(out.data(), static_cast<std::streamsize>(length)))
      return std::nullopt;
    return out;
  }

private:
  std::ifstream in_;
  uint64_t size_ = 0;
};

struct Section {
  uint32_t virtualAddress, virtualSize, rawSize, rawPointer;
};

// The resource tree of a PE file.
class PeResources {
public:
  explicit PeResources(const std::string &path) : file_(path) { open(); }

  bool valid() const { return resourceBase_.has_value(); }

  // The data of the first resource of that type (with that name id when
  // given), first language; nothing when absent, malformed or over `limit`.
  // `tooLarge` tells that the resource exists but passes the limit.
  std::optional<std::string> find(uint32_t type, std::optional<uint32_t> nameId,
                                  size_t limit, bool *tooLarge = nullptr) {
    if (!valid()) return std::nullopt;
    std::set<uint32_t> visited;
    uint32_t directory = 0;
    for (int level = 0; level < kMaxResourceLevels; ++level) {
      // A directory that points back to one already walked is refused.
      if (!visited.insert(directory).second) return std::nullopt;
      // Left empty, this takes the first entry: so at the language level, and at the name level
      // when no name id was given.
      std::optional<uint32_t> wanted;
      if (level == 0) wanted = type;
      if (level == 1) wanted = nameId;
      const auto entry = findEntry(directory, wanted);
      if (!entry) return std::nullopt;
      const bool isDirectory = (*entry & kEntryIsDirectory) != 0;
      const uint32_t offset = *entry & ~kEntryIsDirectory;
      // The first two levels must lead to a directory and the last to a data entry; any other
      // shape counts as malformed.
      if (level + 1 < kMaxResourceLevels) {
        if (!isDirectory) return std::nullopt;
        directory = offset;
      } else {
        if (isDirectory) return std::nullopt;
        return readDataEntry(offset, limit, tooLarge);
      }
    }
    return std::nullopt;
  }

private:
  // Sets resourceBase_ as its very last step, so each early return leaves valid() false and find
  // then gives nothing.
  void open() {
    const auto dos = file_.read(0, 64);
    if (!dos || dos->compare(0, 2, "MZ") != 0) return;
    const uint32_t peAt = le32(*dos, 0x3C);
    // These 24 bytes are the 4-byte signature and the 20-byte COFF header, hence the section count
    // at 6 and the optional header's size at 20.
    const auto coff = file_.read(peAt, 24);
    if (!coff || coff->compare(0, 4, std::string("PE\0\0", 4)) != 0) return;
    const uint16_t sectionCount = le16(*coff, 6);
    const uint16_t optionalSize = le16(*coff, 20);
    if (sectionCount == 0 || sectionCount > kMaxSections) return;
    const uint64_t optionalAt = uint64_t{peAt} + 24;
    const auto optional = file_.read(optionalAt, optionalSize);
    if (!optional || optionalSize < 2) return;
    const uint16_t magic = le16(*optional, 0);
    size_t countAt = 0;
    // PE32 and PE32+ differ in the width of some fields, which moves the count of data directories
    // from 92 to 108.
    if (magic == 0x10B) countAt = 92;
    else if (magic == 0x20B) countAt = 108;
    else return;
    // Skips the 4-byte count and two directories of 8 bytes to reach the third, the resources: 92
    // + 4 + 16 = 112 for PE32, 128 for PE32+.
    const size_t resourceDirAt = countAt + 4 + 2 * 8;
    if (optionalSize < resourceDirAt + 8) return;
    if (le32(*optional, countAt) < 3) return;
    const uint32_t resourceRva = le32(*optional, resourceDirAt);
    if (resourceRva == 0) return;
    // The section table starts right after the optional header, at 40 bytes a section; the limit
    // on sections keeps this read to 3840 bytes at most.
    const auto table = file_.read(optionalAt + optionalSize, uint64_t{sectionCount} * 40);
    if (!table) return;
    for (uint16_t i = 0; i < sectionCount; ++i) {
      const size_t at = size_t{i} * 40;
      sections_.push_back({le32(*table, at + 12), le32(*table, at + 8),
                           le32(*table, at + 16), le32(*table, at + 20)});
    }
    if (!toFileOffset(resourceRva, 16)) return;
    resourceBase_ = resourceRva;
  }

  // The file offset of `length` bytes at an address, all inside one
  // section's raw data.
  std::optional<uint64_t> toFileOffset(uint64_t rva, uint64_t length) const {
    // With a section at address 0x3000 whose 0x400 raw bytes start at 0x1200 in the file, address
    // 0x3010 becomes 0x1210. Testing inside against rawSize first keeps the subtraction after it
    // from wrapping.
    for (const auto &s : sections_) {
      if (rva < s.virtualAddress) continue;
      const uint64_t inside = rva - s.virtualAddress;
      if (inside > s.rawSize || length > s.rawSize - inside) continue;
      return uint64_t{s.rawPointer} + inside;
    }
    return std::nullopt;
  }

  // Takes offsets counted from the start of the resource tree, as directories and entries use
  // them. resourceBase_ must be set, which find checks before it starts.
  std::optional<std::string> readResource(uint64_t offset, uint64_t length) {
    const auto at = toFileOffset(*resourceBase_ + offset, length);
    if (!at) return std::nullopt;
    return file_.read(*at, length);
  }

  // The entry word of a directory: the one with that id, else the first.
  std::optional<uint32_t> findEntry(uint32_t directory, std::optional<uint32_t> id) {
    const auto head = readResource(directory, 16);
    if (!head) return std::nullopt;
    // Entries with names come first and those with ids after them; the header counts the two kinds
    // separately.
    const uint32_t count = uint32_t{le16(*head, 12)} + le16(*head, 14);
    if (count == 0) return std::nullopt;
    const auto entries = readResource(uint64_t{directory} + 16, uint64_t{count} * 8);
    if (!entries) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t name = le32(*entries, size_t{i} * 8);
      // The first word of a named entry has its high bit set, so it cannot equal the small ids
      // asked for here. Without an id, a named entry can be the one taken.
      if (!id || name == *id) return le32(*entries, size_t{i} * 8 + 4);
    }
    return std::nullopt;
  }

  // The entry holds an address in the loaded image, not an offset in the resource tree, so it goes
  // straight to toFileOffset. The size is held against the limit before the data is read.
  std::optional<std::string> readDataEntry(uint32_t offset, size_t limit, bool *tooLarge) {
    const auto entry = readResource(offset, 16);
    if (!entry) return std::nullopt;
    const uint32_t rva = le32(*entry, 0);
    const uint32_t size = le32(*entry, 4);
    if (size > limit && tooLarge) *tooLarge = true;
    if (size == 0 || size > limit) return std::nullopt;
    const auto at = toFileOffset(rva, size);
    if (!at) return std::nullopt;
    return file_.read(*at, size);
  }

  BoundedFile file_;
  std::vector<Section> sections_;
  std::optional<uint32_t> resourceBase_;
};

// One node of a version block: length, value length, type, key, value,
// children, each start aligned to four bytes from the block's start.
struct VersionNode {
  std::u16string key;
  size_t valueAt = 0, valueBytes = 0;
  size_t childrenAt = 0, end = 0;
};

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays 40.
size_t align4(size_t at) { return (at + 3) & ~size_t{3}; }

std::optional<VersionNode> parseNode(const std::string &block, size_t at, size_t limit) {
  if (at + 6 > limit) return std::nullopt;
  const size_t length = le16(block, at);
  // A length below the 6-byte header is refused, which also guarantees that a walk over siblings
  // moves forward. The test above keeps limit - at from wrapping.
  if (length < 6 || length > limit - at) return std::nullopt;
  VersionNode node;
  node.end = at + length;
  const size_t valueLength = le16(block, at + 2);
  const uint16_t type = le16(block, at + 4);
  size_t p = at + 6;
  // The key is UTF-16 and must reach its closing zero inside the node; otherwise the node is
  // refused.
  for (;;) {
    if (p + 2 > node.end) return std::nullopt;
    const char16_t c = le16(block, p);
    p += 2;
    if (c == 0) break;
    node.key.push_back(c);
  }
  // The root key VS_VERSION_INFO takes 32 bytes with its zero, so it ends at 6 + 32 = 38 and the
  // value starts at 40. Clamping to the node's end keeps the later subtractions from wrapping when
  // a node has no value.
  node.valueAt = std::min(align4(p), node.end);
  // Text values (type 1) give their length in characters, others in bytes: "1.0" with its zero is
  // 4, thus 8 bytes.
  const size_t valueBytes = type == 1 ? valueLength * 2 : valueLength;
  node.valueBytes = std::min(valueBytes, node.end - node.valueAt);
  node.childrenAt = std::min(align4(node.valueAt + node.valueBytes), node.end);
  return node;
}

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

bool sameKey(const std::u16string &a, const std::u16string &b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// The node at a path of keys below the root, found case-insensitively.
std::optional<VersionNode> query(const std::string &block,
                                 const std::vector<std::u16string> &path) {
  // The root's own key is not compared, and an empty path gives the root. The first child that
  // matches is followed, with no return to later siblings if the next key is missing below it.
  auto node = parseNode(block, 0, block.size());
  for (const auto &key : path) {
    if (!node) return std::nullopt;
    std::optional<VersionNode> found;
    size_t at = node->childrenAt;
    while (at < node->end) {
      const auto child = parseNode(block, at, node->end);
      // A malformed child hides where the next one starts, so the search of this level ends there.
      if (!child) break;
      if (sameKey(child->key, key)) {
        found = child;
        break;
      }
      at = align4(child->end);
    }
    node = found;
  }
  return node;
}

std::u16string u16(const std::string &ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

const char *TVerInfoRes::getKindName(int kind) {
  // The order must match enum Kind, whose values index this table.
  static const char *const names[kKindCount] = {
      "CompanyName",     "FileDescription",  "FileVersion", "InternalName",
      "LegalCopyright",  "LegalTrademarks",  "OriginalFilename",
      "ProductName",     "ProductVersion",   "Comments"};
  return kind >= 0 && kind < kKindCount ? names[kind] : "";
}

TVerInfoRes::TVerInfoRes(const std::string &fileName) : FFileName(fileName) {
  PeResources resources(fileName);
  bool tooLarge = false;
  // tooLarge separates a block that exists but passes the limit from one that is absent, as the
  // two raise different exceptions.
  const auto block = resources.find(kRtVersion, std::nullopt, kMaxVersionBlockBytes, &tooLarge);
  if (tooLarge) throw EVerInfoError("Cannot obtain version info.");
  if (!block) throw ENoVerInfoError("No Version Info Available.");
  RezBuffer = *block;
  const auto root = parseNode(RezBuffer, 0, RezBuffer.size());
  if (!root || !sameKey(root->key, u"VS_VERSION_INFO"))
    throw EVerInfoError("Cannot obtain version info.");

  const auto translation = query(RezBuffer, {u"VarFileInfo", u"Translation"});
  // The value is a list of language and code page pairs, two bytes each; the first pair is used.
  // This test runs before the fixed information is looked at, so a file lacking both reports the
  // language.
  if (!translation || translation->valueBytes < 4)
    throw EVerInfoError("No language info.");
  FLanguage = le16(RezBuffer, translation->valueAt);
  FCodePage = le16(RezBuffer, translation->valueAt + 2);

  // The size test must come first: it makes the signature here and the words at 24 and 28 below
  // readable.
  if (root->valueBytes < kFixedFileInfoBytes ||
      le32(RezBuffer, root->valueAt) != kFixedInfoSignature)
    throw ENoFixeVerInfo("No fixed file info");
  FixedFileInfoBuf = RezBuffer.substr(root->valueAt, root->valueBytes);
  // The word at 24 is a mask of the flags that are valid. With mask 0x3F and flags 0x3 the result
  // is "Pre-release" and "Debug", in the order of the table below.
  const uint32_t flags = le32(FixedFileInfoBuf, 28) & le32(FixedFileInfoBuf, 24);
  const std::pair<uint32_t, const char *> flagNames[] = {
      {0x2, "Pre-release"}, {0x8, "Private build"},
      {0x20, "Special build"}, {0x1, "Debug"}};
  for (const auto &[bit, name] : flagNames)
    if (flags & bit) FFileFlags.emplace_back(name);
}

std::string TVerInfoRes::GetPreDefKeyString(int kind) const {
  if (kind < 0 || kind >= kKindCount) return {};
  char table[16];
  // Builds the name of the string table: language 0x0409 and code page 0x04B0 give "040904b0". The
  // file may write it in capitals, since query ignores case.
  std::snprintf(table, sizeof table, "%.4x%.4x", unsigned{FLanguage}, unsigned{FCodePage});
  const auto node = query(RezBuffer, {u"StringFileInfo", u16(table), u16(getKindName(kind))});
  if (!node) return {};
  std::u16string text;
  // Stops at the first zero or at the value's end, whichever comes first; an odd last byte is
  // ignored.
  for (size_t i = 0; i + 1 < node->valueBytes; i += 2) {
    const char16_t c = le16(RezBuffer, node->valueAt + i);
    if (c == 0) break;
    text.push_back(c);
  }
  return MyUtf16::ToUtf8(text);
}

std::string TExeIconRes::getIconStream(const std::string &fileName) {
  constexpr size_t kGroupEntryBytes = 14;
  constexpr size_t kIcoEntryBytes = 16;
  PeResources resources(fileName);
  const auto group = resources.find(kRtGroupIcon, std::nullopt, kMaxIconStreamBytes);
  if (!group || group->size() < 6) return {};
  // The stated count is cut to the entries that are really there: 6 + 2 * 14 = 34 bytes hold two,
  // whatever the header says.
  const size_t count = std::min<size_t>(le16(*group, 4), (group->size() - 6) / kGroupEntryBytes);
  std::vector<size_t> chosen;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 6 + i * kGroupEntryBytes;
    if (static_cast<unsigned char>((*group)[at]) == 32 &&
        static_cast<unsigned char>((*group)[at + 1]) == 32) {
      chosen.push_back(at);
      break;
    }
  }
  // Without a 32 x 32 entry the whole group is taken.
  if (chosen.empty())
    for (size_t i = 0; i < count; ++i) chosen.push_back(6 + i * kGroupEntryBytes);

  std::vector<std::pair<std::string, std::string>> pictures; // entry head, data
  size_t total = 6;
  for (const size_t at : chosen) {
    const auto data = resources.find(kRtIcon, le16(*group, at + 12), kMaxIconStreamBytes);
    // A picture whose data is missing is left out, so the counts and offsets below come from
    // pictures, not from the group.
    if (!data) continue;
    total += kIcoEntryBytes + data->size();
    if (total > kMaxIconStreamBytes) return {};
    // The first 8 bytes of an entry are the same in both formats. After them the group has a
    // 4-byte size and a 2-byte id, the .ico file a 4-byte size and a 4-byte offset, which are
    // written anew below.
    pictures.emplace_back(group->substr(at, 8), *data);
  }
  if (pictures.empty()) return {};

  // Keeps the low 16 bits, low byte first; a 32-bit value is written by two calls, the low half
  // first.
  auto put16 = [](std::string &out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  std::string ico;
  put16(ico, 0);
  put16(ico, 1);
  put16(ico, static_cast<uint32_t>(pictures.size()));
  // Picture data starts after the header and all entries: with two pictures at 6 + 32 = 38, and if
  // the first has 1000 bytes the second starts at 1038.
  uint32_t offset = static_cast<uint32_t>(6 + kIcoEntryBytes * pictures.size());
  for (const auto &[head, data] : pictures) {
    ico += head;
    const auto size = static_cast<uint32_t>(data.size());
    put16(ico, size);
    put16(ico, size >> 16);
    put16(ico, offset);
    put16(ico, offset >> 16);
    offset += size;
  }
  // The data must follow in the same order as the entries, or their offsets would point to the
  // wrong pictures.
  for (const auto &picture : pictures) ico += picture.second;
  return ico;
}

} // namespace vm

/*
 * Builds byte strings in the layouts of the PE and version resource formats, numbers low byte
 * first. The put helpers append, the set helpers overwrite bytes that must exist already.
 * versionBlock nests versionNode results from the inside out, as a node's length is known only
 * once its children are in it. Its result and that of iconGroup are plain resource data, which a
 * caller places in a ResourceTree for buildPe. buildPe works out all offsets first and then writes
 * in the same order, and the image it returns also tells where key fields lie, so that a test can
 * alter them.
 */
#pragma once
// Program files built in memory for tests: a PE32 or PE32+ image with one
// resource section, version blocks and icon groups to put in it.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vm::test {

inline void put16(std::string &b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void set32(std::string &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void set16(std::string &b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void pad4(std::string &b) {
  while (b.size() % 4) b.push_back('\0');
}
inline std::string wide(const std::string &ascii) {
  std::string out;
  // The cast keeps a byte above 0x7F from being sign-extended, which would put 0xFF in the high
  // byte.
  for (const char c : ascii) put16(out, static_cast<unsigned char>(c));
  return out;
}

// One node of a version block; `text` nodes count their value in characters.
inline std::string versionNode(const std::string &key, const std::string &value, bool text,
                        const std::vector<std::string> &children) {
  // Room for length, value length and type, filled in at the end. For key "A" and text "B",
  // header, key and terminator take 10 bytes, padding makes 12, and the value with its own
  // terminator makes 16: length 16, value length 2, type 1.
  std::string b(6, '\0');
  b += wide(key);
  put16(b, 0);
  pad4(b);
  b += value;
  for (const auto &child : children) {
    // Padding comes before a child and is not added after the last one. Each child starts on a
    // multiple of 4, so the padding it worked out from its own start still holds inside the
    // parent.
    pad4(b);
    b += child;
  }
  set16(b, 0, static_cast<uint32_t>(b.size()));
  set16(b, 2, static_cast<uint32_t>(text ? value.size() / 2 : value.size()));
  set16(b, 4, text ? 1 : 0);
  return b;
}

inline std::string stringNode(const std::string &key, const std::string &text) {
  std::string value = wide(text);
  put16(value, 0);
  return versionNode(key, value, true, {});
}

struct Translation {
  uint16_t language, codePage;
  std::map<std::string, std::string> strings;
};

inline std::string versionBlock(const std::vector<Translation> &translations, uint32_t flags,
                         uint32_t fixedBytes = 52) {
  std::string fixed;
  put32(fixed, 0xFEEF04BD);
  put32(fixed, 0x10000);
  for (int i = 0; i < 4; ++i) put32(fixed, 0x10002 + i);
  put32(fixed, 0x3F); // flags mask
  put32(fixed, flags);
  while (fixed.size() < 52) put32(fixed, 0);
  // Another fixedBytes than 52 cuts the block short or lengthens it with zeros, and the node's
  // value length follows.
  fixed.resize(fixedBytes);
  std::vector<std::string> tables;
  std::string pairs;
  for (const auto &t : translations) {
    std::vector<std::string> strings;
    for (const auto &[k, v] : t.strings) strings.push_back(stringNode(k, v));
    char name[16];
    // Language 0x409 with code page 1200 gives the table name "040904b0".
    std::snprintf(name, sizeof name, "%04x%04x", unsigned{t.language}, unsigned{t.codePage});
    tables.push_back(versionNode(name, "", true, strings));
    put16(pairs, t.language);
    put16(pairs, t.codePage);
  }
  const std::string stringInfo = versionNode("StringFileInfo", "", true, tables);
  const std::string varInfo =
      versionNode("VarFileInfo", "", true, {versionNode("Translation", pairs, false, {})});
  return versionNode("VS_VERSION_INFO", fixed, false, {stringInfo, varInfo});
}

inline constexpr uint32_t kSectionRva = 0x1000;
inline constexpr uint32_t kSectionFileAt = 0x200;

// A program file with one resource section: type -> name -> language(0x409).
struct PeImage {
  std::string bytes;
  size_t rsrcAt = kSectionFileAt; // file offset of the resource section
  size_t resourceDirField = 0;    // file offset of the resource directory's address
  // Like the offsets in dataEntryAt, these count from the section's start; add rsrcAt for a place
  // in the file.
  std::map<uint32_t, size_t> typeDirAt; // section offsets of each type's name directory
  std::map<std::pair<uint32_t, uint32_t>, size_t> dataEntryAt;
};

using ResourceTree = std::map<uint32_t, std::map<uint32_t, std::string>>;

inline PeImage buildPe(const ResourceTree &tree, bool plus = false) {
  PeImage image;
  // Directories first, then data entries, then data.
  std::string rsrc;
  // A directory takes 16 bytes and 8 for each entry. With one type and one name the root ends at
  // 24, the name directory at 48, the language directory at 72 and the data entry at 88, where the
  // data begins.
  size_t at = 16 + 8 * tree.size();
  std::map<uint32_t, size_t> nameDirAt;
  std::map<std::pair<uint32_t, uint32_t>, size_t> langDirAt;
  for (const auto &[type, names] : tree) {
    nameDirAt[type] = at;
    at += 16 + 8 * names.size();
  }
  for (const auto &[type, names] : tree)
    for (const auto &[name, data] : names) {
      langDirAt[{type, name}] = at;
      at += 24;
    }
  std::map<std::pair<uint32_t, uint32_t>, size_t> entryAt;
  for (const auto &[type, names] : tree)
    for (const auto &[name, data] : names) {
      entryAt[{type, name}] = at;
      at += 16;
    }
  auto directory = [](std::string &b, size_t count) {
    b += std::string(12, '\0');
    put16(b, 0);
    put16(b, static_cast<uint32_t>(count));
  };
  directory(rsrc, tree.size());
  for (const auto &[type, names] : tree) {
    put32(rsrc, type);
    // The high bit marks an offset to a further directory; the language entries below leave it
    // clear because they lead to a data entry.
    put32(rsrc, 0x80000000u | static_cast<uint32_t>(nameDirAt[type]));
  }
  for (const auto &[type, names] : tree) {
    directory(rsrc, names.size());
    for (const auto &[name, data] : names) {
      put32(rsrc, name);
      put32(rsrc, 0x80000000u | static_cast<uint32_t>(langDirAt[{type, name}]));
    }
  }
  for (const auto &[type, names] : tree)
    for (const auto &[name, data] : names) {
      directory(rsrc, 1);
      put32(rsrc, 0x409);
      put32(rsrc, static_cast<uint32_t>(entryAt[{type, name}]));
    }
  std::string payload;
  size_t dataAt = at;
  for (const auto &[type, names] : tree)
    for (const auto &[name, data] : names) {
      // Data is addressed from the image base, unlike the section offsets in the directories:
      // offset 88 becomes 0x1058. The size written next leaves out the padding.
      put32(rsrc, static_cast<uint32_t>(kSectionRva + dataAt + payload.size()));
      put32(rsrc, static_cast<uint32_t>(data.size()));
      put32(rsrc, 0);
      put32(rsrc, 0);
      payload += data;
      pad4(payload);
    }
  rsrc += payload;

  std::string &b = image.bytes;
  b = std::string(64, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  set32(b, 0x3C, 0x40);
  b += std::string("PE\0\0", 4);
  const uint32_t optionalSize = plus ? 240 : 224;
  put16(b, plus ? 0x8664 : 0x14C);
  put16(b, 1);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put16(b, optionalSize);
  put16(b, 0x102);
  const size_t optionalAt = b.size();
  b += std::string(optionalSize, '\0');
  set16(b, optionalAt, plus ? 0x20B : 0x10B);
  // The directory count is the last field before the table of 8-byte directory entries, and
  // resources are the third entry, so two are skipped. In a PE32 image the optional header starts
  // at 88, the count is at 180 and the resource field at 200.
  const size_t countAt = optionalAt + (plus ? 108 : 92);
  set32(b, countAt, 16);
  image.resourceDirField = countAt + 4 + 16;
  set32(b, image.resourceDirField, kSectionRva);
  set32(b, image.resourceDirField + 4, static_cast<uint32_t>(rsrc.size()));
  std::string section(".rsrc\0\0\0", 8);
  put32(section, static_cast<uint32_t>(rsrc.size()));
  put32(section, kSectionRva);
  put32(section, static_cast<uint32_t>(rsrc.size()));
  put32(section, kSectionFileAt);
  section += std::string(16, '\0');
  b += section;
  // The headers end at 352 bytes, or 368 for PE32+, so this only pads, and the section lands at
  // the file offset its header names.
  b.resize(kSectionFileAt, '\0');
  b += rsrc;
  image.typeDirAt = nameDirAt;
  image.dataEntryAt = entryAt;
  return image;
}

inline std::string iconGroup(const std::vector<std::pair<int, uint16_t>> &sizesAndIds,
                      const std::vector<size_t> &byteCounts) {
  std::string g;
  put16(g, 0);
  put16(g, 1);
  put16(g, static_cast<uint32_t>(sizesAndIds.size()));
  for (size_t i = 0; i < sizesAndIds.size(); ++i) {
    // Width and height are the same single byte; 256 becomes 0, which the format reads as 256.
    // byteCounts needs an entry for each icon.
    g.push_back(static_cast<char>(sizesAndIds[i].first));
    g.push_back(static_cast<char>(sizesAndIds[i].first));
    g.push_back(0);
    g.push_back(0);
    put16(g, 1);
    put16(g, 32);
    put32(g, static_cast<uint32_t>(byteCounts[i]));
    put16(g, sizesAndIds[i].second);
  }
  return g;
}

} // namespace vm::test

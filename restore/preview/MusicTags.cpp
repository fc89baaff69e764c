#include "restore/preview/MusicTags.h"

#include "foundation/Utf16.h"
#include "restore/preview/PreviewText.h"

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace vm {

namespace {

std::string Utf8(const TagLib::String &s) { return s.to8Bit(true); }

constexpr std::array<unsigned char, 16> kAsfHeaderGuid = {
    0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::array<unsigned char, 16> kContentDescriptionGuid = {
    0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::array<unsigned char, 16> kExtendedContentDescriptionGuid = {
    0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// The header object: its identifier, size, object count and two reserved
// bytes; every object then starts with its identifier and size.
constexpr size_t kAsfHeaderFixedBytes = 30;
constexpr size_t kAsfObjectFixedBytes = 24;

struct TAsfTags {
  std::string Title, Author, Copyright, Description;
  // The extended content description: a text as it is, a number in
  // decimal; other kinds of values are left out.
  std::map<std::string, std::string> Attributes;
};

// Little-endian fields of a byte block; a read past the end fails and
// leaves the reader failed.
class TAsfBytes {
public:
  explicit TAsfBytes(std::string_view bytes) : Bytes(bytes) {}
  bool Ok() const { return Good; }
  size_t Left() const { return Good ? Bytes.size() - At : 0; }
  uint64_t Number(size_t width) {
    if (Left() < width) return Fail();
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
      value |= uint64_t{static_cast<unsigned char>(Bytes[At + i])} << (8 * i);
    At += width;
    return value;
  }
  std::string_view Block(uint64_t size) {
    if (Left() < size) return Fail(), std::string_view();
    const std::string_view block = Bytes.substr(At, size);
    At += size;
    return block;
  }
  bool Is(const std::array<unsigned char, 16> &guid, std::string_view block) const {
    return block.size() == guid.size() && std::equal(guid.begin(), guid.end(), block.begin(),
                                                     [](unsigned char g, char b) {
                                                       return g == static_cast<unsigned char>(b);
                                                     });
  }

private:
  uint64_t Fail() {
    Good = false;
    return 0;
  }
  std::string_view Bytes;
  size_t At = 0;
  bool Good = true;
};

// UTF-16LE without its trailing zero units, as UTF-8.
std::string AsfText(std::string_view bytes) {
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  return MyUtf16::ToUtf8(units);
}

void ReadContentDescription(std::string_view payload, TAsfTags &tags) {
  TAsfBytes in(payload);
  uint64_t lengths[5];
  for (uint64_t &length : lengths) length = in.Number(2);
  std::string *fields[4] = {&tags.Title, &tags.Author, &tags.Copyright, &tags.Description};
  for (size_t i = 0; i < 4 && in.Ok(); ++i) {
    const std::string_view text = in.Block(lengths[i]);
    if (in.Ok()) *fields[i] = AsfText(text);
  }
}

void ReadExtendedContentDescription(std::string_view payload, TAsfTags &tags) {
  TAsfBytes in(payload);
  // Every attribute takes at least its three sizes and type, so the count
  // never goes past what the object holds.
  for (uint64_t count = in.Number(2); count > 0 && in.Ok(); --count) {
    const std::string name = AsfText(in.Block(in.Number(2)));
    const uint64_t type = in.Number(2);
    const std::string_view value = in.Block(in.Number(2));
    if (!in.Ok()) return;
    TAsfBytes number(value);
    std::string text;
    switch (type) {
    case 0: // a text
      text = AsfText(value);
      break;
    case 3: // DWORD
      text = std::to_string(number.Number(4));
      break;
    case 4: // QWORD
      text = std::to_string(number.Number(8));
      break;
    case 5: // WORD
      text = std::to_string(number.Number(2));
      break;
    default:
      continue;
    }
    if (number.Ok()) tags.Attributes.emplace(name, std::move(text));
  }
}

// The tags of an ASF file's header; nothing when the header is cut off,
// larger than its bound or an object in it runs past its end.
std::optional<TAsfTags> ReadAsfTags(const std::string &fileName) {
  std::ifstream file(fileName, std::ios::binary);
  std::string fixed(kAsfHeaderFixedBytes, '\0');
  if (!file.read(fixed.data(), static_cast<std::streamsize>(fixed.size()))) return std::nullopt;
  TAsfBytes head(fixed);
  if (!head.Is(kAsfHeaderGuid, head.Block(16))) return std::nullopt;
  const uint64_t headerBytes = head.Number(8);
  uint64_t objects = head.Number(4);
  if (headerBytes < kAsfHeaderFixedBytes || headerBytes > TWma_Tag::kMaxHeaderBytes)
    return std::nullopt;
  std::error_code error;
  const uintmax_t fileBytes = std::filesystem::file_size(fileName, error);
  if (error || headerBytes > fileBytes) return std::nullopt;
  std::string header(headerBytes - kAsfHeaderFixedBytes, '\0');
  if (!file.read(header.data(), static_cast<std::streamsize>(header.size()))) return std::nullopt;
  TAsfTags tags;
  TAsfBytes in(header);
  for (; objects > 0 && in.Left() > 0; --objects) {
    const std::string_view guid = in.Block(16);
    const uint64_t size = in.Number(8);
    if (!in.Ok() || size < kAsfObjectFixedBytes) return std::nullopt;
    const std::string_view payload = in.Block(size - kAsfObjectFixedBytes);
    if (!in.Ok()) return std::nullopt;
    if (in.Is(kContentDescriptionGuid, guid)) ReadContentDescription(payload, tags);
    if (in.Is(kExtendedContentDescriptionGuid, guid)) ReadExtendedContentDescription(payload, tags);
  }
  return tags;
}

} // namespace

bool TMP3Info::GetMp3Info() {
  Ftitle.clear(), FArtist.clear(), FAlbum.clear(), FYear.clear(), FComment.clear(), FGenre.clear();
  FhasTag = false;
  TagLib::MPEG::File file(fFileName.c_str(), false);
  if (!file.isOpen()) return false;
  if (!file.hasID3v1Tag()) return true;
  const TagLib::ID3v1::Tag *tag = file.ID3v1Tag(false);
  if (tag == nullptr) return true;
  Ftitle = Utf8(tag->title());
  FArtist = Utf8(tag->artist());
  FAlbum = Utf8(tag->album());
  if (tag->year() != 0) FYear = std::to_string(tag->year());
  FComment = Utf8(tag->comment());
  FGenre = Utf8(tag->genre());
  FhasTag = true;
  return true;
}

bool TWma_Tag::ReadFromFile(const std::string &fileName) {
  *this = TWma_Tag();
  if (!MyPreviewMusic::IsAsfContent(fileName)) return false;
  const std::optional<TAsfTags> tags = ReadAsfTags(fileName);
  if (!tags) return false;
  FTitle = tags->Title;
  FArtist = tags->Author;
  FCopyright = tags->Copyright;
  FDescription = tags->Description;
  auto attribute = [&](const char *name) {
    const auto it = tags->Attributes.find(name);
    return it == tags->Attributes.end() ? std::string() : it->second;
  };
  FAlbumTitle = attribute("WM/AlbumTitle");
  FYear = attribute("WM/Year");
  FGenre = attribute("WM/Genre");
  FTrackNumber = attribute("WM/TrackNumber");
  FTrack = attribute("WM/Track");
  FUserWebURL = attribute("WM/UserWebURL");
  FURL = attribute("WM/URL");
  FLyrics = attribute("WM/Lyrics");
  FEncodedBy = attribute("WM/EncodedBy");
  FVersion = attribute("WMFSDKVersion");
  return true;
}

bool MyPreviewMusic::IsAsfContent(const std::string &fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::array<char, 16> head{};
  if (!in.read(head.data(), head.size())) return false;
  for (size_t i = 0; i < head.size(); ++i) {
    if (static_cast<unsigned char>(head[i]) != kAsfHeaderGuid[i]) return false;
  }
  return true;
}

std::string MyPreviewMusic::getMusicText(const std::string &fileName) {
  std::array<std::string, 4> fields;
  if (IsAsfContent(fileName)) {
    TWma_Tag wma;
    if (wma.ReadFromFile(fileName)) {
      fields = {wma.FTitle, wma.FArtist, wma.FAlbumTitle, wma.FYear};
    }
  } else {
    TMP3Info mp3(fileName);
    if (mp3.GetMp3Info()) fields = {mp3.Ftitle, mp3.FArtist, mp3.FAlbum, mp3.FYear};
  }
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += kPreviewFieldSplit;
    text += fields[i].empty() ? std::string(kMusicEmpty) : PreviewOneLineField(fields[i]);
  }
  return text;
}

} // namespace vm

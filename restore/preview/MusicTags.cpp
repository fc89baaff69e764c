#include "restore/preview/MusicTags.h"

#include "restore/preview/PreviewText.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <array>
#include <fstream>
#include <utility>

namespace vm {

namespace {

std::string Utf8(const TagLib::String &s) { return s.to8Bit(true); }

// The text of the first value of a named ASF attribute: a string as it is,
// a number in decimal; empty when absent or of another type.
std::string AsfAttributeText(const TagLib::ASF::Tag &tag, const char *name) {
  const auto &map = tag.attributeListMap();
  auto it = map.find(name);
  if (it == map.end() || it->second.isEmpty()) return {};
  const TagLib::ASF::Attribute &value = it->second.front();
  switch (value.type()) {
  case TagLib::ASF::Attribute::UnicodeType:
    return Utf8(value.toString());
  case TagLib::ASF::Attribute::DWordType:
    return std::to_string(value.toUInt());
  case TagLib::ASF::Attribute::WordType:
    return std::to_string(value.toUShort());
  case TagLib::ASF::Attribute::QWordType:
    return std::to_string(value.toULongLong());
  default:
    return {};
  }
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
  TagLib::ASF::File file(fileName.c_str(), false);
  if (!file.isValid() || file.tag() == nullptr) return false;
  const TagLib::ASF::Tag &tag = *file.tag();
  FTitle = Utf8(tag.title());
  FArtist = Utf8(tag.artist());
  FCopyright = Utf8(tag.copyright());
  FDescription = Utf8(tag.comment());
  FAlbumTitle = AsfAttributeText(tag, "WM/AlbumTitle");
  FYear = AsfAttributeText(tag, "WM/Year");
  FGenre = AsfAttributeText(tag, "WM/Genre");
  FTrackNumber = AsfAttributeText(tag, "WM/TrackNumber");
  FTrack = AsfAttributeText(tag, "WM/Track");
  FUserWebURL = AsfAttributeText(tag, "WM/UserWebURL");
  FURL = AsfAttributeText(tag, "WM/URL");
  FLyrics = AsfAttributeText(tag, "WM/Lyrics");
  FEncodedBy = AsfAttributeText(tag, "WM/EncodedBy");
  FVersion = AsfAttributeText(tag, "WMFSDKVersion");
  return true;
}

bool MyPreviewMusic::IsAsfContent(const std::string &fileName) {
  static constexpr std::array<unsigned char, 16> kAsfHeaderGuid = {
      0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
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

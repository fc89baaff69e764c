#include "restore/preview/MusicTags.h"

#include "restore/preview/PreviewText.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>

#include <array>
#include <fstream>
#include <string_view>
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

// The ID3 version 1 tag of one stream; false when it cannot be read.
bool ReadId3v1(TagLib::IOStream *stream, TMP3Info &info) {
  TagLib::MPEG::File file(stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isOpen()) return false;
  if (!file.hasID3v1Tag()) return true;
  const TagLib::ID3v1::Tag *tag = file.ID3v1Tag(false);
  if (tag == nullptr) return true;
  info.Ftitle = Utf8(tag->title());
  info.FArtist = Utf8(tag->artist());
  info.FAlbum = Utf8(tag->album());
  if (tag->year() != 0) info.FYear = std::to_string(tag->year());
  info.FComment = Utf8(tag->comment());
  info.FGenre = Utf8(tag->genre());
  info.FhasTag = true;
  return true;
}

// The tags of one ASF stream; false when it is no readable ASF stream.
bool ReadAsf(TagLib::IOStream *stream, TWma_Tag &wma) {
  TagLib::ASF::File file(stream, false);
  if (!file.isValid() || file.tag() == nullptr) return false;
  const TagLib::ASF::Tag &tag = *file.tag();
  wma.FTitle = Utf8(tag.title());
  wma.FArtist = Utf8(tag.artist());
  wma.FCopyright = Utf8(tag.copyright());
  wma.FDescription = Utf8(tag.comment());
  wma.FAlbumTitle = AsfAttributeText(tag, "WM/AlbumTitle");
  wma.FYear = AsfAttributeText(tag, "WM/Year");
  wma.FGenre = AsfAttributeText(tag, "WM/Genre");
  wma.FTrackNumber = AsfAttributeText(tag, "WM/TrackNumber");
  wma.FTrack = AsfAttributeText(tag, "WM/Track");
  wma.FUserWebURL = AsfAttributeText(tag, "WM/UserWebURL");
  wma.FURL = AsfAttributeText(tag, "WM/URL");
  wma.FLyrics = AsfAttributeText(tag, "WM/Lyrics");
  wma.FEncodedBy = AsfAttributeText(tag, "WM/EncodedBy");
  wma.FVersion = AsfAttributeText(tag, "WMFSDKVersion");
  return true;
}

constexpr std::array<unsigned char, 16> kAsfHeaderGuid = {
    0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

bool StartsWithAsfHeader(std::string_view head) {
  if (head.size() < kAsfHeaderGuid.size()) return false;
  for (size_t i = 0; i < kAsfHeaderGuid.size(); ++i) {
    if (static_cast<unsigned char>(head[i]) != kAsfHeaderGuid[i]) return false;
  }
  return true;
}

std::string MusicText(const std::array<std::string, 4> &fields) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += kPreviewFieldSplit;
    text += fields[i].empty() ? std::string(MyPreviewMusic::kMusicEmpty)
                              : PreviewOneLineField(fields[i]);
  }
  return text;
}

// The four shown fields of a stream, told by its content.
std::array<std::string, 4> MusicFields(TagLib::IOStream *stream, bool asf) {
  if (asf) {
    TWma_Tag wma;
    if (ReadAsf(stream, wma)) return {wma.FTitle, wma.FArtist, wma.FAlbumTitle, wma.FYear};
    return {};
  }
  TMP3Info mp3({});
  if (ReadId3v1(stream, mp3)) return {mp3.Ftitle, mp3.FArtist, mp3.FAlbum, mp3.FYear};
  return {};
}

} // namespace

bool TMP3Info::GetMp3Info() {
  Ftitle.clear(), FArtist.clear(), FAlbum.clear(), FYear.clear(), FComment.clear(), FGenre.clear();
  FhasTag = false;
  TagLib::FileStream stream(fFileName.c_str(), true);
  if (!stream.isOpen()) return false;
  return ReadId3v1(&stream, *this);
}

bool TWma_Tag::ReadFromFile(const std::string &fileName) {
  *this = TWma_Tag();
  if (!MyPreviewMusic::IsAsfContent(fileName)) return false;
  TagLib::FileStream stream(fileName.c_str(), true);
  if (!stream.isOpen()) return false;
  if (!ReadAsf(&stream, *this)) {
    *this = TWma_Tag();
    return false;
  }
  return true;
}

bool MyPreviewMusic::IsAsfContent(const std::string &fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::array<char, 16> head{};
  if (!in.read(head.data(), head.size())) return false;
  return StartsWithAsfHeader(std::string_view(head.data(), head.size()));
}

std::string MyPreviewMusic::getMusicText(const std::string &fileName) {
  const bool asf = IsAsfContent(fileName);
  TagLib::FileStream stream(fileName.c_str(), true);
  if (!stream.isOpen()) return MusicText({});
  return MusicText(MusicFields(&stream, asf));
}

std::string MyPreviewMusic::getMusicTextFromBytes(std::string_view bytes) {
  TagLib::ByteVector data(bytes.data(), static_cast<unsigned int>(bytes.size()));
  TagLib::ByteVectorStream stream(data);
  return MusicText(MusicFields(&stream, StartsWithAsfHeader(bytes)));
}

} // namespace vm

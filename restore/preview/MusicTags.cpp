/*
 * Reads title, artist, album and year from music files and joins them into one preview text. The
 * first 16 bytes decide the path: an ASF identifier leads to the parser here, which walks the
 * header's objects with TAsfBytes, and other content goes to TagLib for its ID3 version 1 tag.
 * Files and byte blocks share the same readers; for an ASF file, ReadAsfHeader first loads just
 * the header. TMP3Info and TWma_Tag offer the fuller sets of fields, while MyPreviewMusic gives
 * the text, with a placeholder for each empty field.
 */
#include "restore/preview/MusicTags.h"

#include "foundation/Utf16.h"
#include "restore/preview/PreviewText.h"

#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>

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

// Passing true asks TagLib for UTF-8; without it the result would be Latin-1.
std::string Utf8(const TagLib::String &s) { return s.to8Bit(true); }

// The ID3 version 1 tag of one stream; false when it cannot be read.
bool ReadId3v1(TagLib::IOStream *stream, TMP3Info &info) {
  // TagLib does not take ownership of a stream passed in, so the caller keeps it alive and
  // releases it. The false skips the audio properties, which are not needed for the tag.
  TagLib::MPEG::File file(stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isOpen()) return false;
  // A file without a tag still counts as read: the result is true, and FhasTag stays as the caller
  // set it.
  if (!file.hasID3v1Tag()) return true;
  const TagLib::ID3v1::Tag *tag = file.ID3v1Tag(false);
  if (tag == nullptr) return true;
  info.Ftitle = Utf8(tag->title());
  info.FArtist = Utf8(tag->artist());
  info.FAlbum = Utf8(tag->album());
  // Year 0 means that none is given, so the field is left as it was instead of showing "0".
  if (tag->year() != 0) info.FYear = std::to_string(tag->year());
  info.FComment = Utf8(tag->comment());
  info.FGenre = Utf8(tag->genre());
  info.FhasTag = true;
  return true;
}

constexpr std::array<unsigned char, 16> kAsfHeaderGuid = {
    0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::array<unsigned char, 16> kContentDescriptionGuid = {
    0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::array<unsigned char, 16> kExtendedContentDescriptionGuid = {
    0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// The header object: its identifier, size, object count and two reserved
// bytes; every object then starts with its identifier and size.
constexpr size_t kAsfHeaderFixedBytes = 30;
// An object's size includes these 24 bytes: 16 of identifier and 8 of size.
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
  // Nothing is left after a failure, so later reads of one byte or more fail too. Callers can
  // therefore make several reads in a row and ask Ok() once.
  size_t Left() const { return Good ? Bytes.size() - At : 0; }
  // The lowest byte comes first: 2C 01 read with width 2 gives 0x012C, or 300. The width may be at
  // most 8. A failed read returns 0, which only Ok() tells from a stored 0.
  uint64_t Number(size_t width) {
    if (Left() < width) return Fail();
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
      value |= uint64_t{static_cast<unsigned char>(Bytes[At + i])} << (8 * i);
    At += width;
    return value;
  }
  // Takes the size in 64 bits, so a huge size from the file is compared in full before it is used.
  // The block is a view into the same bytes, not a copy, and is valid only as long as they are.
  std::string_view Block(uint64_t size) {
    if (Left() < size) return Fail(), std::string_view();
    const std::string_view block = Bytes.substr(At, size);
    At += size;
    return block;
  }
  bool Is(const std::array<unsigned char, 16> &guid, std::string_view block) const {
    // A failed Block gives an empty view, which the length test turns into a mismatch. The cast is
    // needed where char is signed, as bytes such as 0xB2 would otherwise compare as negative.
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
  // The condition i + 1 < size ignores an odd last byte and is also right for empty input, where
  // size - 1 would wrap.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  return MyUtf16::ToUtf8(units);
}

void ReadContentDescription(std::string_view payload, TAsfTags &tags) {
  TAsfBytes in(payload);
  uint64_t lengths[5];
  // All five lengths stand before the first text, so they have to be read together. The fifth text
  // is not kept, but skipping its length would shift the start of the title by two bytes.
  for (uint64_t &length : lengths) length = in.Number(2);
  std::string *fields[4] = {&tags.Title, &tags.Author, &tags.Copyright, &tags.Description};
  for (size_t i = 0; i < 4 && in.Ok(); ++i) {
    const std::string_view text = in.Block(lengths[i]);
    // A text that runs past the end stops the loop, and the fields read before it are kept.
    if (in.Ok()) *fields[i] = AsfText(text);
  }
}

void ReadExtendedContentDescription(std::string_view payload, TAsfTags &tags) {
  TAsfBytes in(payload);
  // Every attribute takes at least its three sizes and type, so the count
  // never goes past what the object holds.
  for (uint64_t count = in.Number(2); count > 0 && in.Ok(); --count) {
    // The inner Number runs first and gives the length of the block that follows it. The reads
    // have to keep the stored order: name, type, value.
    const std::string name = AsfText(in.Block(in.Number(2)));
    const uint64_t type = in.Number(2);
    const std::string_view value = in.Block(in.Number(2));
    if (!in.Ok()) return;
    // A reader of its own for the value: a number type whose value is too short fails here and
    // loses just this attribute, while the outer reader stays at the next one. A text does not
    // touch it, so it passes the check below.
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
      // Goes on with the next attribute; the value has already been read past.
      continue;
    }
    // emplace does not overwrite, so the first of several attributes with the same name is kept.
    if (number.Ok()) tags.Attributes.emplace(name, std::move(text));
  }
}

// The tags of the ASF header at the start of the bytes; nothing when the
// header is cut off, larger than its bound or an object in it runs past
// its end.
std::optional<TAsfTags> ReadAsfTags(std::string_view bytes) {
  TAsfBytes head(bytes);
  if (!head.Is(kAsfHeaderGuid, head.Block(16))) return std::nullopt;
  const uint64_t headerBytes = head.Number(8);
  uint64_t objects = head.Number(4);
  // The two reserved bytes are read so that a header cut off inside them fails as well.
  head.Number(2);
  // The header's size includes its 30 fixed bytes; a smaller one would make the subtraction below
  // wrap.
  if (!head.Ok() || headerBytes < kAsfHeaderFixedBytes || headerBytes > bytes.size() ||
      headerBytes > TWma_Tag::kMaxHeaderBytes)
    return std::nullopt;
  TAsfTags tags;
  TAsfBytes in(bytes.substr(kAsfHeaderFixedBytes, headerBytes - kAsfHeaderFixedBytes));
  // Ends at the object count or at the end of the header, whichever comes first, so a count that
  // is too high is no error.
  for (; objects > 0 && in.Left() > 0; --objects) {
    const std::string_view guid = in.Block(16);
    const uint64_t size = in.Number(8);
    // A size below 24 would wrap in the subtraction that follows; exactly 24 is an object with an
    // empty payload.
    if (!in.Ok() || size < kAsfObjectFixedBytes) return std::nullopt;
    const std::string_view payload = in.Block(size - kAsfObjectFixedBytes);
    if (!in.Ok()) return std::nullopt;
    // The two description readers work on the payload alone: a broken description leaves out
    // fields but does not reject the header. Objects with other identifiers are passed over.
    if (in.Is(kContentDescriptionGuid, guid)) ReadContentDescription(payload, tags);
    if (in.Is(kExtendedContentDescriptionGuid, guid)) ReadExtendedContentDescription(payload, tags);
  }
  return tags;
}

// The header object of an ASF file, read only when the file holds all of
// it and it is within its bound; nothing otherwise.
std::optional<std::string> ReadAsfHeader(const std::string &fileName) {
  // The identifier is skipped and not compared, since both callers have asked IsAsfContent before.
  std::ifstream file(fileName, std::ios::binary);
  std::string header(kAsfHeaderFixedBytes, '\0');
  if (!file.read(header.data(), static_cast<std::streamsize>(header.size()))) return std::nullopt;
  TAsfBytes head(header);
  head.Block(16);
  const uint64_t headerBytes = head.Number(8);
  std::error_code error;
  const uintmax_t fileBytes = std::filesystem::file_size(fileName, error);
  // The stated size is held against the file's real size and the bound before resize, so a false
  // size cannot cause a large allocation. The error_code form of file_size reports a failure here
  // instead of throwing.
  if (error || headerBytes < kAsfHeaderFixedBytes || headerBytes > fileBytes ||
      headerBytes > TWma_Tag::kMaxHeaderBytes)
    return std::nullopt;
  header.resize(headerBytes);
  const auto rest = static_cast<std::streamsize>(headerBytes - kAsfHeaderFixedBytes);
  if (!file.read(header.data() + kAsfHeaderFixedBytes, rest)) return std::nullopt;
  return header;
}

// The tags of an ASF header; false (and every field empty) when it is
// none that can be read.
bool ReadAsf(std::string_view bytes, TWma_Tag &wma) {
  // Cleared before parsing, so a failure leaves no fields from an earlier read.
  wma = TWma_Tag();
  const std::optional<TAsfTags> tags = ReadAsfTags(bytes);
  if (!tags) return false;
  wma.FTitle = tags->Title;
  wma.FArtist = tags->Author;
  wma.FCopyright = tags->Copyright;
  wma.FDescription = tags->Description;
  // A missing attribute becomes an empty string. Names have to match exactly, including case.
  auto attribute = [&](const char *name) {
    const auto it = tags->Attributes.find(name);
    return it == tags->Attributes.end() ? std::string() : it->second;
  };
  wma.FAlbumTitle = attribute("WM/AlbumTitle");
  wma.FYear = attribute("WM/Year");
  wma.FGenre = attribute("WM/Genre");
  wma.FTrackNumber = attribute("WM/TrackNumber");
  wma.FTrack = attribute("WM/Track");
  wma.FUserWebURL = attribute("WM/UserWebURL");
  wma.FURL = attribute("WM/URL");
  wma.FLyrics = attribute("WM/Lyrics");
  wma.FEncodedBy = attribute("WM/EncodedBy");
  wma.FVersion = attribute("WMFSDKVersion");
  return true;
}

bool StartsWithAsfHeader(std::string_view head) {
  if (head.size() < kAsfHeaderGuid.size()) return false;
  for (size_t i = 0; i < kAsfHeaderGuid.size(); ++i) {
    if (static_cast<unsigned char>(head[i]) != kAsfHeaderGuid[i]) return false;
  }
  return true;
}

// The text has four parts and three separators whatever is missing, so a part's position tells
// which field it is.
std::string MusicText(const std::array<std::string, 4> &fields) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += kPreviewFieldSplit;
    text += fields[i].empty() ? std::string(MyPreviewMusic::kMusicEmpty)
                              : PreviewOneLineField(fields[i]);
  }
  return text;
}

std::array<std::string, 4> AsfFields(std::string_view header) {
  TWma_Tag wma;
  if (ReadAsf(header, wma)) return {wma.FTitle, wma.FArtist, wma.FAlbumTitle, wma.FYear};
  // Four empty strings, so an unreadable header gives the same preview text as one without tags.
  return {};
}

std::array<std::string, 4> Mp3Fields(TagLib::IOStream *stream) {
  // Built with an empty file name, as ReadId3v1 takes its data from the stream alone.
  TMP3Info mp3({});
  if (ReadId3v1(stream, mp3)) return {mp3.Ftitle, mp3.FArtist, mp3.FAlbum, mp3.FYear};
  return {};
}

} // namespace

// Clears the old values first, so the object can be used again. True means that the file could be
// read, not that it has a tag; FhasTag tells that. The stream is opened read-only.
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
  const std::optional<std::string> header = ReadAsfHeader(fileName);
  return header && ReadAsf(*header, *this);
}

bool MyPreviewMusic::IsAsfContent(const std::string &fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::array<char, 16> head{};
  // A file shorter than 16 bytes fails this read and is not taken for ASF.
  if (!in.read(head.data(), head.size())) return false;
  return StartsWithAsfHeader(std::string_view(head.data(), head.size()));
}

std::string MyPreviewMusic::getMusicText(const std::string &fileName) {
  if (IsAsfContent(fileName)) {
    const std::optional<std::string> header = ReadAsfHeader(fileName);
    // Once the content is ASF, a header that cannot be read gives the placeholders; there is no
    // second try as MP3.
    return MusicText(header ? AsfFields(*header) : std::array<std::string, 4>{});
  }
  TagLib::FileStream stream(fileName.c_str(), true);
  if (!stream.isOpen()) return MusicText({});
  return MusicText(Mp3Fields(&stream));
}

// An ASF header has to be in the bytes whole, or its fields stay empty. An ID3 version 1 tag is
// the last 128 bytes of a file, so it is found only when the bytes reach to the file's end.
std::string MyPreviewMusic::getMusicTextFromBytes(std::string_view bytes) {
  if (StartsWithAsfHeader(bytes)) return MusicText(AsfFields(bytes));
  TagLib::ByteVector data(bytes.data(), static_cast<unsigned int>(bytes.size()));
  TagLib::ByteVectorStream stream(data);
  return MusicText(Mp3Fields(&stream));
}

} // namespace vm

#pragma once
// Tags of music files: the ID3 version 1 tag of an MP3 file, read with
// TagLib, and the content descriptions of a WMA (ASF) file.

#include <cstddef>
#include <string>
#include <string_view>

namespace vm {

// The ID3 version 1 tag at the end of a file. Fields are UTF-8 and stay
// empty when the file has no tag.
class TMP3Info {
public:
  explicit TMP3Info(std::string fileName) : fFileName(std::move(fileName)) {}
  // Reads the tag; false when the file cannot be read.
  bool GetMp3Info();

  std::string Ftitle, FArtist, FAlbum, FYear, FComment, FGenre;
  bool FhasTag = false;

private:
  std::string fFileName;
};

// The tags of an ASF file: its content description object and the named
// attributes of its extended content description, read from the header
// objects by a reader of our own that keeps every count within the bytes
// that hold it. Fields are UTF-8.
class TWma_Tag {
public:
  // The largest header that is read (pictures may be kept in it).
  static constexpr size_t kMaxHeaderBytes = 16 * 1024 * 1024;

  // True when the file is an ASF file whose header was read; otherwise all
  // fields stay empty.
  bool ReadFromFile(const std::string &fileName);

  std::string FVersion, FTitle, FArtist, FCopyright, FDescription, FAlbumTitle, FYear, FGenre,
      FTrackNumber, FTrack, FUserWebURL, FURL, FLyrics, FEncodedBy;
};

class MyPreviewMusic {
public:
  static constexpr const char *kMusicEmpty = "<Music_Empty>";
  // True when the file starts with the ASF header object's identifier,
  // whatever its name.
  static bool IsAsfContent(const std::string &fileName);
  // Title, artist, album and year joined by "<FileInfo>", each empty one
  // as "<Music_Empty>". An ASF file by content is read as WMA, any other
  // file for its ID3 version 1 tag.
  static std::string getMusicText(const std::string &fileName);
  // The same for a file held in memory.
  static std::string getMusicTextFromBytes(std::string_view bytes);
};

} // namespace vm

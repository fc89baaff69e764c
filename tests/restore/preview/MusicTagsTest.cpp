/*
 * Feeds music files built in memory to the tag readers and to getMusicText, and checks the text
 * that comes out. The bytes go to a temporary folder first, because the readers take a path. The
 * reader tests check single fields and, for broken files, a false result; getMusicText instead
 * joins title, artist, album and year with <FileInfo> and puts <Music_Empty> where a field has no
 * text.
 */
#include "restore/preview/MusicTags.h"

#include "tests/restore/preview/MusicFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace vm {
namespace {

// Binary mode keeps line feeds and zero bytes as given. The stream closes on return, so the file
// is complete before a reader opens it, and writing to the same path again replaces the old
// content.
void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using namespace vm::test;

TEST(MusicTagsTest, Mp3Id3v1TagGivesItsFields) {
  test::TTempFolder folder;
  const std::string path = folder / "song.mp3";
  WriteFile(path, Mp3WithTag("A Title", "An Artist", "An Album", "2001"));
  TMP3Info info(path);
  ASSERT_TRUE(info.GetMp3Info());
  EXPECT_TRUE(info.FhasTag);
  // The title fills 7 of its 30 bytes; the 23 zero bytes after it must not reach the field.
  EXPECT_EQ(info.Ftitle, "A Title");
  EXPECT_EQ(info.FArtist, "An Artist");
  EXPECT_EQ(info.FAlbum, "An Album");
  EXPECT_EQ(info.FYear, "2001");
  EXPECT_EQ(info.FComment, "a comment");
  EXPECT_EQ(info.FGenre, "Rock");
  EXPECT_EQ(MyPreviewMusic::getMusicText(path),
            "A Title<FileInfo>An Artist<FileInfo>An Album<FileInfo>2001");
}

TEST(MusicTagsTest, WmaTitleAuthorAndAlbumAreRead) {
  test::TTempFolder folder;
  const std::string path = folder / "song.wma";
  WriteFile(path, AsfFile("Wma Title", "Wma Author", "Wma Album", "1999"));
  TWma_Tag tag;
  ASSERT_TRUE(tag.ReadFromFile(path));
  EXPECT_EQ(tag.FTitle, "Wma Title");
  EXPECT_EQ(tag.FArtist, "Wma Author");
  EXPECT_EQ(tag.FAlbumTitle, "Wma Album");
  EXPECT_EQ(tag.FYear, "1999");
  // The fixture stores the track as a 4-byte number, yet the field holds it as text.
  EXPECT_EQ(tag.FTrackNumber, "7");
}

// The stored name of a kept edition or an encrypted copy carries a suffix:
// the kind comes from the content.
struct MusicTextCase {
  const char *Name;
  std::string Bytes;
  const char *Text;
};

TEST(MusicTagsTest, MusicTextFollowsTheContent) {
  // Must outlive the cases below, which keep pointers into it.
  const std::string empty4 =
      "<Music_Empty><FileInfo><Music_Empty><FileInfo><Music_Empty><FileInfo><Music_Empty>";
  // Of the untagged files, plain.mp3 has no TAG mark, short.mp3 is smaller than the 128-byte
  // trailer, fake.wma lacks the header's GUID and missing.mp3 is not written.
  const MusicTextCase cases[] = {
      {"song.wma.d_1", AsfFile("T", "A", "Al", "2000"), "T<FileInfo>A<FileInfo>Al<FileInfo>2000"},
      {"song.mp3.d_3", Mp3WithTag("T", "", "Al", ""),
       "T<FileInfo><Music_Empty><FileInfo>Al<FileInfo><Music_Empty>"},
      {"plain.mp3", std::string(4096, 'x'), empty4.c_str()},
      {"short.mp3", "TA", empty4.c_str()},
      {"fake.wma", std::string(4096, '\0'), empty4.c_str()},
      {"missing.mp3", "", empty4.c_str()},
  };
  test::TTempFolder folder;
  for (const MusicTextCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / c.Name;
    if (std::string(c.Name) != "missing.mp3") WriteFile(path, c.Bytes);
    EXPECT_EQ(MyPreviewMusic::getMusicText(path), c.Text);
  }
}

// Sizes and counts come from the file: each is kept within the bytes that
// hold it, whatever it claims.
TEST(MusicTagsTest, AsfCountsAndSizesStayWithinTheirBytes) {
  const std::string good = AsfFile("T", "A", "Al", "2000");
  // Steps back from the first attribute's name over its 2-byte length, the 2-byte attribute count
  // and the 24-byte object head (16 of GUID, 8 of size). So +16 is the object's size and +24 its
  // count.
  const size_t extendedAt = good.find("W\0M\0/\0A\0l\0b") - 2 - 2 - 24;
  auto patched = [&](size_t at, std::initializer_list<unsigned char> bytes) {
    std::string b = good;
    for (unsigned char c : bytes) b[at++] = static_cast<char>(c);
    return b;
  };
  test::TTempFolder folder;
  const std::string path = folder / "song.wma";
  // 65535 attributes claimed, three held: the three are read.
  WriteFile(path, patched(extendedAt + 24, {0xFF, 0xFF}));
  TWma_Tag tag;
  ASSERT_TRUE(tag.ReadFromFile(path));
  EXPECT_EQ(tag.FAlbumTitle, "Al");
  EXPECT_EQ(tag.FTrackNumber, "7");

  // Sizes are little-endian: the header's size at 16 becomes 0x100000 or 0x40000000, and the
  // extended object's becomes 65535 or 8, less than its own 24-byte head.
  const struct {
    const char *Name;
    std::string Bytes;
  } broken[] = {
      {"header larger than the file", patched(16, {0x00, 0x00, 0x10})},
      {"header over its bound", patched(16, {0x00, 0x00, 0x00, 0x40})},
      {"object past the header", patched(extendedAt + 16, {0xFF, 0xFF})},
      {"object shorter than its own fields", patched(extendedAt + 16, {0x08, 0x00})},
      {"cut in the header", good.substr(0, good.size() - 10)},
  };
  for (const auto &c : broken) {
    SCOPED_TRACE(c.Name);
    WriteFile(path, c.Bytes);
    EXPECT_FALSE(tag.ReadFromFile(path));
    // The tag object still holds the title T from the good read, so a failed read has to clear it.
    EXPECT_EQ(tag.FTitle, "");
  }
}

TEST(MusicTagsTest, LineBreaksInATagBecomeBlanks) {
  test::TTempFolder folder;
  const std::string path = folder / "song.mp3";
  WriteFile(path, Mp3WithTag("one\ntwo\rthree", "x", "y", "1990"));
  EXPECT_EQ(MyPreviewMusic::getMusicText(path),
            "one two three<FileInfo>x<FileInfo>y<FileInfo>1990");
}

} // namespace
} // namespace vm

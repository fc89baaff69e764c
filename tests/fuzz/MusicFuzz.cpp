// The tags of music files: ID3 version 1 and ASF.

#include "restore/preview/MusicTags.h"
#include "tests/restore/preview/MusicFixtures.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

namespace vm::fuzz::music {

int FuzzOne(const uint8_t *Data, size_t Size) {
  static TFuzzFile file("song.d_1");
  const std::string &path = file.Write(Data, Size);
  TMP3Info mp3(path);
  mp3.GetMp3Info();
  TWma_Tag wma;
  wma.ReadFromFile(path);
  const std::string text = MyPreviewMusic::getMusicText(path);
  FuzzCheck(IsOneLine(text), "a music text with a line break");
  FuzzCheck(MyPreviewMusic::getMusicTextFromBytes(
                std::string_view(reinterpret_cast<const char *>(Data), Size)) == text,
            "the music text of the bytes differs from the file's");
  // Four fields, each one line of a tag of at most the file's size.
  FuzzCheck(text.size() <= 4 * 2 * (Size + 32) + 3 * 16, "a music text larger than its file");
  return 0;
}

std::vector<std::string> SeedCorpus() {
  using namespace test;
  return {Mp3WithTag("A Title", "An Artist", "An Album", "2001"), Mp3WithTag("", "", "", ""),
          AsfFile("Wma Title", "Wma Author", "Wma Album", "1999"), AsfFile("", "", "", "")};
}

} // namespace vm::fuzz::music

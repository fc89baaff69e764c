// The archive listing (zip, rar, 7z, tar by content).

#include "restore/preview/ArchiveListing.h"
#include "tests/restore/preview/ArchiveFixture.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

namespace vm::fuzz::archive_listing {

int FuzzOne(const uint8_t *Data, size_t Size) {
  // Static, so the path is settled on the first call and each later input overwrites the same
  // file.
  static TFuzzFile file("packed.rar.d_2");
  const std::string &path = file.Write(Data, Size);
  TArchiveFileReadList list(path);
  const TArchiveFileReadList::TStatus status = list.Read();
  FuzzCheck(list.getFileList().size() <= TArchiveFileReadList::kMaxEntries,
            "more entries than the bound");
  const std::optional<std::string> text = MyPreviewArchive::getCompressText(path);
  // The two ways are compared as whole optionals, so a text from one and nothing from the other
  // fails as well.
  FuzzCheck(MyPreviewArchive::getCompressTextFromBytes(
                std::string_view(reinterpret_cast<const char *>(Data), Size)) == text,
            "the listing of the bytes differs from the file's");
  // The status Read gave decides which outcome is right: OverBound must come with no text, and
  // every other status must come with one, even when the input is no archive at all.
  if (status == TArchiveFileReadList::TStatus::OverBound) {
    FuzzCheck(!text.has_value(), "a listing over its bound was given");
  } else {
    FuzzCheck(text.has_value(), "a listing within its bounds was not given");
    FuzzCheck(text->size() <= TArchiveFileReadList::kMaxListingTextBytes,
              "a listing text over its bound");
    FuzzCheck(IsOneLine(*text), "a listing with a line break");
  }
  return 0;
}

std::vector<std::string> SeedCorpus() {
  using namespace test;
  const std::vector<TArchiveEntry> entries = {
      {"a.txt", "hello"}, {"docs/", "", true}, {"docs/b.txt", "bb"}, {"c.bin", "\x01\x02\x03"}};
  // Three seeds hold the same four entries in different containers; the fourth is a zip with one
  // entry of 300 equal bytes.
  return {ArchiveBytes(TArchiveFormat::Zip, entries), ArchiveBytes(TArchiveFormat::Tar, entries),
          ArchiveBytes(TArchiveFormat::SevenZip, entries),
          ArchiveBytes(TArchiveFormat::Zip, {{"only.txt", std::string(300, 'z')}})};
}

} // namespace vm::fuzz::archive_listing

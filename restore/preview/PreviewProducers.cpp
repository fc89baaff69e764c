/*
 * Turns one stored file into the text or bytes its preview shows, and tells by extension or size
 * which kind of preview suits it. Apart from getTextPreview, which begins with its own size test,
 * the producers do not check the kind; the caller does. They hand the path to a format reader and
 * turn a std::exception from it into a fallback: an empty text, a row of placeholders or no
 * result. A std::nullopt that a reader itself returns passes through unchanged, so a passed bound
 * stays distinct from an unreadable file.
 */
#include "restore/preview/PreviewProducers.h"

#include "foundation/MyFilePath.h"
#include "foundation/VersionInfo.h"
#include "restore/preview/ArchiveListing.h"
#include "restore/preview/DocText.h"
#include "restore/preview/MusicTags.h"
#include "restore/preview/OoxmlText.h"
#include "restore/preview/PreviewText.h"
#include "restore/preview/XlsText.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string_view>
#include <system_error>

namespace vm {
namespace {

constexpr std::string_view kExeEmpty = "<Exe_Empty>";

// The first bytes of a compound file.
bool IsCompoundFile(const std::string &FilePath) {
  static constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  char head[8] = {};
  std::ifstream in(FilePath, std::ios::binary);
  // A missing file or one shorter than 8 bytes fails the read and so counts as no compound file.
  // The length comes from head, which leaves out the literal's closing NUL.
  return in.read(head, sizeof head) && std::memcmp(head, kSignature, sizeof head) == 0;
}

bool HasExtension(const std::string &FilePath, std::initializer_list<std::string_view> Exts) {
  const std::string ext = MyFilePath::getExtName(FilePath);
  for (std::string_view e : Exts) {
    // The match is exact, so the listed extensions must have the form getExtName returns: lower
    // case, no dot.
    if (ext == e) return true;
  }
  return false;
}

} // namespace

// ---- kind tests ---------------------------------------------------------------------------

bool MyPreviewUtil::getIsDocFile(const std::string &FilePath) {
  return HasExtension(FilePath, {"doc", "docx"});
}

bool MyPreviewUtil::getIsExcelFile(const std::string &FilePath) {
  return HasExtension(FilePath, {"xls", "xlsx"});
}

bool MyPreviewUtil::getIsCompressFile(const std::string &FilePath) {
  return HasExtension(FilePath, {"zip", "rar"});
}

bool MyPreviewUtil::getIsRarFile(const std::string &FilePath) {
  return HasExtension(FilePath, {"rar"});
}

bool MyPreviewUtil::getIsExeFile(const std::string &FilePath) {
  return HasExtension(FilePath, {"exe"});
}

bool MyPreviewUtil::getIsMusicFile(const std::string &FilePath) {
  return HasExtension(FilePath, {"wma", "mp3"});
}

bool MyPreviewUtil::getIsTextPreview(const std::string &FilePath) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FilePath, ec)) return false;
  const auto size = std::filesystem::file_size(FilePath, ec);
  // The error is tested before the size, since a failed file_size returns the largest uintmax_t. A
  // file of 1048576 bytes passes, one of 1048577 does not.
  return !ec && size <= static_cast<uintmax_t>(kTextPreviewLimit);
}

// ---- producers ----------------------------------------------------------------------------

std::optional<std::string> MyPreviewUtil::getTextPreview(const std::string &FilePath) {
  if (!getIsTextPreview(FilePath)) return std::nullopt;
  std::ifstream in(FilePath, std::ios::binary);
  if (!in) return std::nullopt;
  // Read one byte past the bound so a file that grew since the size test is
  // refused rather than cut.
  std::string bytes(static_cast<size_t>(kTextPreviewLimit) + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets eof and fail, which is the normal case here; only bad
  // means a read error. An empty file gives an empty text, not std::nullopt.
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() > static_cast<size_t>(kTextPreviewLimit)) return std::nullopt;
  return bytes;
}

std::optional<std::string> MyPreviewUtil::getCompressText(const std::string &FilePath) {
  try {
    return MyPreviewArchive::getCompressText(FilePath);
  } catch (const std::exception &) {
    return std::string();
  }
}

std::optional<std::string> MyPreviewUtil::getExeText(const std::string &FilePath) {
  try {
    const TVerInfoRes info(FilePath);
    std::string text;
    for (const int kind :
         {TVerInfoRes::FileVersion, TVerInfoRes::FileDescription, TVerInfoRes::LegalCopyright}) {
      if (!text.empty()) text += kPreviewFieldSplit;
      const std::string value = info.GetPreDefKeyString(kind);
      text += value.empty() ? std::string(kExeEmpty) : PreviewOneLineField(value);
    }
    return text;
  } catch (const std::exception &) {
    // No readable version resource: the empty details text.
    return std::string();
  }
}

std::optional<std::string> MyPreviewUtil::getExeIconStream(const std::string &FilePath) {
  try {
    std::string icon = TExeIconRes::getIconStream(FilePath);
    // An empty stream is no icon, so it is reported like a failure.
    if (icon.empty()) return std::nullopt;
    return icon;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

std::optional<std::string> MyPreviewUtil::getMusicText(const std::string &FilePath) {
  try {
    return MyPreviewMusic::getMusicText(FilePath);
  } catch (const std::exception &) {
    std::string text;
    // Four placeholders with three splits keep the field count of a readable file's title, artist,
    // album and year.
    for (int i = 0; i < 4; ++i) {
      if (i > 0) text += kPreviewFieldSplit;
      text += MyPreviewMusic::kMusicEmpty;
    }
    return text;
  }
}

// A document or workbook is told by its container: a compound file is a
// Word or Excel 97-2003 file, anything else is read as a package.
std::optional<std::string> MyPreviewUtil::getWordText(const std::string &FilePath) {
  try {
    // The extension plays no part, so a docx stored under a doc name still reaches the package
    // reader.
    if (IsCompoundFile(FilePath)) return DocText::FromFile(FilePath);
    return OoxmlText::DocxFromFile(FilePath);
  } catch (const std::exception &) {
    return std::string();
  }
}

std::optional<std::string> MyPreviewUtil::getExcelText(const std::string &FilePath) {
  try {
    // A Word 97-2003 file passes this test too; XlsText then finds no Workbook stream in it and
    // gives the empty text.
    if (IsCompoundFile(FilePath)) return XlsText::FromFile(FilePath);
    return OoxmlText::XlsxFromFile(FilePath);
  } catch (const std::exception &) {
    return std::string();
  }
}

} // namespace vm

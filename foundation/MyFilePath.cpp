/*
 * Builds and takes apart paths and stored file names, nearly all of it as plain text work without
 * touching the disk. The first character picks the style: a leading "/" means POSIX separators,
 * anything else means "\". Backup and recycle paths are made by flattening the source path into a
 * relative copy path and joining it to the destination folder. Stored names get a password suffix
 * first and an edition suffix after it, and are undone in the reverse order. Only the network
 * folder checks ask the system, through the mount table or by opening the folder.
 */
#include "foundation/MyFilePath.h"

#include "foundation/ProgramFiles.h"
#include "foundation/Utf16.h"
#include "platform/Volumes.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include <dirent.h>

namespace vm {

namespace {

bool IsPosixPath(std::string_view s) { return !s.empty() && s.front() == '/'; }

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool StartsWith(std::string_view s, std::string_view head) {
  return s.size() >= head.size() && s.substr(0, head.size()) == head;
}

bool AllDigits(std::string_view s) {
  // Empty text is refused explicitly, since all_of is true for an empty range; otherwise "a.d_"
  // would count as having an edition.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void ReplaceFirst(std::string &text, std::string_view what, std::string_view with) {
  size_t at = text.find(what);
  if (at != std::string::npos)
    text.replace(at, what.size(), with);
}

// Where the edition suffix of a stored name starts; npos without one.
size_t EditionSuffixStart(std::string_view name) {
  // Searches from the end, so "a.d_1.d_2" loses only ".d_2" and keeps the earlier suffix as part
  // of the name.
  size_t at = name.rfind(".d_");
  if (at == std::string_view::npos || !AllDigits(name.substr(at + 3)))
    return std::string_view::npos;
  return at;
}

// Where the first recycle mark ".(" digits ")" with a value above 0 starts,
// and its length.
size_t RecycleMarkStart(std::string_view name, size_t &length) {
  // A rejected mark does not end the search: in "a.(0).(12).txt" the zero mark is passed over and
  // the result is position 5 with length 5.
  for (size_t at = name.find(".("); at != std::string_view::npos; at = name.find(".(", at + 1)) {
    size_t end = name.find(')', at + 2);
    // Without a ")" after this mark there is none after a later one either, so the search can
    // stop.
    if (end == std::string_view::npos)
      return std::string_view::npos;
    std::string_view digits = name.substr(at + 2, end - at - 2);
    // Testing for a digit other than "0" avoids converting to a number, so a long run of digits
    // cannot overflow.
    if (AllDigits(digits) && digits.find_first_not_of('0') != std::string_view::npos) {
      length = end + 1 - at;
      return at;
    }
  }
  return std::string_view::npos;
}

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters stay as they are and the locale
// plays no part.
std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The copy path joined to a destination folder: native separators below a
// POSIX folder, the "\" form below any other.
std::string JoinCopyPath(std::string_view folder, std::string_view sourcePath) {
  // With folder "/bk", the source "C:\a\b" becomes "C_Driver\a\b" and then "/bk/C_Driver/a/b".
  std::string copyPath = MyFilePath::getDownloadPath(sourcePath);
  if (IsPosixPath(folder))
    copyPath = MyFilePath::getNativePath(copyPath);
  return MyFilePath::getPath(folder) + copyPath;
}

// Undoes the octal escapes of the mount table (\040 for a blank).
} // namespace

std::string MyFilePath::getPath(std::string_view s) {
  // Empty stays empty; adding a separator would turn "no folder" into a root.
  if (s.empty())
    return {};
  char separator = IsPosixPath(s) ? '/' : '\\';
  std::string out(s);
  if (out.back() != separator)
    out += separator;
  return out;
}

char MyFilePath::getSeparator(std::string_view Path) { return IsPosixPath(Path) ? '/' : '\\'; }

std::string MyFilePath::getChildPath(std::string_view Parent, std::string_view RelativePath) {
  const char separator = getSeparator(Parent);
  std::string out = getPath(Parent);
  out.reserve(out.size() + RelativePath.size());
  // Both kinds of separator are converted to the parent's kind, so a "\" in RelativePath becomes a
  // folder boundary below a POSIX parent.
  for (const char c : RelativePath)
    out += (c == '/' || c == '\\') ? separator : c;
  return out;
}

std::string MyFilePath::getParentPath(std::string_view Path) {
  // "/a/b/" gives "/a" and "/a" gives "/". The root "/" gives itself, so a loop that climbs
  // upwards must stop there. "C:\" gives empty text, because no separator is left once the last
  // one is dropped.
  const char separator = getSeparator(Path);
  if (Path.size() > 1 && Path.back() == separator)
    Path.remove_suffix(1);
  const size_t cut = Path.rfind(separator);
  if (cut == std::string_view::npos)
    return {};
  if (cut == 0)
    return std::string(1, separator);
  return std::string(Path.substr(0, cut));
}

// The result is a view into Path, so the caller's text must outlive it. For "/" it is empty.
std::string_view MyFilePath::getLastName(std::string_view Path) {
  const char separator = getSeparator(Path);
  if (Path.size() > 1 && Path.back() == separator)
    Path.remove_suffix(1);
  const size_t last = Path.rfind(separator);
  return last == std::string_view::npos ? Path : Path.substr(last + 1);
}

bool MyFilePath::getIsPlainName(std::string_view Name) {
  if (Name.empty() || Name == "." || Name == "..")
    return false;
  // The explicit length 5 is needed because the set contains a NUL, at which a plain literal would
  // end.
  return Name.find_first_of(std::string_view("/\\\0\r\n", 5)) == std::string_view::npos;
}

std::string MyFilePath::getDownloadPath(std::string_view Path) {
  std::string out(Path);
  // Three backslashes must be handled before two; otherwise "\\\srv" would become
  // "NetworkFolder_\srv", with the separator in the wrong place.
  ReplaceFirst(out, "\\\\\\", "\\NetworkFolder_");
  ReplaceFirst(out, "\\\\", "NetworkFolder_");
  ReplaceFirst(out, ":", "_Driver");
  // Must come before the test of the first character, so that a POSIX path gets its prefix too:
  // "/Users/a" becomes "\Users\a" and then "Mac_Driver\Users\a".
  std::replace(out.begin(), out.end(), '/', '\\');
  if (!out.empty() && out.front() == '\\')
    out.insert(0, "Mac_Driver");
  return out;
}

std::string MyFilePath::getNativePath(std::string_view CopyPath) {
  std::string out(CopyPath);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string MyFilePath::getLocalBackupPath(std::string_view DesPath,
                                           std::string_view SourcePath) {
  return JoinCopyPath(DesPath, SourcePath);
}

std::string MyFilePath::getDesRecyclePath(std::string_view DesPath) {
  return getPath(DesPath) + std::string(ProgramFiles::RecycledFolder);
}

std::string MyFilePath::getLocalRecyclePath(std::string_view DesPath,
                                            std::string_view SourcePath) {
  // The recycle folder goes between the destination and the copy path, so a recycled file keeps
  // the same relative path as its backup.
  return JoinCopyPath(getDesRecyclePath(DesPath), SourcePath);
}

bool MyFilePath::getIsCarriedPath(std::string_view SourcePath) {
  if (SourcePath.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
    return false;
  // getDownloadPath rewrites these characters, so different sources could meet in one copy path:
  // "/a\b" and "/a/b" both give "Mac_Driver\a\b".
  if (IsPosixPath(SourcePath) && SourcePath.find_first_of("\\:") != std::string_view::npos)
    return false;
  return true;
}

// Joins the name part by part and gives nothing as soon as one part could lead out of Folder. The
// check is on the text alone; symbolic links are not resolved. Either separator is accepted, and
// "/" is written.
std::optional<std::string> MyFilePath::ResolveBelow(std::string_view Folder,
                                                    std::string_view RelativeName) {
  if (Folder.empty() || RelativeName.empty())
    return std::nullopt;
  if (RelativeName.front() == '/' || RelativeName.front() == '\\')
    return std::nullopt;
  // One closing separator is tolerated; with a second, as in "a//", an empty part remains and the
  // name is refused.
  if (RelativeName.back() == '/' || RelativeName.back() == '\\')
    RelativeName.remove_suffix(1);
  std::string out(Folder);
  if (out.back() != '/')
    out += '/';
  size_t start = 0;
  bool first = true;
  while (true) {
    size_t end = RelativeName.find_first_of("/\\", start);
    std::string_view part = RelativeName.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == ".." ||
        part.find('\0') != std::string_view::npos)
      return std::nullopt;
    if (!first)
      out += '/';
    out += part;
    first = false;
    if (end == std::string_view::npos)
      break;
    start = end + 1;
  }
  return out;
}

std::string MyFilePath::getEncryptName(std::string_view FileName, std::string_view ExtPassword) {
  return std::string(FileName) + std::string(ExtPassword);
}

std::string MyFilePath::getDeleteName(std::string_view FileName, int EditionNum) {
  return std::string(FileName) + ".d_" + std::to_string(EditionNum);
}

std::string MyFilePath::getAdvanceName(bool IsEncrypt, bool IsDeleted, std::string_view FileName,
                                       std::string_view ExtPassword, int EditionNum) {
  // The order is fixed: "a.txt" with ".e_9F8" and edition 3 becomes "a.txt.e_9F8.d_3".
  // getOrinalName and getIsEquals rely on it.
  std::string name(FileName);
  if (IsEncrypt)
    name = getEncryptName(name, ExtPassword);
  if (IsDeleted)
    name = getDeleteName(name, EditionNum);
  return name;
}

std::string MyFilePath::getUndeleteName(std::string_view FileName) {
  size_t at = EditionSuffixStart(FileName);
  return std::string(at == std::string_view::npos ? FileName : FileName.substr(0, at));
}

std::string MyFilePath::getDecryptName(std::string_view FileName, std::string_view ExtPassword) {
  // A name that ends in another password's suffix comes back unchanged.
  if (ExtPassword.empty() || !EndsWith(FileName, ExtPassword))
    return std::string(FileName);
  return std::string(FileName.substr(0, FileName.size() - ExtPassword.size()));
}

std::string MyFilePath::getOrinalName(bool IsEncrypt, bool IsDeleted, std::string_view FileName,
                                      std::string_view ExtPassword) {
  // The edition suffix must go first, because getDecryptName finds the password suffix only at the
  // very end.
  std::string name(FileName);
  if (IsDeleted)
    name = getUndeleteName(name);
  if (IsEncrypt)
    name = getDecryptName(name, ExtPassword);
  return name;
}

int MyFilePath::getDeletedEdition(std::string_view FileName) {
  size_t at = EditionSuffixStart(FileName);
  if (at == std::string_view::npos)
    return 0;
  std::string_view digits = FileName.substr(at + 3);
  int edition = 0;
  auto result = std::from_chars(digits.data(), digits.data() + digits.size(), edition);
  // A number too large for int gives 0, the same answer as for a name without an edition suffix.
  return result.ec == std::errc() ? edition : 0;
}

// True when SelectName is FileName itself or a stored form of it, under whatever password suffix
// and edition: "a.txt" matches "a.txt.e_9F8.d_3" but not "a.txt.bak".
bool MyFilePath::getIsEquals(std::string_view FileName, std::string_view SelectName) {
  if (!StartsWith(SelectName, FileName))
    return false;
  std::string_view rest = SelectName.substr(FileName.size());
  if (StartsWith(rest, ".e_")) {
    // The three suffix characters are counted in UTF-16 units, so their length in UTF-8 bytes has
    // to be looked up before skipping them.
    size_t length = MyUtf16::getByteLengthOfUnits(rest.substr(3), 3);
    if (length == std::string_view::npos)
      return false;
    rest = rest.substr(3 + length);
  }
  return rest.empty() || (StartsWith(rest, ".d_") && AllDigits(rest.substr(3)));
}

bool MyFilePath::getIsRecycleFile(std::string_view FileName) {
  size_t length = 0;
  return RecycleMarkStart(FileName, length) != std::string_view::npos;
}

std::string MyFilePath::getRecycleShowName(std::string_view FileName) {
  size_t length = 0;
  size_t at = RecycleMarkStart(FileName, length);
  std::string name(FileName);
  // Removes only the first valid mark: "a.(2).txt" is shown as "a.txt".
  if (at != std::string_view::npos)
    name.erase(at, length);
  return name;
}

std::string MyFilePath::getExtName(std::string_view FilePath) {
  // Cutting at the last separator first keeps a dot in a folder name out: "/a.b/c" has no
  // extension.
  size_t separator = FilePath.find_last_of("/\\");
  std::string_view name =
      separator == std::string_view::npos ? FilePath : FilePath.substr(separator + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return {};
  return LowerAscii(name.substr(dot + 1));
}

bool MyFilePath::getIsZip(std::string_view FilePath) {
  std::string lower = LowerAscii(FilePath);
  // Looks anywhere in the path, not just at the end, so "a.zip.e_9F8.d_3" still counts, as does a
  // file inside a folder named "x.zip".
  return lower.find(".zip") != std::string::npos || lower.find(".7z") != std::string::npos ||
         lower.find(".rar") != std::string::npos;
}

std::string NetworkDesItemUtil::getDesItemID(std::string_view PcID, std::string_view CloudPath) {
  return std::string(PcID) + ":" + std::string(CloudPath);
}

std::string NetworkDesItemUtil::getPcID(std::string_view DesItemID) {
  // The first ":" divides the ID, so the path may contain more of them but the computer ID may
  // not: "PC1:D:\x" gives "PC1" and "D:\x".
  size_t at = DesItemID.find(':');
  return at == std::string_view::npos ? std::string() : std::string(DesItemID.substr(0, at));
}

std::string NetworkDesItemUtil::getCloudPath(std::string_view DesItemID) {
  size_t at = DesItemID.find(':');
  // Without a ":" the whole text is taken as the path, while getPcID gives empty text.
  return std::string(at == std::string_view::npos ? DesItemID : DesItemID.substr(at + 1));
}

std::string NetworkDesItemUtil::getDesItemShowName(std::string_view DesItemID,
                                                   std::string_view PcName) {
  return std::string(PcName) + " ( " + getCloudPath(DesItemID) + " )";
}

bool MyNetworkFolderUtil::IsNetworkFolder(std::string_view Path) {
  // A leading "\\" is decided by the text alone; only POSIX paths are looked up among the mounts.
  if (StartsWith(Path, "\\\\"))
    return true;
  if (!IsPosixPath(Path))
    return false;
  try {
    auto mount = TVolumes::Process().getMountOf(std::string(Path));
    return mount && mount->IsNetwork();
  } catch (...) {
    return false;
  }
}

std::string MyNetworkFolderUtil::getMountType(std::string_view Path) {
  if (!IsPosixPath(Path))
    return {};
  try {
    auto mount = TVolumes::Process().getMountOf(std::string(Path));
    // Empty text stands both for a path without a known mount and for a failed lookup.
    return mount ? mount->FsType : std::string();
  } catch (...) {
    return {};
  }
}

bool MyNetworkFolderUtil::NetworkFolderExist(std::string_view Path) {
  std::string folder = MyFilePath::getPath(Path);
  if (folder.empty())
    return false;
  // Opening the folder tests more than its existence: one that may not be read, or a path to a
  // plain file, also gives false.
  DIR *listing = ::opendir(folder.c_str());
  if (!listing)
    return false;
  ::closedir(listing);
  return true;
}

} // namespace vm

/*
 * Builds the text lines that tell mobile devices of changes, and gathers the facts those lines
 * carry. The line makers join a fixed word to paths and, for files, to a size and time which the
 * caller passes in or ReadFileStamp takes from disk. To name the file behind a folder change, the
 * folder is listed and each file's packed write time is compared with the packed time of now. Only
 * the repeat check keeps state between calls, and it guards that state with its own lock.
 */
#include "network/MobileChangeLine.h"

#include "foundation/MyFileUtil.h"
#include "foundation/ValueText.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vm {

namespace W = MobileChangeWord;
namespace fs = std::filesystem;

namespace {

// Path is written as given, so RenameItem can pass both of its paths joined as one. A 12-byte file
// "/box/a" gives Word, then "/box/a|12|" and the time text.
std::string FileLine(const char *Word, const std::string &Path, const TMobileFileStamp &Stamp) {
  return Word + Path + W::Split + MyNumberStr::getIntStr(Stamp.Size) + W::Split + Stamp.TimeText;
}

} // namespace

std::string MobileChangeLine::Create(const std::string &Path, const TMobileFileStamp &Stamp) {
  return FileLine(W::Create, Path, Stamp);
}

std::string MobileChangeLine::UpdateItem(const std::string &Path, const TMobileFileStamp &Stamp) {
  return FileLine(W::UpdateItem, Path, Stamp);
}

std::string MobileChangeLine::RenameItem(const std::string &OldPath, const std::string &NewPath,
                                         const TMobileFileStamp &Stamp) {
  return FileLine(W::RenameItem, OldPath + W::RenameTo + NewPath, Stamp);
}

std::string MobileChangeLine::Delete(const std::string &Path) { return W::Delete + Path; }

std::string MobileChangeLine::Mkdir(const std::string &Path) { return W::Mkdir + Path; }

std::string MobileChangeLine::Rmdir(const std::string &Path) { return W::Rmdir + Path; }

std::string MobileChangeLine::RenameFolder(const std::string &OldPath, const std::string &NewPath) {
  return W::RenameFolder + OldPath + W::RenameTo + NewPath;
}

std::string MobileChangeLine::Attributes(const std::string &Path) { return W::Attributes + Path; }

std::string MobileChangeLine::UpdateDir(const std::string &Folder, const std::string &FileName) {
  std::string folder = Folder;
  // The empty test must come first, since back() on an empty string is undefined. An empty folder
  // becomes "/".
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  return W::UpdateDir + folder + FileName;
}

std::string MobileChangeLine::DriveAdd(const std::string &MountPoint) {
  return W::DriveAdd + MountPoint;
}

std::string MobileChangeLine::DriveRemoved(const std::string &MountPoint) {
  return W::DriveRemoved + MountPoint;
}

std::string MobileChangeLine::MediaInserted(const std::string &MountPoint) {
  return W::MediaInserted + MountPoint;
}

std::string MobileChangeLine::MediaRemoved(const std::string &MountPoint) {
  return W::MediaRemoved + MountPoint;
}

std::string MobileChangeLine::NetShare(const std::string &MountPoint) {
  return W::NetShare + MountPoint;
}

std::string MobileChangeLine::ServerDisconnect(const std::string &MountPoint,
                                               const std::string &Source) {
  return W::ServerDisconnect + MountPoint + W::ServerSplit + Source;
}

std::optional<TMobileFileStamp> MobileChangeLine::ReadFileStamp(const std::string &Path) {
  std::error_code error;
  if (!fs::is_regular_file(Path, error))
    return std::nullopt;
  // The file can vanish after the check above. The call then reports through error instead of
  // throwing, and its result is no size, so error is tested before the value is used.
  const uintmax_t size = fs::file_size(Path, error);
  if (error)
    return std::nullopt;
  TMobileFileStamp stamp;
  stamp.Size = static_cast<int64_t>(size);
  stamp.TimeText = MyDatetime::getLocalTimeTextOfUtc(MyFileInfo::getFileLastWriteTime(Path));
  return stamp;
}

std::string MobileChangeLine::ReadExistLine(const std::string &Path) {
  if (std::optional<TMobileFileStamp> stamp = ReadFileStamp(Path))
    return Create(Path, *stamp);
  return Mkdir(Path);
}

// The whole line is searched, so a rename whose old path alone has the extension matches too.
bool MobileChangeLine::IsReceivingLine(std::string_view Line) {
  return Line.find(W::ReceivingExt) != std::string_view::npos;
}

// ---- packed DOS date-times -----------------------------------------------------

uint32_t MyDosDateTime::Pack(const TDateParts &Local) {
  // Clamping keeps the year offset within 0 to 127, the 7 bits left above month and day. The
  // larger unit always sits in the higher bits, so packed values compare as the times do.
  const int year = std::clamp(Local.Year, 1980, 2107) - 1980;
  const uint32_t date = (uint32_t(year) << 9) | (uint32_t(Local.Month) << 5) | uint32_t(Local.Day);
  // Halved seconds run from 0 to 29 and fit 5 bits. 10:20:30 packs to 20480 + 640 + 15 = 21135.
  const uint32_t time =
      (uint32_t(Local.Hour) << 11) | (uint32_t(Local.Minute) << 5) | uint32_t(Local.Second / 2);
  return (date << 16) | time;
}

TDateParts MyDosDateTime::LocalParts(std::chrono::system_clock::time_point Point) {
  // floor rounds down for times before 1970 as well: half a second before the epoch becomes -1,
  // not 0.
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(Point));
  std::tm local{};
  TDateParts parts;
  // When the time cannot be converted, the parts go back with their default values.
  if (!::localtime_r(&seconds, &local))
    return parts;
  parts.Year = local.tm_year + 1900;
  parts.Month = local.tm_mon + 1;
  parts.Day = local.tm_mday;
  parts.Hour = local.tm_hour;
  parts.Minute = local.tm_min;
  // tm_sec can be 60 in a leap second.
  parts.Second = std::min(local.tm_sec, 59);
  return parts;
}

// ---- the name of an UPDATEDIR line ---------------------------------------------

std::string MobileUpdateDirUtil::ReadChangedName(const std::string &Folder, const TClock &Clock) {
  // Held as a signed 64-bit value so that taking 10 away below cannot wrap around.
  const int64_t now = MyDosDateTime::Pack(Clock.getSystemNow());
  std::error_code error;
  std::vector<fs::path> entries;
  // Errors end the loop instead of throwing, and entries read up to then are still examined. The
  // listing has no defined order, hence the sort before the first match is taken.
  for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path &entry : entries) {
    std::error_code entryError;
    // Links are followed, so a link to a folder is skipped too. A dangling link gets past this
    // test but fails at the write time below.
    if (fs::is_directory(entry, entryError))
      continue;
    const fs::file_time_type written = fs::last_write_time(entry, entryError);
    if (entryError)
      continue;
    const int64_t packed = MyDosDateTime::Pack(std::chrono::file_clock::to_sys(written));
    // With now at 10:20:30 the time part is 21135 and the bound 21125. A file written at 10:20:12
    // packs to 21126 and is taken; one from 10:20:10 packs to 21125 and is not.
    if (packed > now - 10)
      return entry.filename().string();
  }
  return {};
}

std::string MobileUpdateDirUtil::ReadLine(const std::string &Folder, const TClock &Clock) {
  // When no file qualifies the name is empty and the line ends at the slash, as in "UPDATEDIR:
  // /box/".
  return MobileChangeLine::UpdateDir(Folder, ReadChangedName(Folder, Clock));
}

// ---- repeats -------------------------------------------------------------------

bool TMobileChangeRepeat::IsRepeat(std::string_view Event, std::string_view Path) {
  std::string key;
  key.reserve(Event.size() + Path.size());
  key.append(Event).append(Path);
  std::lock_guard guard(Lock);
  // HasLast keeps a first change with empty event and path from matching the initially empty
  // LastKey. In the sequence A, B, A the last A is no repeat.
  if (HasLast && key == LastKey)
    return true;
  LastKey = std::move(key);
  HasLast = true;
  return false;
}

} // namespace vm

/*
 * Unpacks the entries of a zip package held in memory into files beneath one root folder, in
 * package order. Update opens the reader and the root, then gives each entry to UnpackEntry, which
 * checks its name and header fields, opens its folder, reads and if asked deciphers the data, and
 * lets WriteEntry create the file. The folder last opened is kept between entries. Refusals pass
 * through Fail to the operator, which also receives the progress and can stop the loop between
 * entries.
 */
#include "backup/engine/FileUnpackHandle.h"

#include "backup/engine/MyZipUtil.h"
#include "backup/engine/RecycleHandle.h"
#include "foundation/MyFilePath.h"
#include "platform/FileWrite.h"
#include "platform/RootedFolder.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {
// "a/b/c" gives "a/b"; a path without a slash gives an empty string.
std::string ParentOf(const std::string &Path) {
  const auto cut = Path.find_last_of('/');
  return cut == std::string::npos ? std::string() : Path.substr(0, cut);
}

// Without a slash, npos + 1 wraps to 0 and the whole path is the name.
std::string NameOf(const std::string &Path) { return Path.substr(Path.find_last_of('/') + 1); }

} // namespace

int64_t TFileUnpackOperator::ReadLastCompletedSpace() {
  return FileUnpackHandle ? FileUnpackHandle->ReadLastCompletedSize() : 0;
}

TFileUnpackHandle::TFileUnpackHandle(std::string_view ZipStream, const TClock &Clock)
    : ZipStream(ZipStream), RefreshCopyReader(Clock) {}

// Links both ways, so that the operator can ask this handle for the completed size.
void TFileUnpackHandle::SetFileUnpackOperator(TFileUnpackOperator *Operator) {
  FileUnpackOperator = Operator;
  if (Operator)
    Operator->FileUnpackHandle = this;
}

// The answer is false in every case, so a caller can report and return in one statement. It needs
// an operator, which Update checks for first.
bool TFileUnpackHandle::Fail(TUnpackedEntry &Entry, const std::string &Reason) {
  FileUnpackOperator->EntryFailed(Entry, Reason);
  return false;
}

bool TFileUnpackHandle::Update() {
  if (!FileUnpackOperator)
    return false;
  // Declared outside the branch because it must keep the folder open for the whole loop when the
  // caller gave no root.
  std::unique_ptr<TRootedFolder> ownRoot;
  const TRootedFolder *root = DesRoot;
  if (!root) {
    ownRoot = std::make_unique<TRootedFolder>(SavePath);
    root = ownRoot.get();
  }
  TZipPackageReader reader(ZipStream);
  if (!reader.IsOpen() || !root->IsOpen()) {
    // What can be read of the names is told as failed.
    for (const auto &name : MyZipUtil::getPathList(ZipStream)) {
      TUnpackedEntry entry;
      entry.Name = name;
      Fail(entry, reader.IsOpen() ? "Save folder cannot be opened" : "Package cannot be read");
    }
    FileUnpackOperator->RefreshCompletedSpace();
    return false;
  }
  bool ok = true;
  const int64_t count = reader.getCount();
  for (int64_t i = 0; i < count; ++i) {
    // A stop answers false even if nothing failed, and the entries not yet reached are not
    // reported.
    if (!FileUnpackOperator->ReadIsNextCopy()) {
      ok = false;
      break;
    }
    if (RefreshCopyReader.ReadIsRefresh())
      FileUnpackOperator->RefreshCompletedSpace();
    // The call stands before ok; the other way round, one failed entry would skip all that follow.
    ok = UnpackEntry(reader, i, *root) && ok;
  }
  FileUnpackOperator->RefreshCompletedSpace();
  return ok;
}

bool TFileUnpackHandle::UnpackEntry(const TZipPackageReader &Reader, int64_t Index,
                                    const TRootedFolder &Root) {
  TUnpackedEntry entry;
  const auto info = Reader.ReadEntry(Index);
  if (!info)
    return Fail(entry, "Entry cannot be read");
  entry.Name = info->Name;
  // "docs/a.txt" becomes "docs\a.txt", the form that both the target reader and the operator are
  // given.
  std::replace(entry.Name.begin(), entry.Name.end(), '/', '\\');
  entry.FileSize = info->Size;
  // A name that fails this test gets no target, so not even a reader set by the caller can place
  // it.
  const bool isCarried = info->IsNameWhole && entry.Name.find_first_of("\r\n") == std::string::npos;
  std::optional<std::string> target;
  if (isCarried)
    target = EntryTargetReader ? EntryTargetReader(entry.Name)
                               : MyFilePath::ResolveBelow(SavePath, entry.Name);
  if (!target)
    return Fail(entry, "Entry name refused");
  entry.DesFilePath = *target;
  if (info->Method != 0 || info->StoredSize != info->Size)
    return Fail(entry, "Entry not stored");
  // The size in the entry's header is checked before any data is read, and ReadData is given the
  // same limit.
  if (info->Size > MyZipUtil::MaxEntrySize)
    return Fail(entry, "Entry too large");
  if (!info->UnixTime)
    return Fail(entry, "Entry time invalid");
  entry.FileTime = {static_cast<time_t>(*info->UnixTime), 0};
  if (!OpenEntryFolder(Root, ParentOf(entry.DesFilePath)))
    return Fail(entry, "Entry folder missing");
  auto data = Reader.ReadData(Index, MyZipUtil::MaxEntrySize);
  if (!data)
    return Fail(entry, "Entry data damaged");
  // The offset is 0 because each entry counts its units from its own start, wherever it lies in
  // the package.
  if (DecKey &&
      !SendFileUtil::Deccrypt(reinterpret_cast<uint8_t *>(data->data()), data->size(), 0, *DecKey))
    return Fail(entry, "Entry cannot be deciphered");
  std::string reason;
  if (!WriteEntry(Root, *data, info->Mode, entry, reason))
    return Fail(entry, reason);
  // Only written entries count as completed; a failed one adds nothing.
  RefreshCopyReader.AddCompletedSize(entry.FileSize);
  FileUnpackOperator->AddSpeedSpace(entry.FileSize);
  FileUnpackOperator->EntryWritten(entry);
  return true;
}

bool TFileUnpackHandle::OpenEntryFolder(const TRootedFolder &Root, const std::string &Path) {
  // For entries in a, a, b the folder is opened twice. The validity test matters at the start:
  // FolderPath is still empty then and would match an entry that lies directly in the root.
  if (Folder.IsValid() && FolderPath == Path)
    return true;
  Folder = Root.OpenFolder(Path, IsMakeFolders);
  FolderPath = Folder.IsValid() ? Path : std::string();
  return Folder.IsValid();
}

bool TFileUnpackHandle::WriteEntry(const TRootedFolder &Root, const std::string &Data,
                                   uint32_t Mode, TUnpackedEntry &Entry, std::string &Reason) {
  Entry.PartPath = MyPartCopyUtil::getPartPath(Entry.DesFilePath);
  const std::string partName = NameOf(Entry.PartPath);
  // Created with its final permission bits; they are set again only where
  // the process's file mode mask took some away.
  const mode_t mode = (Mode & 0777) | 0600;
  // UTIME_OMIT leaves the access time alone; only the modification time is set.
  const timespec times[2] = {{0, UTIME_OMIT}, Entry.FileTime};
  TUniqueFd file = Root.CreateFileAt(Folder.Get(), partName, mode);
  struct stat written {};
  // The mode keeps the permission bits and adds owner read and write, so 0444 becomes 0644 and
  // 04755 becomes 0755. The time is set after the data, because writing would change it again.
  bool ok = file.IsValid() && WriteAll(file.Get(), Data) &&
            ::fstat(file.Get(), &written) == 0 &&
            ((written.st_mode & 07777) == mode || ::fchmod(file.Get(), mode) == 0) &&
            ::futimens(file.Get(), times) == 0;
  // Must come before the rename, or a power cut could leave the final name on missing data.
  if (ok && !IsFinishLater)
    ok = ::fdatasync(file.Get()) == 0;
  file.Reset();
  if (ok) {
    // A rename keeps the inode, so the number holds for both names.
    Entry.Inode = written.st_ino;
    if (IsFinishLater)
      return true;
    // Both names are relative to the open folder, and a file already under the final name is
    // replaced in one step.
    ok = ::renameat(Folder.Get(), partName.c_str(), Folder.Get(),
                    NameOf(Entry.DesFilePath).c_str()) == 0;
  }
  if (!ok) {
    Reason = "Entry cannot be written";
    ::unlinkat(Folder.Get(), partName.c_str(), 0);
  }
  return ok;
}

} // namespace vm

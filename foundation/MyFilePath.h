#pragma once
// Names and paths of backup copies.
//
// A source path is kept as the user chose it: a drive path (C:\Data\a.txt),
// a share path (\\srv\docs\a.txt) or a POSIX path (/home/ann/a.txt). Its
// copy path is a relative path in "\" form, the same on every computer:
// C_Driver\Data\a.txt, NetworkFolder_srv\docs\a.txt, Mac_Driver\home\ann\a.txt.
// Where a copy path is joined to a local (POSIX) folder it is turned into
// "/" separators.
//
// A stored file name is the source name, then ".e_" and three hexadecimal
// digits when the item is encrypted, then ".d_" and an edition number for
// a kept edition in the recycle area. Folder names carry no suffix.
//
// Everything here is a pure function of its arguments except where it says
// it looks at the disk; any thread may call.

#include <optional>
#include <string>
#include <string_view>

namespace vm {

class MyFilePath {
public:
  // s with a trailing separator: "/" for a POSIX path (one starting with
  // "/"), "\" for any other; unchanged when it already ends with it; the
  // empty text stays empty.
  static std::string getPath(std::string_view s);
  // The separator of a path's own form: "/" for a POSIX path, "\" for any
  // other (the paths of other owners keep their own form).
  static char getSeparator(std::string_view Path);
  // The path of a relative path below Parent, in Parent's own form:
  // getPath(Parent), then the relative path with each "/" or "\" written
  // as Parent's separator. Names are not looked at.
  static std::string getChildPath(std::string_view Parent, std::string_view RelativePath);
  // The folder part of a path in its own form (a trailing separator is
  // not looked at), without its trailing separator; a root stays its
  // separator ("/"); empty when the path has no separator.
  static std::string getParentPath(std::string_view Path);
  // The last name of a path in its own form (a trailing separator is not
  // looked at); the path itself when it has no separator. A view into
  // Path.
  static std::string_view getLastName(std::string_view Path);
  // A name that another computer (or a folder on disk) gives can be one
  // name here: not empty, ".", or "..", and no "/", "\", NUL, CR or LF.
  static bool getIsPlainName(std::string_view Name);
  // The copy path of a source path, in "\" form.
  static std::string getDownloadPath(std::string_view Path);
  // A "\" form relative path with "/" separators.
  static std::string getNativePath(std::string_view CopyPath);
  // getPath(DesPath) + the copy path of SourcePath (with "/" separators when
  // DesPath is a POSIX folder).
  static std::string getLocalBackupPath(std::string_view DesPath, std::string_view SourcePath);
  // getPath(DesPath) + "Recycled".
  static std::string getDesRecyclePath(std::string_view DesPath);
  // getPath(getDesRecyclePath(DesPath)) + the copy path of SourcePath.
  static std::string getLocalRecyclePath(std::string_view DesPath, std::string_view SourcePath);

  // False when a source path cannot be carried by the copy-path form
  // without changing a name: it holds a NUL, CR or LF, or it is a POSIX
  // path with a "\" or a ":" in it. Such a file is refused, never copied
  // under another name.
  static bool getIsCarriedPath(std::string_view SourcePath);

  // The path of a relative name below Folder, with "/" separators. Both "/"
  // and "\" separate the name's components; empty (except one at the end),
  // "." and ".." components, components with a NUL and absolute names are
  // refused, and so is an empty name or folder. Links are not looked at:
  // the answer is below Folder as a text.
  static std::optional<std::string> ResolveBelow(std::string_view Folder,
                                                 std::string_view RelativeName);

  // FileName + ExtPassword.
  static std::string getEncryptName(std::string_view FileName, std::string_view ExtPassword);
  // FileName + ".d_" + EditionNum.
  static std::string getDeleteName(std::string_view FileName, int EditionNum);
  // The stored name: the encryption suffix when IsEncrypt, then the edition
  // suffix when IsDeleted.
  static std::string getAdvanceName(bool IsEncrypt, bool IsDeleted, std::string_view FileName,
                                    std::string_view ExtPassword, int EditionNum);
  // Without an edition suffix (".d_" and digits up to the end).
  static std::string getUndeleteName(std::string_view FileName);
  // Without a trailing ExtPassword.
  static std::string getDecryptName(std::string_view FileName, std::string_view ExtPassword);
  // The source name of a stored name: the edition suffix goes first (when
  // IsDeleted), then the encryption suffix (when IsEncrypt).
  static std::string getOrinalName(bool IsEncrypt, bool IsDeleted, std::string_view FileName,
                                   std::string_view ExtPassword);
  // The edition number of a stored name; 0 without an edition suffix.
  static int getDeletedEdition(std::string_view FileName);
  // True when SelectName is FileName itself or one of its stored forms:
  // + ".e_" and three characters, + ".d_" and digits, or both in that
  // order. A name that merely contains FileName is not one of them.
  static bool getIsEquals(std::string_view FileName, std::string_view SelectName);
  // True when the name carries a mark ".(" + a whole number above 0 + ")".
  static bool getIsRecycleFile(std::string_view FileName);
  // The name without that mark (a.(3).txt shows as a.txt).
  static std::string getRecycleShowName(std::string_view FileName);
  // The extension without its dot, in lower case; empty when none.
  static std::string getExtName(std::string_view FilePath);
  // True when the lower-case path contains ".zip", ".7z" or ".rar": such
  // files are not compressed again.
  static bool getIsZip(std::string_view FilePath);

  // ---- on the disk -------------------------------------------------------

  // False for a file; for a folder, whether it holds any entry.
  static bool getHasChild(const std::string &FullPath);
  // A file or folder of that path exists on a present volume (bounded on
  // network mounts).
  static bool getIsExist(const std::string &FullPath);
  // The write test of a folder (links in its path are followed): a file of
  // the test's own is made in it and removed again (WriteProbe); nothing
  // else in the folder is touched. False for a missing or unwritable folder.
  static bool getIsModify(const std::string &FullPath);
  // The target of a symbolic link as an absolute path; LinkFile itself
  // when it is no link or cannot be read.
  static std::string getLinkPath(const std::string &LinkFile);
  // "Read-only": the owner may not write it. False also on error.
  static bool ReadIsReadOnly(const std::string &FilePath);
  // Gives the owner write access; false on error or for a link.
  static bool SetNotReadOnly(const std::string &FilePath);
  // The same for the folder, every folder below it and every file in them;
  // links are skipped and errors end the walk silently.
  static void SetFolderNotReadOnly(const std::string &FolderPath);
};

// IDs of backup destinations: a local destination is its folder path, one
// on another computer is that computer's ID, ":" and its storage folder
// path. The ID splits at its first colon (a computer ID holds none).
class NetworkDesItemUtil {
public:
  static std::string getDesItemID(std::string_view PcID, std::string_view CloudPath);
  // The text before the first colon; empty without one.
  static std::string getPcID(std::string_view DesItemID);
  // The text after the first colon; the whole text without one.
  static std::string getCloudPath(std::string_view DesItemID);
  // PcName + " ( " + storage folder path + " )".
  static std::string getDesItemShowName(std::string_view DesItemID, std::string_view PcName);
};

// Network shares: a path in the share form "\\server\share\..." (as other
// computers report them), or a local path on a CIFS, SMB or NFS mount. The
// mounts are those of the process's volume layer (TVolumes::Process).
class MyNetworkFolderUtil {
public:
  static bool IsNetworkFolder(std::string_view Path);
  // The file-system type of the mount that holds a POSIX path (the deepest
  // mount point at or above it, on whole components); empty when none.
  static std::string getMountType(std::string_view Path);
  // True when the folder's listing can be opened.
  static bool NetworkFolderExist(std::string_view Path);
};

} // namespace vm

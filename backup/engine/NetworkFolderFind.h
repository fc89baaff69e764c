#pragma once
// What a storage computer holds, asked for over a connection of the
// storage exchange: one file ("0"), a folder listed one level or deep,
// optionally filtered ("1"), and the kept editions of one file ("20").
// B is a bare line, K a key/value line:
//
//   "0"   C: B "0", B path, B IsDeleted
//         S: K "IsExistFile"; when it exists K "FileSize", K "FileTime"
//   "1"   C: B "1", B path, B IsDeleted, K "IsDeep", K "IsFilter"; with
//            the filter B IsEncrypted, B password suffix, B IsEdition
//         S: "<23>" while it lists, then K "FolderResponse" with the
//            folder tree text
//   "20"  C: B "20", B path, B "-1"
//         S: B the file list text, "<Empty>" when there is none
//
// The requesters (client side) answer false when the connection was lost
// or fell out of step: the connection is then shut down, so it is never
// used again, and the answers stay empty (no file, no entries), so a
// caller can tell a lost connection from an empty folder. The answer to
// "1" may carry a whole deep listing: it is read within the bulk answer
// bound of the settings instead of the control line bound; one over it
// is a lost connection too.
//
// The access handles (storage side) are made with the path the request
// named, already resolved below the owner's copy or recycle area by the
// storage exchange, which has read the request's code, path and IsDeleted
// line; they answer the rest of the request on the connection.

#include "backup/engine/LocalFolderFind.h"
#include "backup/model/FileBaseInfo.h"
#include "foundation/Clock.h"
#include "network/TcpSocket.h"

#include <string>

namespace vm {

// The codes of these requests in the storage exchange.
inline constexpr const char *FileReqFileInfo = "0";
inline constexpr const char *FileReqFolderList = "1";
inline constexpr const char *FileReqDeletedList = "20";

namespace NetworkFindKey {
inline constexpr const char *IsExistFile = "IsExistFile";
inline constexpr const char *FileSize = "FileSize";
inline constexpr const char *FileTime = "FileTime";
inline constexpr const char *IsDeep = "IsDeep";
inline constexpr const char *IsFilter = "IsFilter";
inline constexpr const char *FolderResponse = "FolderResponse";
} // namespace NetworkFindKey

// ---- requesters ---------------------------------------------------------------

// One file: whether it exists, its size and time.
class TNetworkFileFindHandle : public TFileFindHandle {
public:
  // Not owned.
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  // The file lies in the recycle area (a kept edition).
  void SetIsDeleted(bool Value) { IsDeleted = Value; }
  bool Update();

private:
  TTcpSocket *TcpSocket = nullptr;
  bool IsDeleted = false;
};

// A folder into the two dictionaries (SetScanFile, SetScanFolder).
class TNetworkFolderFindHandle : public TFolderFindHandle {
public:
  // Not owned.
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  // Subfolders too, within the entry budget of a deep listing.
  void SetIsDeep(bool Value) { IsDeep = Value; }
  // The folder lies in the recycle area.
  void SetIsDeleted(bool Value) { IsDeleted = Value; }
  // Only copies made with this password and, with editions, the wanted
  // edition of each file (the newest unless the exchange asked for one).
  void SetIsFilter(bool Value) { IsFilter = Value; }
  void SetEnctyptedInfo(bool IsEncrypted, const std::string &PasswordExt) {
    this->IsEncrypted = IsEncrypted;
    this->PasswordExt = PasswordExt;
  }
  void SetEditionInfo(bool IsEdition) { this->IsEdition = IsEdition; }
  bool Update();

private:
  bool SendRequest();

  TTcpSocket *TcpSocket = nullptr;
  bool IsDeep = false;
  bool IsDeleted = false;
  bool IsFilter = false;
  bool IsEncrypted = false;
  std::string PasswordExt;
  bool IsEdition = false;
};

// The kept editions of a file, named as its owner names it without
// edition suffix; the storage side looks in its recycle area.
class TNetworkFileDeletedListFindHandle : public TFileDeletedListFindHandle {
public:
  // Not owned.
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  bool Update() override;

private:
  TTcpSocket *TcpSocket = nullptr;
};

// ---- access handles ---------------------------------------------------------------

// Answers "0" for the resolved file.
class TNetworkFileAccessFindHandle {
public:
  explicit TNetworkFileAccessFindHandle(std::string FilePath) : FilePath(std::move(FilePath)) {}
  // Not owned.
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  // False when the answer could not be sent.
  bool Update();

private:
  std::string FilePath;
  TTcpSocket *TcpSocket = nullptr;
};

// Answers "1" for the resolved folder. The storage exchange, once it has
// read the code, the path and the IsDeleted line, gives the handle the
// connection and the exchange's wanted editions and calls ReadRequest,
// which reads the rest of the request ("IsDeep", "IsFilter" and, with the
// filter, its three bare lines), then Update, which lists the folder with
// keep-alives and answers. Without ReadRequest, Update lists as the
// setters say (the filter's settings come only with the request).
class TNetworkFolderAccessFindHandle {
public:
  explicit TNetworkFolderAccessFindHandle(std::string FolderPath,
                                          const TClock &Clock = TClock::System())
      : FolderPath(std::move(FolderPath)), Clock(Clock) {}
  // Not owned.
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  void SetIsDeep(bool Value) { IsDeep = Value; }
  void SetIsFilter(bool Value) { IsFilter = Value; }
  // The folder lies in the recycle area (its names carry edition numbers).
  void SetIsDeleted(bool Value) { IsDeleted = Value; }
  // The wanted edition of each file by its plain path here (not owned;
  // may be absent).
  void SetFileEditionHash(const TFileEditionHash *Hash) { FileEditionHash = Hash; }
  // False, with the connection shut down, when it was lost first.
  bool ReadRequest();
  // False when the answer could not be sent. A folder that is not there
  // (or is no folder) is answered as an empty one; one that is there and
  // cannot be listed ends the connection (false).
  bool Update();

private:
  std::string FolderPath;
  const TClock &Clock;
  TTcpSocket *TcpSocket = nullptr;
  bool IsDeep = false;
  bool IsFilter = false;
  bool IsDeleted = false;
  bool IsEncrypted = false;
  std::string PasswordExt;
  bool IsEdition = false;
  const TFileEditionHash *FileEditionHash = nullptr;
  TScanFileHash ScanFileHash;
  TScanFolderHash ScanFolderHash;
};

// Answers "20" for the resolved file in the recycle area: the file and
// its kept editions.
class TNetworkFileDeletedListAccessFindHandle {
public:
  explicit TNetworkFileDeletedListAccessFindHandle(std::string FilePath)
      : FilePath(std::move(FilePath)) {}
  // Not owned.
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  // False when the answer could not be sent.
  bool Update();

private:
  std::string FilePath;
  TTcpSocket *TcpSocket = nullptr;
  TScanFileHash ScanFileHash;
};

} // namespace vm

/*
 * Gets browse and search jobs a connection to the holding computer and builds paths below a given
 * folder. A connection comes through getRestoreConn, where getAcceptedConn also checks the access
 * answer, and goes back through AddLastConn. TRestoreCurrentConnSource forwards both calls to a
 * source that can be swapped while jobs run. The path helpers keep no state.
 */
#include "restore/RestoreExplorerWork.h"

#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyString.h"

#include <mutex>

namespace vm {

std::unique_ptr<TTcpSocket> TRestoreWorkConnSource::getAcceptedConn(const TRestoreKeyItemInfo &Key,
                                                                    TRestoreConnKind Kind) {
  std::unique_ptr<TTcpSocket> socket = getRestoreConn(Key, Kind);
  if (!socket)
    return nullptr;
  // A refused connection never reaches AddLastConn, and the caller sees the same null as when
  // there was none.
  if (TMyRestoreDownConnectHandler::ReadAccessResult(*socket) != RestoreAccessOK) {
    // The holding computer ended the exchange: nothing to give back.
    socket->Disconnect();
    return nullptr;
  }
  return socket;
}

std::unique_ptr<TTcpSocket> TRestoreWorkConnectSource::getRestoreConn(const TRestoreKeyItemInfo &Key,
                                                                      TRestoreConnKind Kind) {
  return Handler.getRestoreConn(Key, Kind);
}

void TRestoreWorkConnectSource::AddLastConn(const std::string &RestoreFrom,
                                            std::unique_ptr<TTcpSocket> Socket) {
  Handler.AddLastConn(RestoreFrom, std::move(Socket));
}

void TRestoreCurrentConnSource::SetConnSource(TRestoreWorkConnSource *Source) {
  // Exclusive, so once this returns no call is still inside the old source.
  std::unique_lock guard(SourceLock);
  ConnSource = Source;
}

std::unique_ptr<TTcpSocket> TRestoreCurrentConnSource::getRestoreConn(const TRestoreKeyItemInfo &Key,
                                                                      TRestoreConnKind Kind) {
  // Held through the forwarded call, not just the pointer test: calls can overlap, but
  // SetConnSource waits for them.
  std::shared_lock guard(SourceLock);
  if (!ConnSource) {
    TDebugLock::Global().Debug("Restore Without Connections", Key.RestorePath);
    return nullptr;
  }
  return ConnSource->getRestoreConn(Key, Kind);
}

void TRestoreCurrentConnSource::AddLastConn(const std::string &RestoreFrom,
                                            std::unique_ptr<TTcpSocket> Socket) {
  std::shared_lock guard(SourceLock);
  // Without the source the connection is closed.
  if (ConnSource)
    ConnSource->AddLastConn(RestoreFrom, std::move(Socket));
}

bool RestoreResultPathUtil::getChildPath(std::string_view Folder, std::string_view Name,
                                         std::string &Path) {
  if (!MyFilePath::getIsPlainName(Name))
    return false;
  // Path is written before the check, so it counts only when the result is true.
  Path = MyFilePath::getChildPath(Folder, Name);
  return MyMatchMask::CheckChild(Path, Folder);
}

bool RestoreResultPathUtil::getRelativePath(std::string_view Folder, std::string_view RelativePath,
                                            std::string &Path) {
  size_t start = 0;
  while (true) {
    const size_t cut = RelativePath.find('\\', start);
    // "a\bc" gives "a" (start 0, cut 1), then "bc" (start 2, no cut). A leading, doubled or
    // trailing separator gives an empty name, which is refused.
    const std::string_view name =
        RelativePath.substr(start, cut == std::string_view::npos ? cut : cut - start);
    if (!MyFilePath::getIsPlainName(name))
      return false;
    if (cut == std::string_view::npos)
      break;
    start = cut + 1;
  }
  Path = MyFilePath::getChildPath(Folder, RelativePath);
  return MyMatchMask::CheckChild(Path, Folder);
}

std::string RestoreResultPathUtil::getLastName(std::string_view Path) {
  // A path without a separator is returned whole; one ending in it gives an empty name.
  const size_t cut = Path.find_last_of(MyFilePath::getSeparator(Path));
  return std::string(cut == std::string_view::npos ? Path : Path.substr(cut + 1));
}

} // namespace vm

#pragma once
// What browsing and searching a copy share: where a job gets its
// connection to the holding computer, and the path a listed or found name
// is shown under.
//
// Names come from a folder on disk or from another computer; a name that
// could not be one name here (empty, ".", "..", or holding "/", "\", NUL,
// CR or LF) is dropped, and so is a path that would not lie below the
// folder asked for. Paths are joined in the form of the copy's own path
// (another owner's use "\").

#include "network/TcpSocket.h"
#include "restore/MyRestoreDataInfo.h"
#include "restore/RestoreDownConnect.h"

#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace vm {

// Where a browse or a search gets its connection (of its kind, the
// storage exchange's header sent) and gives it back.
class TRestoreWorkConnSource {
public:
  virtual ~TRestoreWorkConnSource() = default;
  // Nothing when there is none; a busy or unreachable holding computer
  // has then been reported for the kind.
  virtual std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &Key,
                                                     TRestoreConnKind Kind) = 0;
  // Back into the pool; one no longer connected is freed.
  virtual void AddLastConn(const std::string &RestoreFrom, std::unique_ptr<TTcpSocket> Socket) = 0;
};

// The restore connection handler of a node as that source.
class TRestoreWorkConnectSource final : public TRestoreWorkConnSource {
public:
  explicit TRestoreWorkConnectSource(TMyRestoreDownConnectHandler &Handler) : Handler(Handler) {}
  std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &Key,
                                             TRestoreConnKind Kind) override;
  void AddLastConn(const std::string &RestoreFrom, std::unique_ptr<TTcpSocket> Socket) override;

private:
  TMyRestoreDownConnectHandler &Handler;
};

// The source a worker's jobs use as it is at each call: set and cleared
// from any thread while jobs run. Without one (before the connection
// handler is made and once it is about to go) a network job gets no
// connection and a connection given back is closed. Clearing waits until
// no job is getting or giving back a connection.
class TRestoreCurrentConnSource final : public TRestoreWorkConnSource {
public:
  void SetConnSource(TRestoreWorkConnSource *Source);
  std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &Key,
                                             TRestoreConnKind Kind) override;
  void AddLastConn(const std::string &RestoreFrom, std::unique_ptr<TTcpSocket> Socket) override;

private:
  std::shared_mutex SourceLock;
  TRestoreWorkConnSource *ConnSource = nullptr;
};

class RestoreResultPathUtil {
public:
  // Folder's child Name (one plain name); false when the name is not one
  // or the path is not below Folder.
  static bool getChildPath(std::string_view Folder, std::string_view Name, std::string &Path);
  // The path of a relative path of plain names joined by "\" below Folder;
  // false when one of them is not a plain name or the path is not below
  // Folder.
  static bool getRelativePath(std::string_view Folder, std::string_view RelativePath,
                              std::string &Path);
  // The last name of a path in its own form.
  static std::string getLastName(std::string_view Path);
};

// The holding computer's access answer "OK".
inline constexpr const char *RestoreAccessOK = "OK";

} // namespace vm

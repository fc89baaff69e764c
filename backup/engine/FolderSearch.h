#pragma once
// Searching a folder tree by a name mask, and request "21" of the storage
// exchange that runs such a search on a storage computer.
//
// TFolderSearchHandle walks a folder one level at a time (only the
// listing of the folder it is in is held in memory), matches every file
// name without its stored suffixes (the password code of encrypted
// copies; in the recycle area also the edition number) and every folder
// name against the mask, and collects the matches in a portion keyed by
// their path relative to the result folder ("\" between names). A portion
// is delivered at most once a second (RefreshResult), and only then is
// the stop question asked; LastRefresh delivers what is left. Every
// subfolder is searched, whether its name matched or not. For an
// encrypted copy only files stored with its password code are looked at.
//
// Request "21", B a bare line:
//   C: B "21", B path, B IsDeleted, B mask, B IsEncrypted, B password code
//   S: B a portion as folder tree text about once a second while it
//      searches; C answers each with B stop ("-1") or go on ("0")
//   S: after the walk (done or stopped) B the last portion, reads C's
//      answer, then B "-1"
// A requester that answered stop therefore reads the last portion,
// answers "-1" and reads the closing "-1"; then the connection is in step
// again. Where that fails the connection is given up, never used again.

#include "backup/engine/ScanInfo.h"
#include "foundation/Clock.h"
#include "foundation/MyString.h"
#include "network/TcpSocket.h"

#include <functional>
#include <memory>
#include <string>

namespace vm {

inline constexpr const char *FileReqSearch = "21";
// The answer line that ends a search, and the stop answer.
inline constexpr const char *SearchEndLine = "-1";
// The longest mask a storage computer searches with; a longer one finds
// nothing.
inline constexpr size_t SearchMaskLimit = 1024;

class TFolderSearchHandle {
public:
  // Folders below this depth are not searched.
  static constexpr int MaxFolderDepth = 512;

  explicit TFolderSearchHandle(const TClock &Clock = TClock::System());
  virtual ~TFolderSearchHandle();
  TFolderSearchHandle(const TFolderSearchHandle &) = delete;
  TFolderSearchHandle &operator=(const TFolderSearchHandle &) = delete;

  void SetFolderPath(const std::string &Path) { FolderPath = Path; }
  void SetSerachName(const std::string &Name);
  // The prefix of the keys of the matches; empty for keys relative to the
  // searched folder.
  void SetResultFolderPath(const std::string &Path) { ResultFolderPath = Path; }
  void SetEncryptInfo(bool IsEncrypted, const std::string &PasswordExt) {
    this->IsEncrypted = IsEncrypted;
    this->PasswordExt = PasswordExt;
  }
  // The folder lies in the recycle area: names carry edition numbers.
  void SetIsDeleted(bool Value) { IsDeleted = Value; }
  // The portion being collected, shared by the whole walk (not owned).
  void SetResultFile(TScanFileHash *Hash) { ResultFileHash = Hash; }
  void SetResultFolder(TScanFolderHash *Hash) { ResultFolderHash = Hash; }
  void SetRefreshTime(TClock::TMonotonic Time) { RefreshTime = Time; }
  void SetSleepCount(int Count) { SleepCount = Count; }
  TClock::TMonotonic getRefreshTime() const { return RefreshTime; }
  int getSleepCount() const { return SleepCount; }

  // Searches the folder and everything below it; false when the search
  // was stopped.
  bool Update();
  // Delivers the matches found since the last portion.
  virtual void LastRefresh();

protected:
  // Between two names: a short pause every 100, and the portion when a
  // second is up (or the portion is full); false when the search is to
  // stop.
  virtual bool CheckNextSearch();
  // Delivers the portion; the walk empties it afterwards.
  virtual void RefreshResult() = 0;
  // Whether the search is to stop, asked after each delivered portion.
  virtual bool ReadIsStop() = 0;
  virtual std::unique_ptr<TFolderSearchHandle> CreaterChildSearchHandle() = 0;
  // The portion is to be delivered before its second is up (base: never).
  virtual bool getIsPortionFull() const { return false; }
  // The portion, delivered, emptied, and the stop question.
  bool DeliverPortion();

  std::string FolderPath;
  std::string SearchName;
  std::string ResultFolderPath;
  bool IsEncrypted = false;
  std::string PasswordExt;
  bool IsDeleted = false;
  const TClock &Clock;
  TClock::TMonotonic RefreshTime;
  int SleepCount = 0;
  int Depth = 0;
  TScanFileHash ScanFileHash;
  TScanFolderHash ScanFolderHash;
  TScanFileHash *ResultFileHash = nullptr;
  TScanFolderHash *ResultFolderHash = nullptr;

private:
  // The plain name of a stored file; false when it is another password's
  // copy. (Unfinished copies are not listed.)
  bool getPlainFileName(const std::string &StoredName, std::string &PlainName) const;
  bool IsMatch(const std::string &Name);
  std::string getResultKey(const std::string &Name) const;

  // Shared by the walk: made by the first handle, handed to the children.
  std::shared_ptr<TMaskMatcher> Matcher;
};

// ---- the storage side ----------------------------------------------------------------

// Runs a search for request "21" on the resolved folder, its portions sent
// on the connection. Given the connection, ReadRequest reads the mask,
// IsEncrypted and the password code; Update then searches and ends the
// exchange of the request.
class TNetworkFolderSearchAccessHandle : public TFolderSearchHandle {
public:
  TNetworkFolderSearchAccessHandle(std::string FolderPath, const TClock &Clock = TClock::System());
  // Not owned.
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  // Whether the service still runs; the walk stops when it does not.
  void SetContinueTest(std::function<bool()> Test) { ContinueTest = std::move(Test); }
  // False, with the connection shut down, when it was lost first.
  bool ReadRequest();
  // Searches (a folder that is not there finds nothing), sends the last
  // portion, reads the answer and sends "-1". False when the connection
  // was lost.
  bool Search();
  void LastRefresh() override;

protected:
  bool CheckNextSearch() override;
  void RefreshResult() override;
  bool ReadIsStop() override;
  std::unique_ptr<TFolderSearchHandle> CreaterChildSearchHandle() override;

private:
  TTcpSocket *TcpSocket = nullptr;
  std::function<bool()> ContinueTest;
  bool IsMaskTooLong = false;
  TScanFileHash OwnFileHash;
  TScanFolderHash OwnFolderHash;
};

// ---- the requesting side ---------------------------------------------------------------

// The exchange of a search after its request lines were sent: each
// portion read (within the bulk answer bound) into the two result
// dictionaries, handed to RefreshResult, emptied, and answered with the
// stop question. Update is true when the exchange ended in step: the
// storage side's "-1" was read, after a stop too. Otherwise the
// connection has been shut down.
class TNetworkFolderSearchHandle {
public:
  virtual ~TNetworkFolderSearchHandle() = default;
  // Not owned.
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  // Sends request "21" (six bare lines); false when the connection failed.
  bool SendRequest(const std::string &FolderPath, bool IsDeleted, const std::string &SearchName,
                   bool IsEncrypted, const std::string &PasswordExt);
  bool Update();

protected:
  virtual void RefreshResult() = 0;
  // Whether to answer stop to the portion just delivered.
  virtual bool ReadIsStop() = 0;

  TTcpSocket *TcpSocket = nullptr;
  TScanFileHash ResultFileHash;
  TScanFolderHash ResultFolderHash;

private:
  // One line of the storage side within the bulk bound; empty when lost.
  std::string ReadLine();
  // After a stop: the last portion (unless the end came first), "-1", the
  // closing "-1".
  bool ReadToEnd();
  bool LoseConnection();
};

} // namespace vm

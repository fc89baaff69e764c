/*
 * Searches a folder tree for names that fit a mask and delivers the hits in portions over a
 * socket; both ends of the exchange are here. The walk tests the files and folders of one folder,
 * then runs a child handle for each subfolder. All handles of a walk fill the same two result
 * maps, and the pause count and portion time go down to a child and come back. The storage side
 * needs ReadRequest before Search, and waits after each portion for an answer that may stop it.
 * The requesting side answers every portion until the end line arrives.
 */
#include "backup/engine/FolderSearch.h"

#include "backup/engine/CopyFileHandle.h"
#include "backup/engine/FolderTreeText.h"
#include "backup/engine/LocalFolderFind.h"
#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"
#include "foundation/ValueText.h"
#include "network/MySocketUtil.h"

#include <chrono>

namespace vm {

namespace {
constexpr int PauseEvery = 100;
constexpr auto PortionInterval = std::chrono::seconds(1);
} // namespace

// ---- the walk ----------------------------------------------------------------------

TFolderSearchHandle::TFolderSearchHandle(const TClock &Clock)
    : Clock(Clock), RefreshTime(Clock.getMonotonic()) {}

TFolderSearchHandle::~TFolderSearchHandle() = default;

// Dropping the matcher makes the next IsMatch build one from the new mask.
void TFolderSearchHandle::SetSerachName(const std::string &Name) {
  SearchName = Name;
  Matcher.reset();
}

// False means that the file is left out of the search. getDecryptName giving the name back
// unchanged is taken as a sign that this password does not open it, so the file is not listed
// under its stored name.
bool TFolderSearchHandle::getPlainFileName(const std::string &StoredName,
                                           std::string &PlainName) const {
  const std::string undeleted = IsDeleted ? MyFilePath::getUndeleteName(StoredName) : StoredName;
  // An encrypted copy holds only what its password can open.
  if (IsEncrypted && MyFilePath::getDecryptName(undeleted, PasswordExt) == undeleted)
    return false;
  PlainName = MyFilePath::getOrinalName(IsEncrypted, IsDeleted, StoredName, PasswordExt);
  return !PlainName.empty();
}

bool TFolderSearchHandle::IsMatch(const std::string &Name) {
  if (!Matcher)
    Matcher = std::make_shared<TMaskMatcher>(SearchName);
  return Matcher->Check(Name);
}

// A child's result folder is its parent's key for that folder, so keys grow level by level and two
// files of the same name in different folders stay apart.
std::string TFolderSearchHandle::getResultKey(const std::string &Name) const {
  return MyFilePath::getPath(ResultFolderPath) + Name;
}

// The maps are emptied once handed over, so no hit goes out twice. The time is taken after the
// answer, so a slow requester's wait does not use up the next interval. True means go on.
bool TFolderSearchHandle::DeliverPortion() {
  RefreshResult();
  ResultFileHash->clear();
  ResultFolderHash->clear();
  const bool isStop = ReadIsStop();
  RefreshTime = Clock.getMonotonic();
  return !isStop;
}

// Called for every item, but the clock and the portion size are looked at only on each hundredth
// step. A portion goes out when its time is up even if it holds no hits, which gives the requester
// a regular chance to stop the search.
bool TFolderSearchHandle::CheckNextSearch() {
  if (++SleepCount < PauseEvery)
    return true;
  MyPauseUtil::Pause();
  SleepCount = 0;
  if (Clock.getMonotonic() - RefreshTime >= PortionInterval || getIsPortionFull())
    return DeliverPortion();
  return true;
}

// False means that the walk must end or had no result maps, not that nothing was found. Every
// level passes it straight up.
bool TFolderSearchHandle::Update() {
  if (!ResultFileHash || !ResultFolderHash)
    return false;
  {
    // The finder continues the pause count and hands it back, so listing many small folders still
    // leads to pauses.
    TLocalCopyFolderFindHandle finder;
    finder.SetFolderPath(FolderPath);
    finder.SetScanFile(&ScanFileHash);
    finder.SetScanFolder(&ScanFolderHash);
    finder.SetDeepInfo(0, 0);
    finder.SetSleepCount(SleepCount);
    // A folder that cannot be listed holds nothing to find.
    finder.Update();
    SleepCount = finder.ReadSleepCount();
  }
  if (!CheckNextSearch())
    return false;

  for (const auto &[name, file] : ScanFileHash) {
    if (!CheckNextSearch())
      return false;
    std::string plainName;
    if (!getPlainFileName(name, plainName) || !IsMatch(plainName))
      continue;
    // The mask was tested against the plain name, but the hit is reported under the stored one.
    const std::string key = getResultKey(name);
    auto result = std::make_unique<TScanFileInfo>(key);
    result->SetFileInfo(file->FileTime, file->FileSize);
    (*ResultFileHash)[key] = std::move(result);
  }
  // Freed before the descent, so that a deep walk does not hold the file lists of all levels
  // above. The folder list has to stay, because the last loop walks it.
  ScanFileHash.clear();

  for (const auto &[name, folder] : ScanFolderHash) {
    if (!CheckNextSearch())
      return false;
    if (IsMatch(name)) {
      const std::string key = getResultKey(name);
      (*ResultFolderHash)[key] = std::make_unique<TScanFolderInfo>(key);
    }
  }

  // Folders at the limit have had their own entries tested; only their subfolders are left out.
  // True lets the walk go on with the siblings.
  if (Depth >= MaxFolderDepth)
    return true;
  // Every subfolder is entered, whether its name fits the mask or not. A loop of its own puts all
  // hits of this folder ahead of those from below.
  for (const auto &[name, folder] : ScanFolderHash) {
    if (!CheckNextSearch())
      return false;
    std::unique_ptr<TFolderSearchHandle> child = CreaterChildSearchHandle();
    child->SetFolderPath(MyFilePath::getPath(FolderPath) + name);
    child->SearchName = SearchName;
    // The folder loop above has tested at least this name, so the matcher exists by now and the
    // whole tree shares one.
    child->Matcher = Matcher;
    child->SetResultFolderPath(getResultKey(name));
    child->SetEncryptInfo(IsEncrypted, PasswordExt);
    child->SetIsDeleted(IsDeleted);
    child->SetRefreshTime(RefreshTime);
    child->SetSleepCount(SleepCount);
    child->SetResultFile(ResultFileHash);
    child->SetResultFolder(ResultFolderHash);
    child->Depth = Depth + 1;
    const bool isGoOn = child->Update();
    // Taken back before the next sibling starts; otherwise each child would count from an old time
    // and the portions would come too often.
    RefreshTime = child->RefreshTime;
    SleepCount = child->SleepCount;
    if (!isGoOn)
      return false;
  }
  return true;
}

// Hands over what was gathered since the last portion, even if that is nothing. Update does not
// call it, since it runs once per folder and this belongs to the end of the whole search.
void TFolderSearchHandle::LastRefresh() {
  if (!ResultFileHash || !ResultFolderHash)
    return;
  RefreshResult();
  ResultFileHash->clear();
  ResultFolderHash->clear();
}

// ---- the storage side ----------------------------------------------------------------

TNetworkFolderSearchAccessHandle::TNetworkFolderSearchAccessHandle(std::string FolderPath,
                                                                   const TClock &Clock)
    : TFolderSearchHandle(Clock) {
  SetFolderPath(FolderPath);
}

// Reads the last items of SendRequest in the order they were sent. The request word, folder path
// and deleted flag come earlier on the wire and must have been taken off the socket already.
bool TNetworkFolderSearchAccessHandle::ReadRequest() {
  if (!TcpSocket)
    return false;
  TTcpSocket &socket = *TcpSocket;
  const std::string mask = MySocketUtil::RevData(socket);
  const std::string isEncrypted = MySocketUtil::RevData(socket);
  // The password code is empty for plain copies.
  const std::string passwordExt = MySocketUtil::RevData(socket);
  // An empty mask or password code is accepted, but the flag has to hold text. The connection test
  // catches a loss during the last read, where an empty string alone would prove nothing.
  if (isEncrypted.empty() || !socket.IsConnected()) {
    socket.Disconnect();
    return false;
  }
  IsMaskTooLong = mask.size() > SearchMaskLimit;
  SetSerachName(mask);
  SetEncryptInfo(MyBoolean::ReadBool(isEncrypted, false), passwordExt);
  return true;
}

bool TNetworkFolderSearchAccessHandle::Search() {
  if (!TcpSocket)
    return false;
  // The maps belong to this top handle; children get pointers to them in Update.
  SetResultFile(&OwnFileHash);
  SetResultFolder(&OwnFolderHash);
  SetRefreshTime(Clock.getMonotonic());
  // A path outside the owner's folder, or a mask too long to search
  // with, finds nothing; the exchange still ends as always.
  if (!FolderPath.empty() && !IsMaskTooLong)
    Update();
  LastRefresh();
  // Tells whether the exchange came through, not whether anything was found.
  return TcpSocket->IsConnected();
}

// The order is fixed by the requester: it answers each portion, so that answer must be read before
// the end line is sent.
void TNetworkFolderSearchAccessHandle::LastRefresh() {
  TFolderSearchHandle::LastRefresh();
  // The requester's answer to the last portion does not change anything.
  ReadIsStop();
  MySocketUtil::SendData(*TcpSocket, SearchEndLine);
}

// Unlike the portion check, this runs on every step, so a lost connection or a failed ContinueTest
// ends the walk at the next item.
bool TNetworkFolderSearchAccessHandle::CheckNextSearch() {
  if (!TcpSocket->IsConnected() || (ContinueTest && !ContinueTest()))
    return false;
  return TFolderSearchHandle::CheckNextSearch();
}

void TNetworkFolderSearchAccessHandle::RefreshResult() {
  MySocketUtil::SendData(*TcpSocket,
                         TGetNetworkFullFolderResultStrHandle(*ResultFileHash, *ResultFolderHash).get());
}

// A lost connection counts as a stop, so the walk unwinds.
bool TNetworkFolderSearchAccessHandle::ReadIsStop() {
  const std::string answer = MySocketUtil::RevData(*TcpSocket);
  if (answer.empty()) {
    // Lost, or silent for the whole read wait.
    TcpSocket->Disconnect();
    return true;
  }
  return MyBoolean::ReadBool(answer, false);
}

// The path can be empty here because Update sets it next. The socket and the continue test have to
// be passed on, since Update knows nothing of them.
std::unique_ptr<TFolderSearchHandle> TNetworkFolderSearchAccessHandle::CreaterChildSearchHandle() {
  auto child = std::make_unique<TNetworkFolderSearchAccessHandle>(std::string(), Clock);
  child->SetTcpSocket(TcpSocket);
  child->SetContinueTest(ContinueTest);
  return child;
}

// ---- the requesting side ---------------------------------------------------------------

bool TNetworkFolderSearchHandle::SendRequest(const std::string &FolderPath, bool IsDeleted,
                                             const std::string &SearchName, bool IsEncrypted,
                                             const std::string &PasswordExt) {
  if (!TcpSocket)
    return false;
  TTcpSocket &socket = *TcpSocket;
  // The order is what the storage side reads by; the first failed send skips the rest.
  if (MySocketUtil::SendData(socket, FileReqSearch) &&
      MySocketUtil::SendData(socket, FolderPath, TWireTextKind::Name) &&
      MySocketUtil::SendData(socket, IsDeleted) && MySocketUtil::SendData(socket, SearchName) &&
      MySocketUtil::SendData(socket, IsEncrypted) && MySocketUtil::SendData(socket, PasswordExt))
    return true;
  return LoseConnection();
}

std::string TNetworkFolderSearchHandle::ReadLine() {
  TTcpSocket &socket = *TcpSocket;
  TBulkAnswerScope bulk(socket);
  return MySocketUtil::RevData(socket, socket.Setup().Timings.ReadWait);
}

// The answer is false in every case, so callers can return it directly.
bool TNetworkFolderSearchHandle::LoseConnection() {
  TcpSocket->Disconnect();
  return false;
}

// True means that the end line was reached, after a stop as well; false means that the connection
// was missing or given up.
bool TNetworkFolderSearchHandle::Update() {
  if (!TcpSocket)
    return false;
  while (true) {
    TDebugLock::Global().Debug("Wait Search Result");
    const std::string line = ReadLine();
    if (line.empty())
      return LoseConnection();
    if (line == SearchEndLine)
      return true;
    TFindNetworkFullFolderResultHandle(line, ResultFileHash, ResultFolderHash,
                                       TTreeTextNames::RelativePath)
        .Update();
    RefreshResult();
    ResultFileHash.clear();
    ResultFolderHash.clear();
    // The storage side waits for this answer before it walks on, so it never gets more than one
    // portion ahead.
    const bool isStop = ReadIsStop();
    if (!MySocketUtil::SendData(*TcpSocket, isStop))
      return LoseConnection();
    if (isStop)
      return ReadToEnd();
  }
}

// After a stop in mid-walk the storage side still sends its last portion and waits for an answer
// before the end line. That portion is read and dropped, and the true sent back only releases the
// other side. Leaving earlier would leave unread lines on the socket for whatever uses it next.
bool TNetworkFolderSearchHandle::ReadToEnd() {
  const std::string last = ReadLine();
  if (last == SearchEndLine)
    return true; // the stop answered the last portion
  if (last.empty() || !MySocketUtil::SendData(*TcpSocket, true))
    return LoseConnection();
  if (ReadLine() == SearchEndLine)
    return true;
  return LoseConnection();
}

} // namespace vm

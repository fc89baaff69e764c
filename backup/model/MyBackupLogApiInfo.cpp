/*
 * Log changes and window states become objects handed to TBackupChangeSink, while a log refresh
 * reads the XML store straight away and draws through the window interface. The log window, hint
 * window and request queue are reached through process-wide pointers set with Install; a missing
 * window is replaced by a blank one, whereas a missing queue leads to an error line in the day
 * log. A refresh copies the three lists out under the store's lock and draws after the last lock
 * is released. The on/off choice for the job-finish notice and the e-mail settings live in an ini
 * file that is opened anew on each call.
 */
#include "backup/model/MyBackupLogApiInfo.h"

#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupXmlInfo.h"
#include "foundation/DayLog.h"
#include "foundation/MyAppDataUtil.h"
#include "foundation/MyIniFile.h"
#include "foundation/MyXmlUtil.h"
#include "foundation/ProgramFiles.h"

#include <atomic>
#include <mutex>

namespace vm {

namespace {

namespace X = BackupXml;

// Both take ownership of a unique_ptr, so a change object must be filled in completely before it
// is posted and not touched afterwards.
constexpr auto PostFace = &TBackupChangeSink::PostFace;
constexpr auto PostXml = &TBackupChangeSink::PostXml;

// Lets callers draw without a null check when no window is installed: every call is accepted and
// dropped.
class TBlankLogWindow final : public TBackupLogWindow {
public:
  void ClearItems() override {}
  void AddCompletedDate(TDateTime, int32_t) override {}
  void AddCompleted(const std::string &, TDateTime, TDateTime) override {}
  void AddMoreCompleted() override {}
  void AddIncompleted(const std::string &) override {}
  void AddLinkNotFollowed(const std::string &, const std::string &) override {}
};

class TBlankHintWindow final : public TBackupHintWindow {
public:
  void ShowBackupCompleted(const TCompletedHintParams &) override {}
  void ShowTrayBalloon(const std::string &, const std::string &, int32_t) override {}
};

// These pointers do not own what they point to. Whoever installs an object keeps it alive for as
// long as it can still be fetched through Current; installing null goes back to the state without
// one.
std::atomic<TBackupLogWindow *> InstalledLogWindow{nullptr};
std::atomic<TBackupLogRequestQueue *> InstalledLogRequestQueue{nullptr};
std::atomic<TBackupHintWindow *> InstalledHintWindow{nullptr};

// pugixml also lists text and comments as children, and these would otherwise become log entries
// with empty fields.
bool IsElement(TXmlNode node) { return node.type() == pugi::node_element; }

} // namespace

// ---- UI changes of the notices ------------------------------------------------------

class TJobFinishHintFace final : public TFaceChangeInfo {
public:
  // Keeps its own copy of the path, so the notice does not depend on the caller's string still
  // existing when Update runs. The hint window is likewise looked up in Update, not when the face
  // is created.
  explicit TJobFinishHintFace(std::string sourcePath) : SourcePath(std::move(sourcePath)) {}
  void Update() override {
    TBackupHintWindow::Current().ShowTrayBalloon(BackupHintAppApi::JobFinishTitle, SourcePath,
                                                 BackupHintAppApi::JobFinishTimeOutMs);
  }

private:
  std::string SourcePath;
};

// ---- outside interfaces ----------------------------------------------------------------

void TBackupLogWindow::Install(TBackupLogWindow *Window) { InstalledLogWindow.store(Window); }

TBackupLogWindow &TBackupLogWindow::Current() {
  static TBlankLogWindow standIn;
  // Loaded once into a local, so the null test and the dereference see the same pointer even if
  // Install runs in between.
  TBackupLogWindow *window = InstalledLogWindow.load();
  return window ? *window : standIn;
}

void TBackupHintWindow::Install(TBackupHintWindow *Window) { InstalledHintWindow.store(Window); }

TBackupHintWindow &TBackupHintWindow::Current() {
  static TBlankHintWindow standIn;
  TBackupHintWindow *window = InstalledHintWindow.load();
  return window ? *window : standIn;
}

void TBackupLogRequestQueue::Install(TBackupLogRequestQueue *Queue) {
  InstalledLogRequestQueue.store(Queue);
}

// Unlike the two windows this may return null, which lets the caller report a request that nobody
// will handle.
TBackupLogRequestQueue *TBackupLogRequestQueue::Current() {
  return InstalledLogRequestQueue.load();
}

// ---- showing the log ---------------------------------------------------------------------

void TRefreshBackupLogHandle::Update() {
  // Each read catches failures of its own parsing, so a damaged list does not keep the others from
  // being shown. The catch here covers what is left, such as an exception from the window while
  // drawing.
  try {
    ReadCompletedList();
    ReadIncompletedList();
    ReadLinkList();
    ShowLog();
  } catch (...) {
    // A log that cannot be shown shows what it has; no message.
  }
}

void TRefreshBackupLogHandle::ReadCompletedList() {
  TXmlStore *store = TXmlStore::Installed();
  // Without a store the list stays empty, and ShowLog still clears the window.
  if (!store)
    return;
  // Held until the method returns, because the nodes point into the shared document. It is taken
  // separately for each list, so a change to the store may fall between two of them.
  std::lock_guard guard(store->getXmlLock());
  try {
    TXmlNode dates = MyBackupLogXmlReadUtil::ReadCompletedDateLogList(DesItemID, BackupPath);
    for (TXmlNode dateNode : dates.children()) {
      if (!IsElement(dateNode))
        continue;
      TBackupDateLogInfo date;
      date.BackupDate = MyXmlUtil::GetChildDateTimeValue(dateNode, X::BackupDate);
      date.FileCount = MyXmlUtil::GetChildIntValue(dateNode, X::FileCount);
      for (TXmlNode fileNode : dateNode.child(X::CompletedFileLogList).children()) {
        if (!IsElement(fileNode))
          continue;
        TBackupFileLogInfo file;
        file.FilePath = MyXmlUtil::GetChildValue(fileNode, X::FilePath);
        file.FileTime = MyXmlUtil::GetChildDateTimeValue(fileNode, X::FileTime);
        file.BackupTime = MyXmlUtil::GetChildDateTimeValue(fileNode, X::BackupTime);
        // Inserting at the front reverses the stored order, here for files and below for dates:
        // entries stored as 1, 2, 3 are shown as 3, 2, 1.
        date.BackupFileLogList.insert(date.BackupFileLogList.begin(), std::move(file));
      }
      // A date is added after all its files are read, so an exception halfway through drops that
      // date whole and keeps the ones before it.
      BackupCompletedDateLogList.insert(BackupCompletedDateLogList.begin(), std::move(date));
    }
  } catch (...) {
    // What was read so far stays.
  }
}

void TRefreshBackupLogHandle::ReadIncompletedList() {
  TXmlStore *store = TXmlStore::Installed();
  if (!store)
    return;
  std::lock_guard guard(store->getXmlLock());
  try {
    // Shown in reverse of the stored order, like the completed files.
    TXmlNode list = MyBackupLogXmlReadUtil::ReadIncompletedLogList(DesItemID, BackupPath);
    for (TXmlNode node : list.children())
      if (IsElement(node))
        BackupIncompletedList.insert(BackupIncompletedList.begin(),
                                     MyXmlUtil::GetChildValue(node, X::FilePath));
  } catch (...) {
  }
}

void TRefreshBackupLogHandle::ReadLinkList() {
  TXmlStore *store = TXmlStore::Installed();
  if (!store)
    return;
  std::lock_guard guard(store->getXmlLock());
  try {
    // Links are appended, so unlike the other two lists they keep the stored order.
    TXmlNode list = MyBackupLogXmlReadUtil::ReadLinkLogList(DesItemID, BackupPath);
    for (TXmlNode node : list.children())
      if (IsElement(node))
        BackupLinkList.push_back({MyXmlUtil::GetChildValue(node, X::FilePath),
                                  MyXmlUtil::GetChildValue(node, X::LinkTarget)});
  } catch (...) {
  }
}

// Works on the copied lists alone and takes no store lock, so a slow window does not hold up other
// users of the XML.
void TRefreshBackupLogHandle::ShowLog() {
  TBackupLogWindow &window = TBackupLogWindow::Current();
  window.ClearItems();
  for (const auto &date : BackupCompletedDateLogList) {
    window.AddCompletedDate(date.BackupDate, date.FileCount);
    for (const auto &file : date.BackupFileLogList)
      window.AddCompleted(file.FilePath, file.FileTime, file.BackupTime);
    // The stored count can exceed the files listed: with FileCount 120 and 100 entries, the extra
    // line is added after the hundredth. The cast keeps the comparison signed, so a count of -1
    // adds no line instead of turning into a huge unsigned number.
    if (static_cast<int64_t>(date.BackupFileLogList.size()) < date.FileCount)
      window.AddMoreCompleted();
  }
  for (const auto &path : BackupIncompletedList)
    window.AddIncompleted(path);
  for (const auto &link : BackupLinkList)
    window.AddLinkNotFollowed(link.FilePath, link.LinkTarget);
}

// ---- log operations ---------------------------------------------------------------------

void BackupLogApi::AddCompleted(const TBackupLogAddParams &P) { AddCompletedList({P}); }

// Packs neighbouring entries with the same item, source path and day into one change. Only
// neighbours are joined: days 1, 1, 2, 1 give three changes, so input sorted by these keys posts
// the fewest. An empty list posts nothing.
void BackupLogApi::AddCompletedList(const std::vector<TBackupLogAddParams> &List) {
  std::unique_ptr<TBackupLogAddCompletedXml> xml;
  // Points at the first entry of the current group inside List, which stays unchanged during the
  // loop, so the pointer remains valid.
  const TBackupLogAddParams *group = nullptr;
  for (const auto &p : List) {
    // Days are compared without the time, so 09:00 and 17:00 on one date share a change.
    if (!group || p.DesItemID != group->DesItemID || p.SourcePath != group->SourcePath ||
        p.BackupDate.getDate().getValue() != group->BackupDate.getDate().getValue()) {
      if (xml)
        PostXml(std::move(xml));
      xml = std::make_unique<TBackupLogAddCompletedXml>(p.DesItemID, p.SourcePath);
      xml->SetBackupDate(p.BackupDate.getDate());
      group = &p;
    }
    xml->AddFile(p.FilePath, p.FileTime, p.BackupTime);
  }
  // The loop posts a group when the next one begins, so the last group is still waiting here.
  if (xml)
    PostXml(std::move(xml));
}

void BackupLogApi::AddIncompleted(const std::string &DesItemID, const std::string &SourcePath,
                                  const std::string &FilePath) {
  auto xml = std::make_unique<TBackupLogAddIncompletedXml>(DesItemID, SourcePath);
  xml->SetFilePath(FilePath);
  PostXml(std::move(xml));
}

void BackupLogApi::ClearCompleted(const std::string &DesItemID, const std::string &SourcePath) {
  PostXml(std::make_unique<TBackupLogClearCompletedXml>(DesItemID, SourcePath));
}

void BackupLogApi::ClearIncompleted(const std::string &DesItemID,
                                    const std::string &SourcePath) {
  PostXml(std::make_unique<TBackupLogClearIncompletedXml>(DesItemID, SourcePath));
}

void BackupLogApi::SetLinksNotFollowed(const std::string &DesItemID,
                                       const std::string &SourcePath,
                                       std::vector<TBackupLinkLogInfo> Links) {
  auto xml = std::make_unique<TBackupLogSetLinksXml>(DesItemID, SourcePath);
  xml->SetLinks(std::move(Links));
  PostXml(std::move(xml));
}

// Runs at once on the calling thread instead of being posted, and shows a posted change only if
// the store already holds it. The reads add to the handle's lists without clearing them, so a new
// handle for each refresh keeps entries from appearing twice.
void BackupLogApi::RefreshLogFace(const std::string &DesItemID, const std::string &SourcePath) {
  TRefreshBackupLogHandle(DesItemID, SourcePath).Update();
}

// ---- logged-file requests -----------------------------------------------------------------

void BackupLogReadApi::AddLogPathInfo(TBackupLogRequestQueue::TKind Kind,
                                      const TBackupLogReadParams &P) {
  // The queue is fetched once, so the check and the call use the same pointer. All four request
  // kinds pass through here.
  if (TBackupLogRequestQueue *queue = TBackupLogRequestQueue::Current()) {
    queue->AddLogPathInfo(Kind, P);
    return;
  }
  MyDayLog::WriteErrorLine("no backup-log handler: the logged file " + P.FilePath +
                           " is not looked for");
}

void BackupLogReadApi::LocalPreview(const TBackupLogReadParams &P) {
  AddLogPathInfo(TBackupLogRequestQueue::TKind::LocalPreview, P);
}

void BackupLogReadApi::LocalRestore(const TBackupLogReadParams &P) {
  AddLogPathInfo(TBackupLogRequestQueue::TKind::LocalRestore, P);
}

void BackupLogReadApi::NetworkPreview(const TBackupLogReadParams &P) {
  AddLogPathInfo(TBackupLogRequestQueue::TKind::NetworkPreview, P);
}

void BackupLogReadApi::NetworkRestore(const TBackupLogReadParams &P) {
  AddLogPathInfo(TBackupLogRequestQueue::TKind::NetworkRestore, P);
}

// ---- states of the backup-log window --------------------------------------------------------

void BackupLogAppApi::StartLoading() { PostFace(std::make_unique<TLogFileStartFace>()); }

void BackupLogAppApi::StopLoading() { PostFace(std::make_unique<TLogFileStopFace>()); }

void BackupLogAppApi::FileNotExist() { PostFace(std::make_unique<TLogFileNotExistFace>()); }

void BackupLogAppApi::CloudPcBusy() { PostFace(std::make_unique<TLogFileBusyFace>()); }

void BackupLogAppApi::CloudPcNotConn() { PostFace(std::make_unique<TLogFileNotConnFace>()); }

void BackupLogAppApi::StartRestore() { PostFace(std::make_unique<TLogFileStartRestore>()); }

// ---- notices ------------------------------------------------------------------------------

void BackupHintAppApi::SetBackupReal(bool IsBackupReal) {
  PostXml(std::make_unique<TBackupSetReallyXml>(IsBackupReal));
}

void BackupHintAppApi::ShowBackupCompleted(const TCompletedHintParams &P) {
  // A backup that copied no files gives no notice.
  if (P.BackupFileList.empty())
    return;
  PostFace(std::make_unique<TFrmBackupCompletedHintFace>(P));
}

void BackupHintAppApi::ShowBackuping(const std::string &, const std::string &) {}

// The setting is read when the notice is requested, so a change applies from the next request; a
// notice already posted is not checked again.
void BackupHintAppApi::ShowJobFinishHint(const std::string &SourcePath) {
  if (MyBackupSettingIni::ReadIsShowJobFinish())
    PostFace(std::make_unique<TJobFinishHintFace>(SourcePath));
}

// ---- setting.ini --------------------------------------------------------------------------

std::string MyBackupSettingIni::getFilePath() {
  // No separator is added between the two parts, so one of them has to bring it.
  return MyAppDataUtil::getPath() + std::string(ProgramFiles::SettingFile);
}

bool MyBackupSettingIni::ReadIsShowJobFinish() {
  // A missing key counts as true, so the notice appears until it is switched off; sending e-mail
  // below defaults to false.
  return TMyIniFile(getFilePath()).ReadBool(ShowHintSection, JobFinishKey, true);
}

bool MyBackupSettingIni::WriteIsShowJobFinish(bool IsShow) {
  TMyIniFile ini(getFilePath());
  ini.WriteBool(ShowHintSection, JobFinishKey, IsShow);
  return ini.UpdateFile();
}

bool MyBackupSettingIni::ReadIsSendEmail() {
  return TMyIniFile(getFilePath()).ReadBool(SendEmailSection, IsSendEmailKey, false);
}

std::string MyBackupSettingIni::ReadEmailAddress() {
  return TMyIniFile(getFilePath()).ReadString(SendEmailSection, EmailAddressKey, "");
}

// Both keys are set on one ini object before the single UpdateFile call, whose result tells the
// caller how saving went.
bool MyBackupSettingIni::WriteSendEmail(bool IsSendEmail, const std::string &EmailAddress) {
  TMyIniFile ini(getFilePath());
  ini.WriteString(SendEmailSection, EmailAddressKey, EmailAddress);
  ini.WriteBool(SendEmailSection, IsSendEmailKey, IsSendEmail);
  return ini.UpdateFile();
}

} // namespace vm

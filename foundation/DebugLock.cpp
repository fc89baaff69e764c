/*
 * Keeps a locked list of rows, one per registered thread, and turns it into a text report or
 * copies. A thread gets an id from NewThreadId, is added under it, and binds it to itself; from
 * then on Debug finds the caller's row through the thread-local id. The free-standing helpers at
 * the end reach the single Global table, while the other methods work on whichever table they are
 * called on.
 */
#include "foundation/DebugLock.h"

#include <algorithm>
#include <atomic>

namespace vm {

namespace {
// Each thread sees its own copy; 0 means that no id is bound, and Debug then drops the report.
thread_local uint32_t CurrentId = 0;
// Starts at 1 because 0 is taken as "no id".
std::atomic<uint32_t> NextId{1};

const std::string CRLF = "\r\n";
} // namespace

TDebugLock::TDebugLock(const TClock &clock) : Clock(clock) {}

TDebugLock::~TDebugLock() { Clean(); }

void TDebugLock::Lock() { FLock.lock(); }
void TDebugLock::Unlock() { FLock.unlock(); }

void TDebugLock::Clean() {
  std::lock_guard guard(FLock);
  FList.clear();
}

void TDebugLock::AddDebug(uint32_t ThreadId, const std::string &ThreadName) {
  auto item = std::make_unique<TDebugLockItem>();
  item->ThreadId = ThreadId;
  item->ThreadName = ThreadName;
  // The tick is set at registration too, so a thread that has not reported yet shows its age since
  // then.
  item->LastTick = Clock.getTickCount();
  std::lock_guard guard(FLock);
  FList.push_back(std::move(item));
}

void TDebugLock::RemoveDebug(uint32_t ThreadId) {
  // Declared outside the locked block so that the row is freed after the lock is released.
  std::unique_ptr<TDebugLockItem> removed;
  {
    std::lock_guard guard(FLock);
    auto it = std::find_if(FList.begin(), FList.end(),
                           [&](const auto &item) { return item->ThreadId == ThreadId; });
    if (it == FList.end())
      return;
    removed = std::move(*it);
    FList.erase(it);
  }
}

void TDebugLock::Debug(const std::string &Msg) {
  uint32_t id = MyThreadDebugUtil::CurrentThreadId();
  if (id == 0)
    return;
  std::lock_guard guard(FLock);
  for (auto &item : FList) {
    if (item->ThreadId != id)
      continue;
    // The older text is moved out before MsgLast is overwritten; in the other order both fields
    // would show the new text.
    item->Msg = std::move(item->MsgLast);
    item->MsgLast = Msg;
    item->LastTick = Clock.getTickCount();
    return;
  }
}

void TDebugLock::Debug(const std::string &MsgType, const std::string &MsgStr) {
  Debug(MsgType + ": " + MsgStr);
}

void TDebugLock::DebugFile(const std::string &Msg, const std::string &FilePath) {
  // Copy paths use "\", local paths "/": the file name follows the last of either.
  auto cut = FilePath.find_last_of("\\/");
  std::string name = cut == std::string::npos ? FilePath : FilePath.substr(cut + 1);
  // A path that ends in a separator, such as "a/b/", leaves no name after the cut, so the whole
  // path is reported.
  if (name.empty())
    name = FilePath;
  Debug(Msg, name);
}

std::string TDebugLock::TrackDebug() {
  std::lock_guard guard(FLock);
  std::string text = "--TDebugLock.TrackDebug--" + CRLF + CRLF;
  // Read under the lock, so no row holds a tick taken after it; a later tick would make the
  // unsigned difference below huge.
  uint32_t now = Clock.getTickCount();
  for (const auto &item : FList) {
    text += "ThreadId: " + std::to_string(item->ThreadId) + CRLF;
    text += "ThreadName: " + item->ThreadName + CRLF;
    text += "Msg: " + item->Msg + CRLF;
    text += "LastMsg: " + item->MsgLast + CRLF;
    // For example, LastTick 4294967290 and now 4 give 10.
    uint32_t since = now - item->LastTick; // unsigned: right across a wrap
    text += "LastTick: " + std::to_string(since) + CRLF;
    text += CRLF;
  }
  return text;
}

std::vector<TDebugLockItem> TDebugLock::getItems() {
  std::lock_guard guard(FLock);
  std::vector<TDebugLockItem> items;
  items.reserve(FList.size());
  for (const auto &item : FList)
    items.push_back(*item);
  return items;
}

size_t TDebugLock::Count() {
  std::lock_guard guard(FLock);
  return FList.size();
}

TDebugLock &TDebugLock::Global() {
  // Never destroyed: threads may still unregister during static destruction.
  static TDebugLock *table = new TDebugLock();
  return *table;
}

uint32_t MyThreadDebugUtil::NewThreadId() { return NextId.fetch_add(1); }

uint32_t MyThreadDebugUtil::CurrentThreadId() { return CurrentId; }

void MyThreadDebugUtil::BindCurrentThread(uint32_t ThreadId) { CurrentId = ThreadId; }

void MyThreadDebugUtil::AddDebug(uint32_t ThreadId, const std::string &ThreadName) {
  // A failed registration must not stop the thread from being created; without a row its reports
  // are simply dropped.
  try {
    TDebugLock::Global().AddDebug(ThreadId, ThreadName);
  } catch (...) {
  }
}

void MyThreadDebugUtil::RemoveDebug(uint32_t ThreadId) {
  // Called from the destructor of TDebugThread, where an escaping exception would end the process.
  try {
    TDebugLock::Global().RemoveDebug(ThreadId);
  } catch (...) {
  }
}

} // namespace vm

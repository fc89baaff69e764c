/*
 * Runs each accepted connection's handler on its own thread and keeps the count within two bounds.
 * A thread sits in Running while it works, moves itself to EndedThreads through Ended, and is
 * joined by a later Start or by StopRun. Lock guards both lists and IsRun, and joins happen
 * without it.
 */
#include "network/ConnThreads.h"

#include "foundation/DayLog.h"

#include <exception>

namespace vm {

void TConnThreads::TConnThread::Execute() {
  try {
    // The handler takes ownership of the socket. Catching its failure lets Ended still run;
    // otherwise the entry would stay in Running and count against the bounds.
    Work(std::move(Socket));
  } catch (const std::exception &error) {
    MyDayLog::WriteErrorLine(std::string("a connection was ended because its handler failed: ") +
                             error.what());
  }
  Socket.reset();
  Owner.Ended(*this);
}

TConnThreads::~TConnThreads() { StopRun(); }

bool TConnThreads::Start(std::unique_ptr<TTcpSocket> Socket, TWork Work) {
  std::unique_ptr<TTcpSocket> refused;
  std::list<std::unique_ptr<TConnThread>> ended;
  bool isRun = false;
  {
    std::lock_guard guard(Lock);
    isRun = IsRun;
    // Once stopped, only the stop frees threads.
    if (isRun)
      ended.swap(EndedThreads);
    size_t fromThere = 0;
    for (const auto &entry : Running)
      fromThere += entry.RemoteIp == Socket->getRemoteIp();
    // With seven connections from one address running, an eighth is accepted and a ninth refused.
    if (!isRun || Running.size() >= MaxThreads || fromThere >= MaxPerAddress) {
      refused = std::move(Socket);
    } else {
      // The address is copied first because the socket is moved into the thread below.
      const std::string remoteIp = Socket->getRemoteIp();
      auto &entry = Running.emplace_back();
      entry.RemoteIp = remoteIp;
      entry.Thread = std::make_unique<TConnThread>(*this, std::move(Socket), std::move(Work));
      // Started under Lock, so even a handler that returns at once cannot look for its entry in
      // Ended before the entry is complete.
      entry.Thread->Start();
    }
  }
  // Joined and closed outside the lock.
  ended.clear();
  if (!refused)
    return true;
  // A refusal after the stop is not logged, only one caused by the bounds.
  if (isRun && Refusals.Take(refused->getRemoteIp()))
    MyDayLog::WriteErrorLine("a connection from " + refused->getRemoteIp() +
                             " was closed: too many connections are opening");
  return false;
}

void TConnThreads::Ended(TConnThread &Thread) {
  std::lock_guard guard(Lock);
  for (auto entry = Running.begin(); entry != Running.end(); ++entry)
    if (entry->Thread.get() == &Thread) {
      // Joined by the next start or the stop, never by itself.
      EndedThreads.push_back(std::move(entry->Thread));
      Running.erase(entry);
      return;
    }
}

void TConnThreads::StopRun() {
  {
    std::lock_guard guard(Lock);
    IsRun = false;
  }
  // Each running thread moves itself to the ended ones as it returns.
  for (;;) {
    std::list<std::unique_ptr<TConnThread>> ended;
    TConnThread *running = nullptr;
    {
      std::lock_guard guard(Lock);
      ended.swap(EndedThreads);
      if (!Running.empty())
        running = Running.front().Thread.get();
    }
    ended.clear();
    if (!running)
      return;
    // Lock is free during this wait because the thread needs it in Ended. The next round then
    // collects and joins that thread.
    running->WaitFor();
  }
}

size_t TConnThreads::getCount() {
  std::lock_guard guard(Lock);
  return Running.size();
}

size_t TConnThreads::getCount(const std::string &RemoteIp) {
  std::lock_guard guard(Lock);
  size_t count = 0;
  for (const auto &entry : Running)
    count += entry.RemoteIp == RemoteIp;
  return count;
}

} // namespace vm

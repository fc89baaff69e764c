#include "foundation/DebugThread.h"

#include "foundation/DebugLock.h"

#include <cstdio>
#include <cstdlib>

namespace vm {

TDebugThread::TDebugThread(std::string ThreadName)
    : Id(MyThreadDebugUtil::NewThreadId()), Name(std::move(ThreadName)) {
  MyThreadDebugUtil::AddDebug(Id, Name);
}

TDebugThread::~TDebugThread() {
  if (Thread.joinable()) {
    // Its Execute may still run on members that are already gone; joining
    // here could also wait for ever on a signal nobody sets.
    std::fprintf(stderr,
                 "vaultmoor: thread %s (%u) freed while it may still run; its owner must "
                 "Stop it before freeing it\n",
                 Name.c_str(), Id);
    std::fflush(stderr);
    std::abort();
  }
  MyThreadDebugUtil::RemoveDebug(Id);
}

void TDebugThread::Start() {
  if (Started.exchange(true))
    return;
  Thread = std::thread([this] { Run(); });
}

void TDebugThread::WaitFor() {
  if (Thread.joinable() && Thread.get_id() != std::this_thread::get_id())
    Thread.join();
}

void TDebugThread::Stop() {
  Terminate();
  Wake();
  WaitFor();
}

void TDebugThread::Run() {
  MyThreadDebugUtil::BindCurrentThread(Id);
  try {
    Execute();
  } catch (...) {
    // A worker never takes the process down; its owner sees it ended.
  }
  MyThreadDebugUtil::BindCurrentThread(0);
}

} // namespace vm

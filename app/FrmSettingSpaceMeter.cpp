/*
 * Measures free space on a worker thread and posts the result back through the dispatcher to
 * Finished. IsRunning and NextPathList are used on the UI thread only and need no lock; the shared
 * IsAlive flag is what both threads read.
 */
#include "app/FrmSettingSpaceMeter.h"

#include "foundation/UiDispatcher.h"

namespace vm {

TSharePathSpaceMeter::TSharePathSpaceMeter(TUiDispatcher &Dispatcher,
                                           TfrmSettingApi::TFreeSpace FreeSpace, TOnDone OnDone)
    : Dispatcher(Dispatcher), FreeSpace(std::move(FreeSpace)), OnDone(std::move(OnDone)),
      IsAlive(std::make_shared<std::atomic<bool>>(true)) {}

TSharePathSpaceMeter::~TSharePathSpaceMeter() {
  // Cleared before the join, so a worker still measuring skips its post. Answers already queued
  // hold their own share of the flag and can test it after the meter is gone.
  IsAlive->store(false);
  if (Worker.joinable())
    Worker.join();
}

void TSharePathSpaceMeter::Start(std::vector<std::string> PathList) {
  if (IsRunning) {
    // Overwrites a waiting request: with A running, asking for B and then C measures only C next.
    NextPathList = std::move(PathList);
    return;
  }
  Launch(std::move(PathList));
}

void TSharePathSpaceMeter::Launch(std::vector<std::string> PathList) {
  // Assigning to a std::thread that is still joinable would end the program, so the finished
  // worker is joined first.
  if (Worker.joinable())
    Worker.join();
  IsRunning = true;
  Worker = std::thread([this, paths = std::move(PathList), freeSpace = FreeSpace,
                        isAlive = IsAlive] {
    TSpace space = TfrmSettingApi::getSharePathSpace(paths, freeSpace);
    if (!isAlive->load())
      return;
    Dispatcher.Post([this, isAlive, space = std::move(space)] {
      if (isAlive->load())
        Finished(space);
    });
  });
}

void TSharePathSpaceMeter::Finished(const TSpace &Space) {
  IsRunning = false;
  // A waiting request makes this answer outdated, so it is dropped and the next measuring starts.
  if (NextPathList) {
    std::vector<std::string> next = std::move(*NextPathList);
    NextPathList.reset();
    Launch(std::move(next));
    return;
  }
  if (OnDone)
    OnDone(Space);
}

} // namespace vm

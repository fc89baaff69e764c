#pragma once
// The free space of the shared folders, measured on a thread of its own so
// that a slow or hung volume never holds up the settings window. Each
// answer comes back on the UI thread. A measuring asked while one runs is
// done after it, with the latest folders; only the latest answer is told.

#include "app/SettingHandle.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vm {

class TUiDispatcher;

class TSharePathSpaceMeter {
public:
  using TSpace = std::map<std::string, std::string>;
  using TOnDone = std::function<void(const TSpace &Space)>;

  TSharePathSpaceMeter(TUiDispatcher &Dispatcher, TfrmSettingApi::TFreeSpace FreeSpace,
                       TOnDone OnDone);
  // Waits for a measuring under way; its answer is not told.
  ~TSharePathSpaceMeter();
  TSharePathSpaceMeter(const TSharePathSpaceMeter &) = delete;
  TSharePathSpaceMeter &operator=(const TSharePathSpaceMeter &) = delete;

  // UI thread; returns at once.
  void Start(std::vector<std::string> PathList);
  bool getIsRunning() const { return IsRunning; }

private:
  void Launch(std::vector<std::string> PathList);
  void Finished(const TSpace &Space);

  TUiDispatcher &Dispatcher;
  TfrmSettingApi::TFreeSpace FreeSpace;
  TOnDone OnDone;
  // Cleared when the meter goes: answers posted before are dropped.
  std::shared_ptr<std::atomic<bool>> IsAlive;
  std::thread Worker;
  bool IsRunning = false;
  std::optional<std::vector<std::string>> NextPathList;
};

} // namespace vm

#pragma once
// The storage folders' rows in the settings dialog's "Share" list. Every
// change of the storage folders (the start-up read, the first run's
// default folder, a mobile box, the dialog's own apply) may come from any
// thread; its row change runs on the UI thread through the UI queue and
// edits the list of the program's settings while they stand, then shows
// it in the window when that is open. Made before the settings, freed
// after them: a row change that finds no settings does nothing.

#include "backup/model/MyCloudFaceInfo.h"
#include "foundation/ChangeInfo.h"

#include <functional>
#include <string>

namespace vm {

class TProgramSettings;

class TSettingCloudPathRows final : public TCloudPathRows {
public:
  // The program's settings, or nothing while there are none; asked on the
  // UI thread.
  using TFindSettings = std::function<TProgramSettings *()>;
  using TQueue = std::function<void(std::unique_ptr<TFaceChangeInfo>)>;
  explicit TSettingCloudPathRows(TFindSettings FindSettings,
                                 TQueue Queue = &TFaceChangeInfo::AddChange);

  void AddRow(const std::string &CloudPath) override;
  void RemoveRow(const std::string &CloudPath) override;

private:
  TFindSettings FindSettings;
  TQueue Queue;
};

// What a row change does to the settings' list (UI thread): a row for a
// folder no row shows yet, or the folder's row gone; the window, when it
// is open, shows the list again.
class SettingCloudPathRowUtil {
public:
  static void AddRow(TProgramSettings &Settings, const std::string &CloudPath);
  static void RemoveRow(TProgramSettings &Settings, const std::string &CloudPath);
};

} // namespace vm

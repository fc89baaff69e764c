/*
 * Turns each row change into a queued object that looks up the settings when it runs, edits their
 * folder list and refreshes an open window. The queued object holds its own copies of the finder
 * and the path, so it does not need its maker any more. A change that leaves the list as it was
 * causes no refresh.
 */
#include "app/SettingCloudPathRows.h"

#include "app/ProgramSettings.h"

#include <algorithm>

namespace vm {

namespace {

class TCloudPathRowFace final : public TFaceChangeInfo {
public:
  TCloudPathRowFace(TSettingCloudPathRows::TFindSettings FindSettings, std::string CloudPath,
                    bool IsAdd)
      : FindSettings(std::move(FindSettings)), CloudPath(std::move(CloudPath)), IsAdd(IsAdd) {}

  void Update() override {
    // Asked now and not when queued, because the settings may have gone in between.
    TProgramSettings *settings = FindSettings ? FindSettings() : nullptr;
    if (!settings)
      return;
    if (IsAdd)
      SettingCloudPathRowUtil::AddRow(*settings, CloudPath);
    else
      SettingCloudPathRowUtil::RemoveRow(*settings, CloudPath);
  }

private:
  TSettingCloudPathRows::TFindSettings FindSettings;
  std::string CloudPath;
  bool IsAdd;
};

} // namespace

TSettingCloudPathRows::TSettingCloudPathRows(TFindSettings FindSettings, TQueue Queue)
    : FindSettings(std::move(FindSettings)), Queue(std::move(Queue)) {}

void TSettingCloudPathRows::AddRow(const std::string &CloudPath) {
  Queue(std::make_unique<TCloudPathRowFace>(FindSettings, CloudPath, true));
}

void TSettingCloudPathRows::RemoveRow(const std::string &CloudPath) {
  Queue(std::make_unique<TCloudPathRowFace>(FindSettings, CloudPath, false));
}

void SettingCloudPathRowUtil::AddRow(TProgramSettings &Settings, const std::string &CloudPath) {
  std::vector<std::string> &rows = Settings.getForm().lvSharePath;
  // Compares the exact text: the same folder written with and without a trailing slash makes two
  // rows.
  if (std::find(rows.begin(), rows.end(), CloudPath) != rows.end())
    return;
  rows.push_back(CloudPath);
  if (Settings.getForm().IsShown)
    Settings.ShowValues();
}

void SettingCloudPathRowUtil::RemoveRow(TProgramSettings &Settings, const std::string &CloudPath) {
  if (std::erase(Settings.getForm().lvSharePath, CloudPath) == 0)
    return;
  if (Settings.getForm().IsShown)
    Settings.ShowValues();
}

} // namespace vm

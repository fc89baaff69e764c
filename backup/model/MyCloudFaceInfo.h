#pragma once
// The storage-folder rows of the settings dialog: one row per folder,
// carrying the folder path. The dialog's view model takes them once the
// dialog exists; until then the stand-in takes its place.

#include <atomic>
#include <string>

namespace vm {

class TCloudPathRows {
public:
  virtual ~TCloudPathRows() = default;
  // A row for the folder when none carries it yet.
  virtual void AddRow(const std::string &CloudPath) = 0;
  virtual void RemoveRow(const std::string &CloudPath) = 0;
};

// Until the settings dialog has its folder list: each row change is
// written to the day log and counted.
class TCloudPathRowsStandIn final : public TCloudPathRows {
public:
  void AddRow(const std::string &CloudPath) override;
  void RemoveRow(const std::string &CloudPath) override;
  int getDroppedCount() const { return DroppedCount.load(); }

private:
  std::atomic<int> DroppedCount{0};
};

} // namespace vm

#pragma once
// The storage-folder rows of the settings dialog: one row per folder,
// carrying the folder path. The program's rows edit the dialog's list
// through the UI queue.

#include <string>

namespace vm {

class TCloudPathRows {
public:
  virtual ~TCloudPathRows() = default;
  // A row for the folder when none carries it yet.
  virtual void AddRow(const std::string &CloudPath) = 0;
  virtual void RemoveRow(const std::string &CloudPath) = 0;
};

} // namespace vm

#pragma once
// The list of the child-to panel beside "Restore to...": the names of the
// entries of one folder that are restored together, each with the icon of
// its kind. Edited on the UI thread only; the panel shows it through the
// generic view adapter.
//
// An entry is the name, "|" and a Boolean text (true for a file, "-1" or
// "0" as the restore page writes it). A name may itself hold "|": the
// Boolean is after the last one. An entry without a name or without a
// readable Boolean is left out.

#include "foundation/ViewModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

struct TRestoreChildData {
  std::string FileName;
  bool IsFile = false;
  int32_t ImageIndex = -1;
};

class TRestoreChildToInfo {
public:
  static constexpr const char *FileNameCaption = "File Name";

  TRestoreChildToInfo();

  // One entry read; nothing when it is left out.
  static std::optional<TRestoreChildData> ReadEntry(std::string_view Entry);
  // A Boolean text as the program writes and reads them: a whole number
  // (0 false, any other true) or "true"/"false" in any case.
  static std::optional<bool> ReadBool(std::string_view Text);

  // The panel's caption: the folder the entries are in.
  void SetTitle(std::string Value) { Title = std::move(Value); }
  const std::string &getTitle() const { return Title; }
  // Replaces the rows by the readable entries, in order.
  void ShowChild(const std::vector<std::string> &ChildList);

  int Count() const { return LvFiles.Root()->ChildCount(); }
  const TRestoreChildData *Row(int Index) const;

  TViewTree<TRestoreChildData> LvFiles;

private:
  std::string Title;
};

} // namespace vm

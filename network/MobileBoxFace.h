#pragma once
// The Mobile page's rows without their widget: one row per shared path,
// keyed by the path, in the order the rows were added. Only the UI changes
// below edit them, on the UI thread; each finds its row by the path and
// does nothing when it is missing.

#include "foundation/ChangeInfo.h"
#include "foundation/ViewModel.h"

#include <cstdint>
#include <string>

namespace vm {

// One row of the Mobile page.
struct TMobileBoxData {
  std::string Path;
  bool IsFile = false;
  // The path's icon in the shared icon list.
  int32_t MainIcon = -1;
};

using TMobileBoxTree = TViewTree<TMobileBoxData>;

// The owner of the Mobile page's rows, one per program.
class TMobileBoxFaceInfo {
public:
  TMobileBoxFaceInfo();
  // Columns: "Path" (with the path's icon).
  TMobileBoxTree VstMobileBox;
};

class TMobileBoxChangeFace : public TFaceChangeInfo {
public:
  explicit TMobileBoxChangeFace(TMobileBoxTree &VstMobileBox) : VstMobileBox(VstMobileBox) {}

protected:
  TMobileBoxTree &VstMobileBox;
};

class TMobileBoxWriteFace : public TMobileBoxChangeFace {
public:
  TMobileBoxWriteFace(TMobileBoxTree &VstMobileBox, std::string Path)
      : TMobileBoxChangeFace(VstMobileBox), Path(std::move(Path)) {}

protected:
  // The row whose path equals; false when there is none.
  bool FindMobileBoxNode();
  std::string Path;
  TViewNode *MobileBoxNode = nullptr;
  const TMobileBoxData *MobileBoxData = nullptr;
};

// Appends a row for the path when none shows it yet.
class TMobileBoxAddFace final : public TMobileBoxWriteFace {
public:
  using TMobileBoxWriteFace::TMobileBoxWriteFace;
  void SetIsFile(bool Value) { IsFile = Value; }
  void Update() override;

private:
  bool IsFile = false;
};

class TMobileBoxRemoveFace final : public TMobileBoxWriteFace {
public:
  using TMobileBoxWriteFace::TMobileBoxWriteFace;
  void Update() override;
};

} // namespace vm

#pragma once
// The mobile box: the files and folders this computer shares with the
// mobile devices of its group (computers whose device type is "ios"), in
// the order they were added. The list is touched only through its access
// objects, which hold the data set's lock for their own life; readers hand
// out copies.

#include "foundation/DataInfo.h"

#include <atomic>
#include <string>
#include <vector>

namespace vm {

struct TMobileBoxInfo {
  std::string Path;
  bool IsFile = false;
};

using TMobileBoxList = std::vector<TMobileBoxInfo>;

// The data set ("MyMobileBox"), one per program.
class TMyMobileBox : public TMyDataInfo {
public:
  TMobileBoxList MobileBoxList;
};

// Whether the Mobile page's button is to show: set when a mobile-box entry
// is added or read, and when a storage folder for mobile devices is read.
// One per program, next to its mobile box; it never goes back to false.
class TMobileBoxExist {
public:
  void SetIsExistMobileBox() { IsExistMobileBox.store(true); }
  bool getIsExistMobileBox() const { return IsExistMobileBox.load(); }

private:
  std::atomic<bool> IsExistMobileBox{false};
};

// ---- access objects ---------------------------------------------------------

class TMobileBoxListAccessInfo : public TDataAccessInfo<TMyMobileBox> {
public:
  explicit TMobileBoxListAccessInfo(TMyMobileBox &MyMobileBox)
      : TDataAccessInfo(MyMobileBox), MobileBoxList(Data.MobileBoxList) {}

protected:
  TMobileBoxList &MobileBoxList;
};

// One entry, found by its path (the first that equals it exactly).
class TMobileBoxAccessInfo : public TMobileBoxListAccessInfo {
public:
  TMobileBoxAccessInfo(TMyMobileBox &MyMobileBox, std::string Path)
      : TMobileBoxListAccessInfo(MyMobileBox), Path(std::move(Path)) {}

protected:
  // False when no entry has the path; MobileBoxIndex is then -1.
  bool FindMobileBoxInfo();
  std::string Path;
  int MobileBoxIndex = -1;
  TMobileBoxInfo *MobileBoxInfo = nullptr;
};

class TMobileBoxWriteInfo : public TMobileBoxAccessInfo {
public:
  using TMobileBoxAccessInfo::TMobileBoxAccessInfo;
};

// Appends the entry when its path is not in the list yet.
class TMobileBoxAddInfo final : public TMobileBoxWriteInfo {
public:
  using TMobileBoxWriteInfo::TMobileBoxWriteInfo;
  void SetIsFile(bool Value) { IsFile = Value; }
  // True when the entry was added.
  bool Update();

private:
  bool IsFile = false;
};

class TMobileBoxRemoveInfo final : public TMobileBoxWriteInfo {
public:
  using TMobileBoxWriteInfo::TMobileBoxWriteInfo;
  // True when an entry was removed.
  bool Update();
};

class TMobileBoxReadPathList final : public TMobileBoxListAccessInfo {
public:
  using TMobileBoxListAccessInfo::TMobileBoxListAccessInfo;
  // Every path, in list order.
  std::vector<std::string> get();
};

class MobileBoxReadUtil {
public:
  static std::vector<std::string> ReadPathList(TMyMobileBox &MyMobileBox);
};

} // namespace vm

#pragma once
// The operations on the mobile box: the only way it changes. Each runs its
// steps in a fixed order: the model, the Mobile page's row, the Mobile
// button's flag (adds only), then the store. Every step finds its entry,
// row or store item by the path, so sharing a path twice leaves one of
// each. What the operations reach beyond the model is handed to them in
// TMobileBoxParts, one set per program.

#include "backup/model/MyCloudInfo.h"
#include "foundation/ChangeInfo.h"
#include "network/MobileBox.h"
#include "network/MobileBoxFace.h"

#include <memory>
#include <string>

namespace vm {

// Where the operations' row and store changes go.
class TMobileBoxPosts {
public:
  virtual ~TMobileBoxPosts() = default;
  virtual void PostFace(std::unique_ptr<TFaceChangeInfo> Change) = 0;
  virtual void PostXml(std::unique_ptr<TXmlChangeInfo> Change) = 0;
};

// The program's UI queue and XML queue; a save follows a store change soon.
class TMobileBoxQueues final : public TMobileBoxPosts {
public:
  void PostFace(std::unique_ptr<TFaceChangeInfo> Change) override;
  void PostXml(std::unique_ptr<TXmlChangeInfo> Change) override;
};

struct TMobileBoxParts {
  TMyMobileBox &MyMobileBox;
  TMobileBoxFaceInfo &Faces;
  TMobileBoxExist &Exist;
  TMobileBoxPosts &Posts;
};

class TMobileBoxWriteHandle {
public:
  TMobileBoxWriteHandle(TMobileBoxParts &Parts, std::string Path)
      : Parts(Parts), Path(std::move(Path)) {}
  virtual ~TMobileBoxWriteHandle() = default;
  TMobileBoxWriteHandle(const TMobileBoxWriteHandle &) = delete;
  TMobileBoxWriteHandle &operator=(const TMobileBoxWriteHandle &) = delete;

protected:
  TMobileBoxParts &Parts;
  std::string Path;
};

// An entry read from the store: model, row and flag, nothing written back.
class TMobileBoxReadHandle : public TMobileBoxWriteHandle {
public:
  using TMobileBoxWriteHandle::TMobileBoxWriteHandle;
  void SetIsFile(bool Value) { IsFile = Value; }
  virtual void Update();

protected:
  void AddToInfo();
  void AddToFace();
  void SetToExist();
  bool IsFile = false;
};

// A path the user shares: as read, then into the store.
class TMobileBoxAddHandle final : public TMobileBoxReadHandle {
public:
  using TMobileBoxReadHandle::TMobileBoxReadHandle;
  void Update() override;

private:
  void AddToXml();
};

class TMobileBoxRemoveHandle final : public TMobileBoxWriteHandle {
public:
  using TMobileBoxWriteHandle::TMobileBoxWriteHandle;
  void Update();

private:
  void RemoveFromInfo();
  void RemoveFromFace();
  void RemoveFromXml();
};

// Called by the Mobile page's "Share File", "Share Folder" and "Remove"
// and by files dropped on it. An empty path is refused.
class MobileBoxApi {
public:
  static void AddItem(TMobileBoxParts &Parts, const std::string &Path, bool IsFile);
  static void RemoveItem(TMobileBoxParts &Parts, const std::string &Path);
  // After the start-up read: the Mobile button shows when the mobile box
  // held an entry or a storage folder for mobile devices holds an item.
  static bool ReadIsShowButton(const TMobileBoxExist &Exist, const TMyCloudInfo &Cloud);
};

} // namespace vm

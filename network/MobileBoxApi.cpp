/*
 * Carries one add or remove of a shared path through every place that shows or keeps it. The model
 * changes at once on the calling thread, while the row and store changes are handed to Parts.Posts
 * as objects to be run later. An entry read from the store goes through the same steps as a user's
 * add, without the store step.
 */
#include "network/MobileBoxApi.h"

#include "foundation/DayLog.h"
#include "foundation/MyXmlUtil.h"
#include "network/MobileBoxXml.h"

namespace vm {

void TMobileBoxQueues::PostFace(std::unique_ptr<TFaceChangeInfo> Change) {
  TFaceChangeInfo::AddChange(std::move(Change));
}

void TMobileBoxQueues::PostXml(std::unique_ptr<TXmlChangeInfo> Change) {
  TXmlChangeInfo::AddChange(std::move(Change));
  // Asked for after the change is queued, so that the save can take it in.
  MyXmlSaveAutoApi::SaveSoon();
}

// ---- adding -----------------------------------------------------------------

void TMobileBoxReadHandle::Update() {
  AddToInfo();
  AddToFace();
  SetToExist();
}

void TMobileBoxReadHandle::AddToInfo() {
  TMobileBoxAddInfo add(Parts.MyMobileBox, Path);
  add.SetIsFile(IsFile);
  // The result is not used: for a path already listed the model keeps its old entry, old IsFile
  // included, and the row and store steps still run with their own duplicate checks.
  add.Update();
}

void TMobileBoxReadHandle::AddToFace() {
  auto face = std::make_unique<TMobileBoxAddFace>(Parts.Faces.VstMobileBox, Path);
  face->SetIsFile(IsFile);
  Parts.Posts.PostFace(std::move(face));
}

void TMobileBoxReadHandle::SetToExist() { Parts.Exist.SetIsExistMobileBox(); }

void TMobileBoxAddHandle::Update() {
  TMobileBoxReadHandle::Update();
  AddToXml();
}

void TMobileBoxAddHandle::AddToXml() {
  auto xml = std::make_unique<TMobileBoxAddXml>(Path);
  xml->SetIsFile(IsFile);
  Parts.Posts.PostXml(std::move(xml));
}

// ---- removing ---------------------------------------------------------------

void TMobileBoxRemoveHandle::Update() {
  RemoveFromInfo();
  RemoveFromFace();
  RemoveFromXml();
}

void TMobileBoxRemoveHandle::RemoveFromInfo() {
  TMobileBoxRemoveInfo(Parts.MyMobileBox, Path).Update();
}

void TMobileBoxRemoveHandle::RemoveFromFace() {
  Parts.Posts.PostFace(std::make_unique<TMobileBoxRemoveFace>(Parts.Faces.VstMobileBox, Path));
}

void TMobileBoxRemoveHandle::RemoveFromXml() {
  Parts.Posts.PostXml(std::make_unique<TMobileBoxRemoveXml>(Path));
}

// ---- operations -------------------------------------------------------------

void MobileBoxApi::AddItem(TMobileBoxParts &Parts, const std::string &Path, bool IsFile) {
  // The start-up reader skips items without a path, so an empty one would not come back at the
  // next start.
  if (Path.empty()) {
    MyDayLog::WriteErrorLine("the mobile box takes no empty path");
    return;
  }
  TMobileBoxAddHandle add(Parts, Path);
  add.SetIsFile(IsFile);
  add.Update();
}

void MobileBoxApi::RemoveItem(TMobileBoxParts &Parts, const std::string &Path) {
  TMobileBoxRemoveHandle(Parts, Path).Update();
}

bool MobileBoxApi::ReadIsShowButton(const TMobileBoxExist &Exist, const TMyCloudInfo &Cloud) {
  // Removing the last entry does not hide the button, since the flag stays set.
  return Exist.getIsExistMobileBox() || Cloud.getHasMobile();
}

} // namespace vm

#include "restore/RestoreChangePost.h"

#include "foundation/MyXmlUtil.h"

namespace vm {

void TRestoreChangeQueues::PostFace(std::unique_ptr<TFaceChangeInfo> Change) {
  TFaceChangeInfo::AddChange(std::move(Change));
}

void TRestoreChangeQueues::PostXml(std::unique_ptr<TXmlChangeInfo> Change) {
  TXmlChangeInfo::AddChange(std::move(Change));
}

void TRestoreChangeQueues::SaveXmlSoon() { PostXml(MyXmlSaveAutoApi::NewSaveSoonChange()); }

} // namespace vm

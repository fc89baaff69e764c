/*
 * Hands UI and XML changes to their queues; a save is itself posted as an XML change.
 */
#include "restore/RestoreChangePost.h"

#include "foundation/MyXmlUtil.h"

#include <future>

namespace vm {

void TRestoreChangeQueues::PostFace(std::unique_ptr<TFaceChangeInfo> Change) {
  TFaceChangeInfo::AddChange(std::move(Change));
}

void TRestoreChangeQueues::PostXml(std::unique_ptr<TXmlChangeInfo> Change) {
  TXmlChangeInfo::AddChange(std::move(Change));
}

void TRestoreChangeQueues::SaveXmlSoon() { PostXml(MyXmlSaveAutoApi::NewSaveSoonChange()); }

bool TRestoreChangeQueues::SaveXmlNow(std::chrono::milliseconds Wait) {
  std::promise<bool> saved;
  std::future<bool> told = saved.get_future();
  PostXml(MyXmlSaveAutoApi::NewSaveNowChange(std::move(saved)));
  // After a timeout the posted save stays queued, so the store may still be written later.
  if (told.wait_for(Wait) != std::future_status::ready)
    return false;
  try {
    // A promise destroyed without a value also makes the future ready; get then raises.
    return told.get();
  } catch (const std::future_error &) {
    return false; // the queue was gone
  }
}

} // namespace vm

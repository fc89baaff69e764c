#pragma once
// Where the restore operations of one computer post their work: changes
// of the Restore page's views (run on the UI thread in posting order) and
// of the XML store (run on the XML thread in posting order). An operation
// posts a row's UI change before the stored element's XML change, so the
// two see the same values in the same order.

#include "foundation/ChangeInfo.h"

#include <chrono>
#include <memory>

namespace vm {

class TRestoreChangePost {
public:
  virtual ~TRestoreChangePost() = default;
  virtual void PostFace(std::unique_ptr<TFaceChangeInfo> Change) = 0;
  virtual void PostXml(std::unique_ptr<TXmlChangeInfo> Change) = 0;
  // The store is saved soon, once the XML changes posted so far have run:
  // what every operation that changed the store does last.
  virtual void SaveXmlSoon() = 0;
  // Saves the store once the XML changes posted so far have run, without
  // waiting for the timer, and waits for that at most Wait: true when it
  // was written in time.
  virtual bool SaveXmlNow(std::chrono::milliseconds Wait) = 0;
};

// The program's queues.
class TRestoreChangeQueues final : public TRestoreChangePost {
public:
  void PostFace(std::unique_ptr<TFaceChangeInfo> Change) override;
  void PostXml(std::unique_ptr<TXmlChangeInfo> Change) override;
  void SaveXmlSoon() override;
  bool SaveXmlNow(std::chrono::milliseconds Wait) override;
};

} // namespace vm

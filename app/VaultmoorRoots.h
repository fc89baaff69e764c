#pragma once
// The program's global roots: one instance of each queue, model root,
// handler and network object, made at start-up and freed at shut-down in
// one place, so that tests can bring the back end up and down repeatedly.

#include "foundation/ChangeInfo.h"

#include <memory>

namespace vm {

class TVaultmoorRoots {
public:
  explicit TVaultmoorRoots(TUiDispatcher &uiDispatcher);
  ~TVaultmoorRoots();
  TVaultmoorRoots(const TVaultmoorRoots &) = delete;
  TVaultmoorRoots &operator=(const TVaultmoorRoots &) = delete;

  TMyXmlChange &XmlChange() { return *MyXmlChange; }
  TMyFaceChange &FaceChange() { return *MyFaceChange; }

  // Stops every thread and handler; objects stay until destruction.
  void Stop();

private:
  std::unique_ptr<TMyXmlChange> MyXmlChange;
  std::unique_ptr<TMyFaceChange> MyFaceChange;
  bool IsStopped = false;
};

} // namespace vm

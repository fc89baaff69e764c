#include "app/VaultmoorRoots.h"

namespace vm {

TVaultmoorRoots::TVaultmoorRoots(TUiDispatcher &uiDispatcher) {
  MyXmlChange = std::make_unique<TMyXmlChange>();
  TMyXmlChange::Install(MyXmlChange.get());
  MyFaceChange = std::make_unique<TMyFaceChange>(uiDispatcher);
  TMyFaceChange::Install(MyFaceChange.get());
}

TVaultmoorRoots::~TVaultmoorRoots() {
  Stop();
  TMyFaceChange::Install(nullptr);
  MyFaceChange.reset();
  // The XML queue goes last: it drains what the others posted.
  TMyXmlChange::Install(nullptr);
  MyXmlChange.reset();
}

void TVaultmoorRoots::Stop() {
  if (IsStopped)
    return;
  IsStopped = true;
  MyFaceChange->StopThread();
  MyXmlChange->StopThread();
}

} // namespace vm

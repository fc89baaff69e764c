/*
 * Passes icon questions to the registered source, or answers with a fixed index when there is
 * none.
 */
#include "foundation/MyIconUtil.h"

#include <atomic>

namespace vm {

namespace {
// Atomic, so a source can be set while other threads ask. Each lookup loads it once and uses that
// copy for both test and call.
std::atomic<TIconIndexSource *> RegisteredSource{nullptr};
}

void MyIconUtil::SetSource(TIconIndexSource *Source) { RegisteredSource = Source; }

TIconIndexSource *MyIconUtil::getSource() { return RegisteredSource; }

int MyIconUtil::getIconByFilePath(const std::string &FilePath) {
  if (auto *source = getSource())
    return source->IconByFilePath(FilePath);
  return getOwnIndex(TOwnIcon::File);
}

int MyIconUtil::getIconByFileExt(const std::string &FileName) {
  if (auto *source = getSource())
    return source->IconByFileExt(FileName);
  return getOwnIndex(TOwnIcon::File);
}

int MyIconUtil::getOwnIcon(TOwnIcon Icon) {
  if (auto *source = getSource())
    return source->OwnIcon(Icon);
  return getOwnIndex(Icon);
}

} // namespace vm

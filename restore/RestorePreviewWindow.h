#pragma once
// What the restore explorer needs of the preview window that stands beside
// it: which file it shows, where it stands, showing and closing it. The
// window tells its owner when it closed through the closing notice.
// UI thread only.

#include "restore/RestoreExplorerLayout.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vm {

class TRestorePreviewWindow {
public:
  virtual ~TRestorePreviewWindow() = default;
  // False when the program has no preview window: the Preview buttons
  // stay hidden.
  virtual bool IsAvailable() const = 0;
  virtual bool isOpen() const = 0;
  // The file whose preview answers are shown from now on; answers for
  // another file or an earlier request are dropped. Gives the request's
  // generation, which the preview request carries.
  virtual uint64_t SetPreviewFile(const std::string &FilePath) = 0;
  // Places the window's frame on Rect, beside its owner's window (Owner:
  // that window's handle, 0 for none), kept inside the screen's work area,
  // and shows it in front of the owner.
  virtual void SetIniPosition(const TWindowRect &Rect, TWindowHandle Owner) = 0;
  // Shows the window where it stands, in front, and makes it active.
  virtual void Show() = 0;
  virtual void Close() = 0;
  // Called after the window closed, by the user or by Close.
  virtual void SetClosedNotice(std::function<void()> Notice) = 0;
};

// Until the preview window is built: never open, and the explorer keeps
// its Preview buttons hidden.
class TRestorePreviewWindowNotYet final : public TRestorePreviewWindow {
public:
  bool IsAvailable() const override { return false; }
  bool isOpen() const override { return false; }
  uint64_t SetPreviewFile(const std::string &) override { return 0; }
  void SetIniPosition(const TWindowRect &, TWindowHandle) override {}
  void Show() override {}
  void Close() override {}
  void SetClosedNotice(std::function<void()>) override {}
};

} // namespace vm

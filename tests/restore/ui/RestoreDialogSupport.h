#pragma once
// What the restore dialog tests share: message boxes recorded instead of
// shown, and screenshots kept beside the test program.

#include "foundation/ui/MyMessageBox.h"

#include <QWidget>

#include <string>
#include <vector>

namespace vm::test {

// Records every box (caption and text) and answers Yes.
class TRecordingBoxes final : public TMessageBoxAnswerer {
public:
  explicit TRecordingBoxes(std::vector<std::string> &Shown) : Shown(Shown) {}
  bool Show(QWidget *, TMessageKind, const QString &Caption, const QString &Text) override {
    Shown.push_back(Caption.toStdString() + ": " + Text.toStdString());
    return true;
  }

private:
  std::vector<std::string> &Shown;
};

// Message boxes go to Shown for the object's life.
class TScopedRecordingBoxes {
public:
  TScopedRecordingBoxes() { MyMessageBox::SetAnswerer(std::make_unique<TRecordingBoxes>(Shown)); }
  ~TScopedRecordingBoxes() { MyMessageBox::SetAnswerer(nullptr); }
  TScopedRecordingBoxes(const TScopedRecordingBoxes &) = delete;
  TScopedRecordingBoxes &operator=(const TScopedRecordingBoxes &) = delete;
  std::vector<std::string> Shown;
};

// Saves a picture of the window under the artefact folder; true when
// saved.
inline bool KeepScreenshot(QWidget &Window, const std::string &Name) {
  const std::string path = std::string(VAULTMOOR_ARTEFACT_DIR) + "/" + Name + ".png";
  return Window.grab().save(QString::fromStdString(path));
}

} // namespace vm::test

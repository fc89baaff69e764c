#pragma once
// How a modal dialog is asked: through one replaceable function, so that a
// test answers it (acting on its controls first) without a modal loop.
// Unset, the dialog runs modally. UI thread only.

#include <functional>

class QDialog;

namespace vm {

class MyDialogRun {
public:
  // True when the dialog was accepted.
  using TRunDialog = std::function<bool(QDialog &Dialog)>;
  static bool Run(QDialog &Dialog);
  static void SetRunDialog(TRunDialog Run);
};

} // namespace vm

#pragma once
// What the user sees of an update check: a newer version offers a button
// that opens its page in the browser; a check by hand that finds nothing
// newer, or fails, says so. Made here and shown by the caller (show or
// exec), so that tests answer it without a modal loop.

#include "app/UpdateCheck.h"

#include <memory>

class QMessageBox;
class QPushButton;
class QWidget;

namespace vm {

class TUpdateNotice {
public:
  static constexpr const char *Caption = "Check For Updates";
  static constexpr const char *OpenPageCaption = "Open Page";

  // Null when there is nothing to say (the automatic check without a
  // newer version).
  static std::unique_ptr<QMessageBox> Prepare(const TUpdateCheckResult &Result, bool IsByHand,
                                              QWidget *Parent = nullptr);
  // The button that opens the page; null on a box without one.
  static QPushButton *getOpenPageButton(QMessageBox &Box);
};

} // namespace vm

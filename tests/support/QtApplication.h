#pragma once
// The one QApplication of a widget test program, made on first use.

#include <QApplication>

namespace vm::test {

inline void EnsureQApplication() {
  static int argc = 1;
  static char name[] = "vaultmoor-tests";
  static char *argv[] = {name, nullptr};
  if (!QApplication::instance())
    new QApplication(argc, argv);
}

} // namespace vm::test

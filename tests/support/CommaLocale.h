#pragma once
// A test fixture that runs its tests under a locale with "," as decimal
// separator (de_DE), built from the system's locale sources into a
// temporary folder, and puts the "C" locale back afterwards.

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

namespace vm::test {

class CommaLocale : public ::testing::Test {
protected:
  void SetUp() override {
    std::string command =
        "localedef -i de_DE -f UTF-8 '" + (Folder / "de_DE.UTF-8") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef (package locales) is needed";
    ::setenv("LOCPATH", Folder.Path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    std::locale::global(std::locale("de_DE.UTF-8"));
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    ::unsetenv("LOCPATH");
    ::unsetenv("LC_ALL");
  }
  TTempFolder Folder;
};

} // namespace vm::test

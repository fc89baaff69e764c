/*
 * Checks the desktop entry that starts the program at login: how a path is quoted for the Exec
 * line, which lines the entry text holds, and that the file is written to and removed from the
 * user's config folder. The last test redirects XDG_CONFIG_HOME to a temporary folder and restores
 * it at the end, because the environment belongs to the whole test process.
 */
#include "platform/AutostartFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace vm {
namespace {

TEST(AutostartFile, QuotesExecArgumentsAsTheDesktopEntryRulesAsk) {
  struct TCase {
    std::string Argument, Quoted;
  };
  // One backslash in a path becomes four, and a percent sign is doubled because a single one would
  // start a field code.
  const TCase cases[] = {
      {"/usr/bin/vaultmoor", R"("/usr/bin/vaultmoor")"},
      {"/opt/my apps/vaultmoor", R"("/opt/my apps/vaultmoor")"},
      {R"(/opt/a"b)", R"("/opt/a\"b")"},
      {"/opt/$HOME/`x`", R"("/opt/\$HOME/\`x\`")"},
      {R"(/opt/a\b)", R"("/opt/a\\\\b")"},
      {"/opt/100%", R"("/opt/100%%")"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MyAutostartFile::QuoteExecArgument(c.Argument), c.Quoted) << c.Argument;
}

TEST(AutostartFile, EntryStartsTheProgramHidden) {
  std::string text = MyAutostartFile::getEntryText("/usr/bin/vaultmoor");
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(text.find("\nExec=\"/usr/bin/vaultmoor\" h\n"), std::string::npos);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
}

TEST(AutostartFile, WritesAndRemovesTheEntryUnderTheConfigFolder) {
  test::TTempFolder home;
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  EXPECT_EQ(MyAutostartFile::getPath(), home / "config/autostart/vaultmoor.desktop");
  ASSERT_TRUE(MyAutostartFile::Write("/usr/bin/vaultmoor"));
  EXPECT_EQ(test::ReadFileText(MyAutostartFile::getPath()),
            MyAutostartFile::getEntryText("/usr/bin/vaultmoor"));
  EXPECT_TRUE(MyAutostartFile::Remove());
  EXPECT_FALSE(std::filesystem::exists(MyAutostartFile::getPath()));
  EXPECT_TRUE(MyAutostartFile::Remove()) << "removing a missing entry is no error";
  if (saved.empty())
    ::unsetenv("XDG_CONFIG_HOME");
  else
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

} // namespace
} // namespace vm

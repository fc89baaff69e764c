#pragma once
// Real `vaultmoor` programs started by the app tests as a user would, each
// with its own program data folder: confined to loopback, offscreen, on
// a free LAN port of its own, printing its lifecycle lines on standard
// error.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vm::test {

inline constexpr std::chrono::seconds ProgramStartTime{30};

// The environment of a program whose data folder is `home`; the user's
// home and configuration lie in `root`.
inline TChildProcess::TEnvironment ProgramEnvironment(const std::string &root,
                                                      const std::string &home) {
  std::filesystem::create_directories(root + "/home");
  return {{"VAULTMOOR_HOME", home},
          {"HOME", root + "/home"},
          {"XDG_CONFIG_HOME", root + "/home/.config"},
          // Offscreen, unless the one who runs the tests wants to see the
          // windows (VAULTMOOR_TEST_QPA=xcb with a DISPLAY, as under Xvfb).
          {"QT_QPA_PLATFORM", std::getenv("VAULTMOOR_TEST_QPA") ? std::getenv("VAULTMOOR_TEST_QPA")
                                                                : "offscreen"},
          {"VAULTMOOR_EGRESS", "loopback"},
          // Each copy listens on a free port of its own.
          {"VAULTMOOR_LAN_PORT", "0"},
          {"VAULTMOOR_TRACE", "1"}};
}

// Starts the program with `arguments`; `more` adds to the environment
// above or overrides it.
inline std::unique_ptr<TChildProcess> StartProgram(const std::string &root, const std::string &home,
                                                   const std::vector<std::string> &arguments,
                                                   const TChildProcess::TEnvironment &more = {}) {
  std::filesystem::create_directories(home);
  auto environment = ProgramEnvironment(root, home);
  for (const auto &[name, value] : more)
    environment[name] = value;
  return std::make_unique<TChildProcess>(VAULTMOOR_BINARY, arguments, environment);
}

inline void StopAndExpectCleanExit(TChildProcess &program) {
  program.Signal(SIGTERM);
  EXPECT_TRUE(program.WaitForLine("stopped", ProgramStartTime));
  EXPECT_EQ(program.WaitExit(ProgramStartTime), 0);
}

// What the program printed so far, one line each, for failure messages.
inline std::string LinesText(const TChildProcess &program) {
  std::string text;
  for (const auto &line : program.Lines())
    text += line + "\n";
  return text;
}

// Looks at `test` until it holds or `wait` has passed, reading the
// programs' standard error between the looks (so that none of them ever
// blocks on a full pipe); false at once when one of them has ended.
inline bool EventuallyWhileRunning(std::initializer_list<TChildProcess *> programs,
                                   const std::function<bool()> &test,
                                   std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!test()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    for (TChildProcess *program : programs)
      if (program->WaitExit(std::chrono::milliseconds(20)))
        return false;
  }
  return true;
}

// A program's store as it lies on disk; an empty document when it cannot
// be read.
class TStoreFile {
public:
  using TVariables = std::map<std::string, std::string>;
  explicit TStoreFile(const std::string &path) { IsRead = bool(Document.load_file(path.c_str())); }
  // The text of the first node that `query` selects with `variables`.
  std::string Text(const std::string &query, const TVariables &variables = {}) const {
    return Select(query, variables).node().text().as_string();
  }
  bool Has(const std::string &query, const TVariables &variables = {}) const {
    return bool(Select(query, variables));
  }
  bool getIsRead() const { return IsRead; }

private:
  pugi::xpath_node Select(const std::string &query, const TVariables &variables) const {
    pugi::xpath_variable_set set;
    for (const auto &[name, value] : variables)
      set.set(name.c_str(), value.c_str());
    return Document.select_node(pugi::xpath_query(query.c_str(), &set));
  }
  pugi::xml_document Document;
  bool IsRead = false;
};

} // namespace vm::test

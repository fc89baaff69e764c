// Settings every test program starts with.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The program data folder a test program falls back to when a test names
// none (the XDG data folder), made fresh for the program and removed at
// its end, so that no test reaches the user's own. Programs a test starts
// inherit it.
std::string OwnDataFolder;

void RemoveOwnDataFolder() {
  std::error_code error;
  std::filesystem::remove_all(OwnDataFolder, error);
}

// Widgets are tested without a display. The network stays on this
// machine: the egress guard is confined in every test program (and in the
// programs they start), and a back end made by a test listens on a free
// port of its own, so tests running side by side never clash.
const bool EnvironmentSet = [] {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("VAULTMOOR_EGRESS", "loopback", 1);
  ::setenv("VAULTMOOR_LAN_PORT", "0", 0);
  // Tests side by side must not hear each other's discovery.
  ::setenv("VAULTMOOR_DISCOVERY_PORT", "0", 0);
  // No web service is asked unless a test names one of its own.
  ::unsetenv("VAULTMOOR_WEB_BASE_ADDRESS");
  if (!std::getenv("VAULTMOOR_TEST_DATA_HOME")) {
    char folder[] = "/tmp/vaultmoor-test-data-XXXXXX";
    if (::mkdtemp(folder)) {
      OwnDataFolder = folder;
      ::setenv("VAULTMOOR_TEST_DATA_HOME", folder, 1);
      ::setenv("XDG_DATA_HOME", folder, 1);
      std::atexit(RemoveOwnDataFolder);
    }
  }
  return true;
}();

} // namespace

// Allocations that the desktop libraries under Qt keep for the life of the
// process are not ours; the leak checker of sanitizer builds skips them.
// The C library's locale loader keeps the search path it builds when
// LOCPATH is set (tests that build a locale of their own set it).
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n"
         "leak:__argz_add_sep\n";
}

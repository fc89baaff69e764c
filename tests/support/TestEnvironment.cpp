// Settings every test program starts with.

#include <cstdlib>

namespace {

// Widgets are tested without a display.
const bool OffscreenSet = [] {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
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

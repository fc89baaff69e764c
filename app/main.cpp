#include "app/VaultmoorProgram.h"

int main(int argc, char **argv) { return vm::TVaultmoorProgram::Run(argc, argv); }

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: what the desktop libraries under Qt keep for the life
// of the process is not ours to report.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
#endif

#include "app/Vaultmoor.h"

namespace vm {

// The hooks of the XML store ("MyInfo.dat") and the INI file
// ("MyConfig.dat"). Until those stores are part of the program every hook
// is empty: start-up loads nothing, and the timer and the exit path save
// nothing.
TVaultmoorStores TVaultmoorStores::Program() { return {}; }

} // namespace vm

// Sanitizer builds only. Mesa unloads its driver when SDL closes the display
// at exit, before LeakSanitizer looks for leaks; what the driver still holds
// then shows up with stacks that name no library, so the driver's entries in
// tests/lsan.supp cannot match them. Opening the driver once more with
// RTLD_NODELETE keeps it mapped to the end, and its leaks keep their names.
#include <dlfcn.h>

namespace {
[[maybe_unused]] void* const keptDriver =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
}

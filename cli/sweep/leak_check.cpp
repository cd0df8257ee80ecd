#include "cli/sweep/leak_check.h"

// The sanitizer runtime's, where it is linked in.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

// Read by the runtime at its start, where it is linked in.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_suppressions() { return "leak:libnetcdf\nleak:libhdf5\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace quilar::sweep {

void CheckLeaks() {
  if (__lsan_do_leak_check != nullptr) __lsan_do_leak_check();
}

}  // namespace quilar::sweep

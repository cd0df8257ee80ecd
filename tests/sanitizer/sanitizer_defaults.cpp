// Defaults of the sanitizer runtimes for every program of the sanitizer build.
// Settings given at run time (UBSAN_OPTIONS) still win.

extern "C" const char* __ubsan_default_options();

// A finding of undefined behaviour ends the program (the build does not
// recover); its stack shows where it happened.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }

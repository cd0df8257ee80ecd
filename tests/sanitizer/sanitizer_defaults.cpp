// Defaults of the sanitizer runtimes for every program of the sanitizer build.
//
// An arithmetic fault of the model must end the run with the program's own
// report on standard error and exit status 1, in this build as in the release
// build. The address sanitizer would otherwise register a SIGFPE handler of its
// own, and with some of its settings keep the program from replacing it; told
// to leave that signal alone, it never stands between the hardware trap and the
// program's handler. Settings given at run time (ASAN_OPTIONS, UBSAN_OPTIONS)
// still win.

extern "C" const char* __asan_default_options();
extern "C" const char* __ubsan_default_options();

extern "C" const char* __asan_default_options() { return "handle_sigfpe=0"; }

// A finding of undefined behaviour ends the program (the build does not
// recover); its stack shows where it happened.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }

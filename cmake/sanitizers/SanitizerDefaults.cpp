// Linked into every executable of the sanitizer build, so the same settings
// hold however a program starts (ctest, test discovery at build time, by
// hand). Variables such as ASAN_OPTIONS still override them.

extern "C" {

// Static tables are spread over the layers' libraries: check that none is
// read before it is initialised.
const char* __asan_default_options() { return "check_initialization_order=1:strict_init_order=1"; }

// Every report is a failure: stop at the first one with its stack.
const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

// Leak checking stays on for our code; the file lists only what system
// libraries keep for the life of the process.
const char* __lsan_default_options() { return "suppressions=" TABULIFT_LSAN_SUPPRESSIONS ":print_suppressions=0"; }
}

// Run-time settings of the sanitizer build, linked into every executable of it, so that a test, a
// fuzz target or the game started by hand behaves alike without any environment: UBSan stops at the
// first error with a stack, and LeakSanitizer reads the suppressions of third-party leaks kept beside
// this file. Variables (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS) still override these.
#ifndef CSG_LSAN_SUPPRESSIONS
#error "CSG_LSAN_SUPPRESSIONS must name the suppression file"
#endif

extern "C" {

const char* __asan_default_options() { return "detect_leaks=1:strict_string_checks=1:check_initialization_order=1"; }

const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

const char* __lsan_default_options() { return "suppressions=" CSG_LSAN_SUPPRESSIONS ":print_suppressions=0"; }

}  // extern "C"

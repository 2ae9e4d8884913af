// Compiled into every test program (not into the support library, whose unreferenced objects the
// linker would drop). It gives each program the environment and sanitizer settings it needs
// whether CTest starts it or a developer runs it by hand.

#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        // An explicit setting in the caller's environment wins.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("FLIPVANE_CLI", FLIPVANE_CLI_PATH, 0);
        setenv("FLIPVANE_TEST_DATA", FLIPVANE_TEST_DATA, 0);
    }
};

const TestEnvironment environment;

} // namespace

extern "C" {

// Read by AddressSanitizer at start-up; ASAN_OPTIONS in the environment still adds to them.
const char* __asan_default_options()
{
    return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:"
           "check_initialization_order=1";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Allocations the desktop libraries make once per process and never free.
const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libQt6DBus\n";
}

} // extern "C"

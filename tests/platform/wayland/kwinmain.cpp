// Test entry for the Wayland services under KDE's compositor: a private headless KWin for the
// whole run.
#include "kwinsession.h"

#include <QGuiApplication>

// In this program LeakSanitizer's exit check crashes while it walks a thread's dynamic TLS
// (a bogus block of an object loaded at run time: "Tracer caught signal 11"). It is told to
// leave thread-local storage out of its roots; what glib keeps only through its thread-local
// data then looks lost, so glib's own allocations are not reported. Our code's leaks still are.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\n";
}

int main(int argc, char** argv) {
    return scrapwell::test::runTestsInKwinSession<QGuiApplication>(argc, argv);
}

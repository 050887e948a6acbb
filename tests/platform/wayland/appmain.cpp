// Test entry for the application under Wayland: a private headless sway with XWayland, where
// the application's windows go as in a desktop session.
#include "swaysession.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    return scrapwell::test::runTestsInSwaySession<QGuiApplication>(argc, argv, true);
}

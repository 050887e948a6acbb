// Test entry for the Wayland services: a private headless sway for the whole run.
#include "swaysession.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    return scrapwell::test::runTestsInSwaySession<QGuiApplication>(argc, argv);
}

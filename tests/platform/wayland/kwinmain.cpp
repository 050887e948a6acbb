// Test entry for the Wayland services under KDE's compositor: a private headless KWin for the
// whole run.
#include "kwinsession.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    return scrapwell::test::runTestsInKwinSession<QGuiApplication>(argc, argv);
}

// Test entry for the X11 services: a private Xvfb with openbox for the whole run, and a Qt GUI
// application on it.
#include "xsession.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    return scrapwell::test::runTestsInXSession<QGuiApplication>(argc, argv);
}

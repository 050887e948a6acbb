// Test entry for the browser engine: a private Xvfb with openbox for the whole run.
#include "x11/xsession.h"

#include <QApplication>

int main(int argc, char** argv) {
    // No Qt::AA_ShareOpenGLContexts, as in the application: the pane makes the context the
    // engine shares when it loads the engine's module.
    return scrapwell::test::runTestsInXSession<QApplication>(argc, argv);
}

// Test entry for the browser engine: a private Xvfb with openbox for the whole run.
#include "x11/xsession.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The web engine shares its OpenGL context with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return scrapwell::test::runTestsInXSession<QApplication>(argc, argv);
}

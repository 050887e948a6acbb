// Test entry for the application under KDE's compositor: a private headless KWin with XWayland
// that trusts the scrapwell executable (and this program, which types) as an installed desktop
// entry does.
#include "kwinsession.h"

#include <QFileInfo>
#include <QGuiApplication>

int main(int argc, char** argv) {
    return scrapwell::test::runTestsInKwinSession<QGuiApplication>(
        argc, argv, {QFileInfo(QStringLiteral(SCRAPWELL_EXECUTABLE)).canonicalFilePath()}, true);
}

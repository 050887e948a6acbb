// The window lookups in a program without a Qt GUI application (a command-line tool), which
// opens its own X connection. Run by the tests as a child process:
//   probe TITLE   prints the window with that title, its title and its executable, one a line
#include "platform/x11/x11desktopwindows.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    scrapwell::X11DesktopWindows windows;
    if (!windows.connected())
        return 3;
    const scrapwell::WindowHandle window = windows.HandleFromTitle(QString::fromUtf8(argv[1]));
    printf("%llu\n%s\n%s\n", static_cast<unsigned long long>(window),
           windows.windowTitle(window).toUtf8().constData(),
           windows.ExeOfWindow(window).toUtf8().constData());
    return 0;
}

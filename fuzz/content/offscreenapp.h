#pragma once
// What the fuzz targets that build documents share: an offscreen QGuiApplication for fonts and
// images, and LeakSanitizer told about fontconfig. Included by one source of each target.

#include <QGuiApplication>
#include <cstdlib>

// Qt keeps fontconfig's font-matching results for each new family name that layout asks for;
// LeakSanitizer cannot see them through fontconfig's own structures. Qt's FreeType font engines
// for some fallback fonts outlive the application (a face Qt allocates and no longer points
// to, with the FreeType and HarfBuzz data behind it); their stacks end inside Qt's font code,
// which has no symbols here, so they are named by library. A document the readers leak is
// still reported: its direct allocation comes from the reader's own code.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libfreetype.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libQt6Gui.so\n";
}

inline void startOffscreenApp(char* name) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

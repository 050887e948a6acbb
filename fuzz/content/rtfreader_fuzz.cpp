// Feeds arbitrary bytes to the RTF reader and lays out what it read.

#include "content/rtfreader.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

// Qt keeps fontconfig's font-matching results for each new family name that layout asks for;
// LeakSanitizer cannot see them through fontconfig's own structures.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "rtfreader_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray rtf(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument doc;
    if (scrapwell::readRtf(rtf, doc)) {
        // Proportion: never more characters than input bytes.
        if (doc.characterCount() > rtf.size() + 2)
            abort();
        doc.setTextWidth(400);
        (void)doc.size();
        (void)doc.toPlainText();
    }
    return 0;
}

// Feeds arbitrary bytes to the RTF reader and lays out what it read.

#include "content/rtfreader.h"
#include "offscreenapp.h"

#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static char name[] = "rtfreader_fuzz";
    startOffscreenApp(name);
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

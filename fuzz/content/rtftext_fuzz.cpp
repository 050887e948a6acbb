// Feeds the same bytes to the RTF reader that builds a document and to the two readers of its
// text alone, which the clip search uses. The text they agree on is the document's plain text
// (QTextDocument::toPlainText after readRtf), which the viewer shows:
//  - readRtfText, when it reads the input, gives exactly that text;
//  - readAsciiRtfText, when it reads the input, gives that text too, one ASCII byte a
//    character, and readRtfText reads such an input as well;
//  - readAsciiRtfText, when it declines an input, has read a beginning of that text (the
//    search stops reading once that beginning holds what it looks for).
// A reader may decline an input (the search then asks the next one); it may never differ.

#include "content/rtfreader.h"
#include "offscreenapp.h"

#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static char name[] = "rtftext_fuzz";
    startOffscreenApp(name);
    return 0;
}

namespace {

[[noreturn]] void differ(const char* reader, const QString& text, const QString& shown) {
    std::fprintf(stderr, "%s gives\n[%s]\nthe document shows\n[%s]\n", reader,
                 text.toUtf8().constData(), shown.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray rtf(reinterpret_cast<const char*>(data), qsizetype(size));
    std::string ascii;
    const bool asciiRead = scrapwell::readAsciiRtfText(rtf, ascii);
    const std::optional<QString> text = scrapwell::readRtfText(rtf);
    QTextDocument doc;
    if (!scrapwell::readRtf(rtf, doc)) {
        if (text)
            std::abort(); // not RTF for one reader, RTF for the other
        return 0;         // the search never asks the ASCII reader about input that is not RTF
    }
    const QString shown = doc.toPlainText();
    if (text && *text != shown)
        differ("readRtfText", *text, shown);
    if (asciiRead) {
        for (const char c : ascii)
            if (static_cast<unsigned char>(c) >= 0x80)
                differ("readAsciiRtfText (not ASCII)", QString::fromLatin1(ascii), shown);
        if (QString::fromLatin1(ascii) != shown)
            differ("readAsciiRtfText", QString::fromLatin1(ascii), shown);
        if (!text)
            differ("readRtfText (declined)", QString::fromLatin1(ascii), shown);
    } else if (!shown.startsWith(QString::fromLatin1(ascii))) {
        differ("readAsciiRtfText (declined, not a beginning)", QString::fromLatin1(ascii), shown);
    }
    return 0;
}

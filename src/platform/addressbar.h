#pragma once
// Finding a browser's page address among window texts, the way the address-bar walk reads
// them: the browser's top-level window, then the texts of its child windows (an address bar
// is a child window holding the address). On X11 toolkits draw their widgets themselves, so
// child windows with texts are rare; the browser's own title is searched last, because a
// browser shows the address there when the page has no title of its own.

#include <QList>
#include <QString>

namespace scrapwell {

struct WindowText {
    bool topLevel = true;
    QString text;
};

// texts: every top-level window with a non-empty text, each followed by its child windows
// with a non-empty text, in enumeration order. The children of the first top-level entry
// whose text equals title are searched in order for "http://", "ftp://", "https://" or
// "file://" (tested in that order); the first child that holds one gives the address from
// that prefix to its end (for a "MyIE2" title the last such child does). When no child
// holds one, the title itself is searched, and the address ends at the first blank.
// currentUrl is the answer when nothing is found. A result longer than 2 characters that
// ends with ".." loses those two dots (an address bar cut with "...").
QString urlFromWindowTexts(const QList<WindowText>& texts, const QString& title,
                           const QString& currentUrl);

} // namespace scrapwell

#pragma once
// Tells the capture that the clipboard (the CLIPBOARD selection on X11) has a new owner or
// new contents. One signal per change, on the GUI thread.

#include <QObject>

namespace scrapwell {

class ClipboardNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void clipboardChanged();
};

} // namespace scrapwell

// Clips back onto the clipboard, the Copy commands and Magic Paste.

#include "paste/clipboardoutput.h"
#include "platform/desktopinput.h"
#include "platform/keystring.h"
#include "ui/main.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextEdit>

namespace scrapwell {

void TfrmMain::CopyClipToClipboard(const QString& clipKey) {
    // The write comes back as a clipboard change; the capture ignores it while this is set.
    CopyingClip = true;
    const auto clearFlag = qScopeGuard([this] { CopyingClip = false; });
    if (!stores_)
        return;
    std::optional<StoredClip> clip;
    try {
        clip = readStoredClip(*stores_, clipKey);
    } catch (const qdb::EQDBError& e) {
        services_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
        return;
    }
    if (!clip)
        return;
    if (ClipboardWriter* writer = desktop().clipboardWriter) {
        ClipboardOutput output(*writer, EditCache, ImageCache);
        output.putClip(clip->type, clip->data);
    }
}

void TfrmMain::connectPasteCommands() {}

} // namespace scrapwell

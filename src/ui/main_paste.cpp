// Clips back onto the clipboard, the Copy commands and Magic Paste.

#include "paste/clipboardoutput.h"
#include "paste/pasteact.h"
#include "platform/desktopinput.h"
#include "platform/desktopwindows.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QTextEdit>
#include <QWidget>

namespace scrapwell {

namespace {

const QString kMagicPasteSetting = QStringLiteral("MagicPaste");
const QString kMagicPasteTargetPrefix = QStringLiteral("MagicPaste : ");
// Window titles and classes are read up to this length, as the classic buffers held.
constexpr qsizetype kWindowTextLength = 254;

// The top row of the list's selection; -1 without one.
int firstSelectedRow(const QTableView& list) {
    int first = -1;
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        first = first < 0 ? index.row() : std::min(first, index.row());
    return first;
}

} // namespace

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
        output.putClip(clip->type, clip->data, clip->note);
    }
    if (magicPasteOn() && !isOwnWindow(MagicPasteTarget))
        magicPasteStep();
}

void TfrmMain::magicPasteStep() {
    DesktopInput* input = desktop().input;
    if (!input)
        return;
    // Keys that stay in the main window must not change the clip or its comments.
    const bool viewReadOnly = EditView->isReadOnly();
    const bool commentsReadOnly = memoComments->isReadOnly();
    EditView->setReadOnly(true);
    memoComments->setReadOnly(true);
    const auto restore = qScopeGuard([&] {
        EditView->setReadOnly(viewReadOnly);
        memoComments->setReadOnly(commentsReadOnly);
    });
    // Alt may still be down from a hotkey. Nothing goes into the main window itself.
    PasteAct(*input, desktop().windows, *this, desktop().clipboardWriter)
        .paste({MagicPasteTarget, "\xFF", mainWindow()});
}

bool TfrmMain::magicPasteOn() const {
    return mnuMagicPaste && mnuMagicPaste->isChecked();
}

bool TfrmMain::isOwnWindow(WindowHandle window) const {
    if (window == kNoWindow)
        return false;
    if (window == WindowHandle(internalWinId()))
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* widget : windows) {
        if (widget->internalWinId() != 0 && WindowHandle(widget->internalWinId()) == window)
            return true;
    }
    return false;
}

void TfrmMain::trackMagicPasteTarget() {
    DesktopWindows& windows = desktop().windows;
    const WindowHandle front = windows.foregroundWindow();
    if (front == mainWindow() || !magicPasteOn() || front == kNoWindow || isOwnWindow(front))
        return;
    const QString windowClass = windows.windowClass(front).left(kWindowTextLength).trimmed();
    if (windowClass.contains(QLatin1String("Shell_TrayWnd")) || front == MagicPasteTarget)
        return;
    // Panels, the desktop, notifications and menus take no paste; nor does any window of
    // this process, whichever part of it made the window.
    if (windows.isDesktopPart(front) || windows.isOwnProcessWindow(front))
        return;
    MagicPasteTarget = front;
    setStatusPanelText(1, kMagicPasteTargetPrefix +
                              windows.windowTitle(front).left(kWindowTextLength));
}

void TfrmMain::mnuMagicPasteClick() {
    if (magicPasteOn()) {
        mnuMagicPaste->setChecked(false);
        services_.settings.writeString(kMagicPasteSetting, QStringLiteral("0"));
        // Anything else in the panel is a progress message, which stays.
        if (statusPanelText(1).contains(QLatin1String("MagicPaste")))
            setStatusPanelText(1, magicPasteStatusText(false));
    } else {
        services_.settings.writeString(kMagicPasteSetting, QStringLiteral("1"));
        mnuMagicPaste->setChecked(true);
        setStatusPanelText(1, magicPasteStatusText(true));
    }
}

void TfrmMain::applyMagicPaste(bool on) {
    mnuMagicPaste->setChecked(on);
    setStatusPanelText(1, magicPasteStatusText(on));
}

void TfrmMain::mnuCopyClick() {
    if (EditView->hasFocus()) {
        EditView->copy();
        return;
    }
    if (const int row = firstSelectedRow(*lstDetails); row >= 0)
        CopyClipToClipboard(clipList->row(row).clipKey);
}

void TfrmMain::vpCopyClick() {
    if (EditView->isVisible()) {
        if (EditView->textCursor().hasSelection()) {
            EditView->copy();
            return;
        }
        if (const int row = firstSelectedRow(*lstDetails); row >= 0)
            CopyClipToClipboard(clipList->row(row).clipKey);
        return;
    }
    // This build has no web pane: the copy is the picture of the image viewer, a plain write
    // that the capture judges like any other.
    ClipboardWriter* writer = desktop().clipboardWriter;
    if (writer && !ShownImage.isNull())
        writer->setMimeData(imageMimeData(ShownImage));
}

void TfrmMain::connectPasteCommands() {
    connect(mnuCopy, &QAction::triggered, this, [this] { mnuCopyClick(); });
    connect(popCopy, &QAction::triggered, this, [this] { mnuCopyClick(); });
    connect(vpCopy, &QAction::triggered, this, [this] { vpCopyClick(); });
    // The handler decides on the state before the click and sets the check itself.
    connect(mnuMagicPaste, &QAction::triggered, this, [this](bool checked) {
        mnuMagicPaste->setChecked(!checked);
        mnuMagicPasteClick();
    });
}

} // namespace scrapwell

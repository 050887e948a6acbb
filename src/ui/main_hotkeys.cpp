// Clip properties, clip hotkeys and the dispatch of hotkey presses.

#include "paste/pasteact.h"
#include "paste/widgets/properties.h"
#include "platform/desktopinput.h"
#include "platform/desktopwindows.h"
#include "platform/globalhotkeys.h"
#include "platform/keystring.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"

#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTableView>
#include <algorithm>

namespace scrapwell {

namespace {

constexpr unsigned kVirtualKeyUp = 0x26;
constexpr unsigned kVirtualKeyDown = 0x28;

// The first selected row of the list; -1 without a selection.
int selectedRow(QTableView* list) {
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return -1;
    int row = selected.first().row();
    for (const QModelIndex& index : selected)
        row = std::min(row, index.row());
    return row;
}

} // namespace

void TfrmMain::startHotkeys() {
    GlobalHotkeys* hotkeys = desktop().hotkeys;
    PrevClipAtom = Atoms.add(QStringLiteral("HPPrevClip"));
    NextClipAtom = Atoms.add(QStringLiteral("HPNextClip"));
    if (hotkeys) {
        hotkeys->setHotkeyHandler([this](int id) { AppMessage(id); });
        // Refused combinations (another program holds them) just stay inactive.
        hotkeys->registerHotKey(PrevClipAtom, kHotkeyAlt, kVirtualKeyUp);
        hotkeys->registerHotKey(NextClipAtom, kHotkeyAlt, kVirtualKeyDown);
    }
    RegisterClipHotKeys();
}

void TfrmMain::stopHotkeys() {
    // Without desktop services in use no hotkey was registered (a failed start).
    if (!desktop_)
        return;
    if (GlobalHotkeys* hotkeys = desktop().hotkeys) {
        // No hotkey is handled from here on.
        hotkeys->setHotkeyHandler(nullptr);
        UnregisterClipHotKeys();
        hotkeys->unregisterHotKey(PrevClipAtom);
        hotkeys->unregisterHotKey(NextClipAtom);
    }
}

void TfrmMain::RegisterClipHotKeys() {
    // Nothing to read before the stores are open (a failed start).
    if (!stores_)
        return;
    ClipHotKeys.registerAll(stores_->HotKeys, Atoms, desktop().hotkeys);
}

void TfrmMain::UnregisterClipHotKeys() {
    ClipHotKeys.unregisterAll(desktop().hotkeys);
}

bool TfrmMain::runInstanceCommand(const QString& command, const QString& argument) {
    if (command == QLatin1String("paste-picker")) {
        PastePicker();
    } else if (command == QLatin1String("magic-paste")) {
        mnuMagicPasteClick();
    } else if (command == QLatin1String("toggle")) {
        if (isVisible() && !isMinimized() && !HiddenToTray())
            mnuHideClick();
        else
            bringForward();
    } else if (command == QLatin1String("clip-hotkey")) {
        // The registered clip hotkey of that text, as its key combination would press it.
        const int atom = Atoms.find(argument);
        if (atom == 0 || !ClipHotKeys.find(atom))
            return false;
        AppMessage(atom);
    } else {
        return false;
    }
    return true;
}

void TfrmMain::AppMessage(int hotkeyId) {
    if (closed() || QCoreApplication::closingDown() || !stores_)
        return;

    if (hotkeyId == PrevClipAtom || hotkeyId == NextClipAtom) {
        const int row = selectedRow(lstDetails);
        const bool up = hotkeyId == PrevClipAtom;
        if (!up && row >= clipList->rowCount() - 1)
            completeClipList();
        // Alt+Down on the last row does nothing; Alt+Up on the first copies without moving.
        if (row < 0 || (!up && row >= clipList->rowCount() - 1))
            return;
        CopyingClip = true;
        CopyClipToClipboard(clipList->row(row).clipKey);
        CopyingClip = false;
        if (up && row == 0)
            return;
        const int next = up ? row - 1 : row + 1;
        QItemSelectionModel* selection = lstDetails->selectionModel();
        selection->select(clipList->index(row, 0),
                          QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(clipList->index(next, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return;
    }
    if (hotkeyId == PastePickerAtom) {
        PastePicker();
        return;
    }

    const ClipHotKey* found = ClipHotKeys.find(hotkeyId);
    if (!found)
        return;
    // The table is rebuilt while the events below are processed: keep copies.
    const QString clipKey = found->clipKey;
    ClipHotKeyAction action = found->action;

    {
        CopyingClip = true;
        // Only the menu check: the copy must not paste by itself.
        const bool magicPaste = mnuMagicPaste && mnuMagicPaste->isChecked();
        const auto restore = qScopeGuard([this, magicPaste] {
            if (magicPaste) {
                const QSignalBlocker quiet(mnuMagicPaste);
                mnuMagicPaste->setChecked(true);
            }
            CopyingClip = false;
        });
        if (magicPaste) {
            const QSignalBlocker quiet(mnuMagicPaste);
            mnuMagicPaste->setChecked(false);
        }
        CopyClipToClipboard(clipKey);
    }
    processPendingEvents();

    DesktopInput* input = desktop().input;
    if (action == ClipHotKeyAction::Clipboard || !input)
        return;

    QByteArray typed;
    if (action == ClipHotKeyAction::Type) {
        ClipboardReader& clipboard = desktop().clipboard;
        QString text;
        if (clipboard.open()) {
            text = clipboard.text().value_or(QString());
            clipboard.close();
        }
        // Text with characters the key string cannot type is pasted instead.
        if (const auto keys = keyStringForText(text))
            typed = *keys;
        else
            action = ClipHotKeyAction::Paste;
    }

    // The user still holds the hotkey's modifiers: release them, one key at a time.
    for (const char key : kReleaseModifierKeys)
        input->TypeKeys(QByteArray(1, key));
    processPendingEvents();
    if (action == ClipHotKeyAction::Type) {
        if (MagicPasteTarget != kNoWindow)
            input->MakeWindowActive(MagicPasteTarget, nullptr);
        if (!typed.isEmpty())
            input->TypeKeys(typed);
        return;
    }
    PasteRequest paste;
    if (MagicPasteTarget != kNoWindow)
        paste.target = MagicPasteTarget;
    PasteAct(*input, desktop().windows, *this, desktop().clipboardWriter).paste(paste);
}

void TfrmMain::mnuPropClick() {
    const int row = selectedRow(lstDetails);
    if (row < 0 || !stores_)
        return;
    const QString clipKey = clipList->row(row).clipKey;
    {
        TfrmProperties dialog(stores_->Details, stores_->NoteData, stores_->HotKeys,
                              services_.messages, this);
        dialog.setClipKey(clipKey);
        if (dialog.exec() == QDialog::Accepted) {
            updateClipRow(clipKey, dialog.savedDetail());
            if (ShownClipKey == clipKey)
                memoComments->setPlainText(dialog.savedComments());
        }
    }
    RegisterClipHotKeys();
}

void TfrmMain::updateClipRow(const QString& clipKey, const DetailRecord& saved) {
    // Captures may have added rows while the dialog was open: find the clip's row by its key.
    const int index = clipList->findClip(clipKey);
    if (index < 0)
        return;
    ClipListRow row = clipList->row(index);
    row.caption = saved.name;
    row.window = saved.window;
    row.url = saved.url;
    if (!saved.url.isEmpty())
        row.icon = kIconUrlClip;
    clipList->replaceRow(index, row);
}

void TfrmMain::connectHotkeyCommands() {
    connect(mnuProp, &QAction::triggered, this, &TfrmMain::mnuPropClick);
    connect(popProp, &QAction::triggered, this, &TfrmMain::mnuPropClick);
}

} // namespace scrapwell

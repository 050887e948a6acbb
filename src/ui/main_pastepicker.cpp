// The Paste Picker hotkey and the picker at the caret.

#include "paste/clipboardoutput.h"
#include "paste/hotkeytext.h"
#include "paste/pasteact.h"
#include "paste/pickerlist.h"
#include "paste/widgets/pastepicker.h"
#include "platform/desktopinput.h"
#include "platform/desktopwindows.h"
#include "platform/globalhotkeys.h"
#include "ui/main.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QListWidget>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>
#include <limits>

namespace scrapwell {

namespace {

const QString kPastePickerAtomName = QStringLiteral("SCRAPWELLCTRLV");
// How long the window system is given to map the picker before it is activated.
constexpr int kPickerMapWaitMs = 1000;

} // namespace

void TfrmMain::registerPastePickerHotkey() {
    if (services_.settings.readString(QStringLiteral("PastePicker")) != QLatin1String("1"))
        return;
    const HotkeyCombination combination =
        parseHotkeyText(services_.settings.readString(QStringLiteral("PPickerHK")));
    PastePickerAtom = Atoms.add(kPastePickerAtomName);
    // A refused combination (another program holds it) leaves the picker closed.
    if (GlobalHotkeys* hotkeys = desktop().hotkeys)
        hotkeys->registerHotKey(PastePickerAtom, combination.modifiers, combination.virtualKey);
}

void TfrmMain::UnregisterPastePickerHotKey() {
    if (PastePickerAtom == 0)
        return;
    if (GlobalHotkeys* hotkeys = desktop().hotkeys)
        hotkeys->unregisterHotKey(PastePickerAtom);
}

void TfrmMain::PastePicker() {
    // One picker at a time; nothing to list before the stores are open.
    if (frmCTRLV || !stores_ || closed())
        return;
    DesktopWindows& windows = desktop().windows;
    DesktopInput* input = desktop().input;

    // In the main window the hotkey is the plain paste it replaces.
    if (windows.foregroundWindow() == mainWindow()) {
        if (input)
            PasteAct(*input, windows, *this, desktop().clipboardWriter).paste({});
        return;
    }

    // The Ctrl+V typed at the end must not open the picker again.
    UnregisterPastePickerHotKey();
    auto registerAgain = qScopeGuard([this] { registerPastePickerHotkey(); });

    std::vector<PickerRow> rows =
        pickerRows(stores_->Details, settings_.numClips, settings_.showTrash);
    if (rows.empty())
        return;

    TfrmCTRLV picker([this](const QString& clipKey) -> std::optional<TfrmCTRLV::PreviewClip> {
        try {
            if (const std::optional<StoredClip> clip = readStoredClip(*stores_, clipKey))
                return TfrmCTRLV::PreviewClip{clip->type, clip->data};
        } catch (const qdb::EQDBError&) {
        }
        return std::nullopt;
    });
    picker.setRows(std::move(rows));
    picker.lstClips->setCurrentRow(0);
    frmCTRLV = &picker;
    pickerActivated = false;
    const auto forget = qScopeGuard([this] { frmCTRLV = nullptr; });

    const WindowHandle returnTarget = windows.foregroundWindow();
    // Out of the way while the picker is up, and after it: in the tray.
    if (isVisible())
        mnuHideClick();

    // The caret is asked of the window the user is typing in while it still has the focus;
    // the picker takes the focus once it is on the screen.
    constexpr int kUnknown = std::numeric_limits<int>::min();
    QPoint caretPoint(kUnknown, kUnknown);
    if (input && returnTarget != kNoWindow)
        input->MakeWindowActive(returnTarget, &caretPoint);
    const std::optional<QPoint> caret =
        caretPoint.x() == kUnknown ? std::nullopt : std::optional<QPoint>(caretPoint);
    QScreen* screen = caret ? QGuiApplication::screenAt(*caret) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        picker.move(pickerPosition(caret, picker.size(), screen->availableGeometry()));

    picker.setModal(true);
    picker.show();
    const QDeadlineTimer mapped(kPickerMapWaitMs);
    while (picker.isVisible() && !(picker.windowHandle() && picker.windowHandle()->isExposed()) &&
           !mapped.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (input && picker.isVisible())
        input->MakeWindowActive(WindowHandle(picker.winId()), nullptr);
    picker.activateWindow();
    picker.lstClips->setFocus();

    const int result = picker.isVisible() ? picker.exec() : int(picker.result());
    const QString clipKey = picker.selectedClipKey();
    picker.hide();
    if (result != QDialog::Accepted || clipKey.isEmpty())
        return;

    CopyingClip = true;
    CopyClipToClipboard(clipKey);
    CopyingClip = false;
    // With Magic Paste on, the copy has already pasted into its target.
    if ((mnuMagicPaste && mnuMagicPaste->isChecked()) || !input)
        return;
    // The act takes the hotkey back itself.
    registerAgain.dismiss();
    PasteAct(*input, windows, *this, desktop().clipboardWriter).paste({returnTarget});
}

void TfrmMain::WMActivateApp(bool active) {
    if (!frmCTRLV || !frmCTRLV->isVisible())
        return;
    // Only a picker that has had the focus is left by the user: the focus changes while it
    // comes up do not count.
    if (active) {
        pickerActivated = true;
        return;
    }
    if (pickerActivated)
        frmCTRLV->reject();
}

void TfrmMain::connectPastePickerCommands() {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { WMActivateApp(state == Qt::ApplicationActive); });
}

} // namespace scrapwell

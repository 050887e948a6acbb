// Hotkey presses in the main window (AppMessage) against a scripted desktop: the list-stepping
// hotkeys, the clip hotkeys with their three actions, and the hotkeys' life from start-up to
// the close.

#include "fakedesktop.h"
#include "paste/hotkeyrecord.h"
#include "paste/widgets/properties.h"
#include "platform/keystring.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using namespace test::parts;

constexpr WindowHandle kEditor = 500;
constexpr WindowHandle kTerminal = 510;
constexpr unsigned kUp = 0x26, kDown = 0x28;
using Call = FakeDesktopInput::Call;

class HotkeyDispatchTest : public ::testing::Test, protected test::FakeDesktop {
protected:
    void SetUp() override {
        windows.addWindow({kEditor, "letter.txt - Editor", "", "gedit"});
        windows.addWindow({kTerminal, "ann@host: ~", "", "xterm"});
        windows.setForeground(kEditor);
        enablePasting();
        // What the application writes is what the clipboard then offers; the change comes
        // back to the capture while the write is made.
        writer.setWriteHook([this](const QMimeData& mime) {
            clipboard.clear();
            clipboard.setText(mime.text());
            notifier.notifyChange();
        });
    }
    std::unique_ptr<TfrmMain> start() {
        auto w = std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop});
        EXPECT_FALSE(w->startupFailed()) << messages.messages().join('|').toStdString();
        w->show();
        return w;
    }
    QString captureText(TfrmMain& w, const QString& text) {
        clipboard.clear();
        clipboard.setText(text);
        notifier.notifyChange();
        return clipList(w)->row(0).clipKey;
    }
    void addHotkey(TfrmMain& w, const QString& clipKey, const HotkeyRecord& record) {
        const QByteArray bytes = encodeHotkeyRecord(record);
        w.stores().HotKeys.AddItem(std::string_view(bytes.constData(), size_t(bytes.size())),
                                   clipKey.toStdString());
    }
    // Selects one row as a click does, whatever modifier state earlier tests left behind.
    static void select(TfrmMain& w, int row) {
        lstDetails(w)->selectionModel()->setCurrentIndex(clipList(w)->index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    }
    int selectedRow(TfrmMain& w) {
        const QModelIndexList rows = lstDetails(w)->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -rows.size() - 1;
    }
    QString written() { return writer.last() ? writer.last()->text() : QString(); }
    static QList<Call> typed(const QList<QByteArray>& keys, WindowHandle into) {
        QList<Call> calls;
        for (const QByteArray& k : keys)
            calls.append({Call::Kind::Type, into, k});
        return calls;
    }
    static QList<Call> releaseModifiers(WindowHandle into) {
        return typed({"\xFF", "\xFD", "\xFB"}, into);
    }

    test::TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
};

TEST_F(HotkeyDispatchTest, AltUpAndAltDownCopyTheSelectedRowAndStep) {
    auto w = start();
    EXPECT_EQ(hotkeys.registered().at(w->prevClipAtom()),
              (FakeGlobalHotkeys::Combination{kHotkeyAlt, kUp}));
    EXPECT_EQ(hotkeys.registered().at(w->nextClipAtom()),
              (FakeGlobalHotkeys::Combination{kHotkeyAlt, kDown}));
    clipList(*w)->setRows(std::vector<ClipListRow>{});
    captureText(*w, QStringLiteral("oldest"));
    captureText(*w, QStringLiteral("middle"));
    captureText(*w, QStringLiteral("newest"));
    ASSERT_EQ(clipList(*w)->rowCount(), 3);
    const int clips = w->stores().Details.ItemCount();

    // Nothing selected: nothing happens.
    lstDetails(*w)->clearSelection();
    EXPECT_TRUE(hotkeys.press(kHotkeyAlt, kUp));
    EXPECT_TRUE(hotkeys.press(kHotkeyAlt, kDown));
    EXPECT_EQ(writer.writeCount(), 0);

    // The first row: Alt+Up copies it and stays.
    select(*w, 0);
    hotkeys.press(kHotkeyAlt, kUp);
    EXPECT_EQ(writer.writeCount(), 1);
    EXPECT_EQ(written(), "newest");
    EXPECT_EQ(selectedRow(*w), 0);
    // Alt+Down copies the row, then moves down.
    hotkeys.press(kHotkeyAlt, kDown);
    EXPECT_EQ(written(), "newest");
    EXPECT_EQ(selectedRow(*w), 1);
    hotkeys.press(kHotkeyAlt, kDown);
    EXPECT_EQ(written(), "middle");
    EXPECT_EQ(selectedRow(*w), 2);
    // The last row: Alt+Down does nothing.
    hotkeys.press(kHotkeyAlt, kDown);
    EXPECT_EQ(writer.writeCount(), 3);
    EXPECT_EQ(selectedRow(*w), 2);
    hotkeys.press(kHotkeyAlt, kUp);
    EXPECT_EQ(written(), "oldest");
    EXPECT_EQ(selectedRow(*w), 1);

    // The application's own writes were not captured; nothing was typed.
    EXPECT_EQ(w->stores().Details.ItemCount(), clips);
    EXPECT_EQ(clipList(*w)->rowCount(), 3);
    EXPECT_FALSE(w->copyingClip());
    EXPECT_TRUE(input.calls().isEmpty());
    w->close();
}

TEST_F(HotkeyDispatchTest, ClipHotkeysCopyPasteAndType) {
    auto w = start();
    const QString copyOnly = captureText(*w, QStringLiteral("just copied"));
    const QString pasted = captureText(*w, QStringLiteral("pasted words"));
    const QString typedClip = captureText(*w, QStringLiteral("typed\nlines"));
    const QString accented = captureText(*w, QStringLiteral("caf\u00e9"));
    addHotkey(*w, copyOnly, {QStringLiteral("1C")});
    addHotkey(*w, pasted, {QStringLiteral("F9"), true, false});
    addHotkey(*w, typedClip, {QStringLiteral("6T"), true, true});
    addHotkey(*w, accented, {QStringLiteral("5E"), false, true});
    w->RegisterClipHotKeys();
    const int clips = w->stores().Details.ItemCount();

    // Clipboard only.
    ASSERT_TRUE(hotkeys.press(kHotkeyControl | kHotkeyAlt, 'C'));
    EXPECT_EQ(written(), "just copied");
    EXPECT_TRUE(input.calls().isEmpty());

    // Paste into the window in front, Shift+Insert for a terminal.
    ASSERT_TRUE(hotkeys.press(0, 0x78));
    EXPECT_EQ(written(), "pasted words");
    EXPECT_EQ(input.calls(), releaseModifiers(kEditor) + typed({kCtrlVKeys}, kEditor));
    input.clearCalls();
    windows.setForeground(kTerminal);
    hotkeys.press(0, 0x78);
    EXPECT_EQ(input.calls(), releaseModifiers(kTerminal) + typed({kShiftInsertKeys}, kTerminal));
    windows.setForeground(kEditor);

    // Typed: the clipboard's text, line breaks as Enter; the type flag wins over paste.
    input.clearCalls();
    ASSERT_TRUE(hotkeys.press(kHotkeyShift, 'T'));
    EXPECT_EQ(written(), "typed\nlines");
    EXPECT_EQ(input.calls(), releaseModifiers(kEditor) + typed({"typed\rlines"}, kEditor));

    // A character whose byte is a key code ("é" would press F6): pasted instead.
    input.clearCalls();
    ASSERT_TRUE(hotkeys.press(kHotkeyControl, 'E'));
    EXPECT_EQ(written(), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(input.calls(), releaseModifiers(kEditor) + typed({kCtrlVKeys}, kEditor));

    // An identifier nobody registered: nothing.
    input.clearCalls();
    const int writes = writer.writeCount();
    w->AppMessage(0x7FFF);
    EXPECT_EQ(writer.writeCount(), writes);
    EXPECT_TRUE(input.calls().isEmpty());
    EXPECT_EQ(w->stores().Details.ItemCount(), clips);
    EXPECT_FALSE(w->copyingClip());
    w->close();
}

TEST_F(HotkeyDispatchTest, MagicPasteTargetGetsTheClipWithoutASecondPaste) {
    auto w = start();
    const QString clip = captureText(*w, QStringLiteral("into the terminal"));
    addHotkey(*w, clip, {QStringLiteral("2P"), true, false});
    w->RegisterClipHotKeys();
    action(*w, "mnuMagicPaste")->trigger();
    ASSERT_TRUE(w->magicPasteOn());
    // The target is set by hand while the editor is in front: no Timer1 tick may track the
    // editor as the target in the middle of the paste.
    Timer1(*w)->stop();
    w->setMagicPasteTarget(kTerminal);
    const QString status = w->statusPanelText(1);
    input.clearCalls();

    ASSERT_TRUE(hotkeys.press(kHotkeyShift | kHotkeyAlt, 'P'));
    EXPECT_EQ(written(), "into the terminal");
    // The copy itself did not paste: one activation, one paste, after the released modifiers.
    const QList<Call> activate{{Call::Kind::Activate, kTerminal, {}}};
    EXPECT_EQ(input.calls(),
              releaseModifiers(kEditor) + activate + typed({kShiftInsertKeys}, kTerminal));
    EXPECT_EQ(writer.primaryLends(), QStringList{"into the terminal"});
    EXPECT_FALSE(writer.primaryLent());
    EXPECT_TRUE(w->magicPasteOn());
    EXPECT_EQ(settings.readString("MagicPaste"), "1");
    EXPECT_EQ(w->statusPanelText(1), status);
    w->close();
}

TEST_F(HotkeyDispatchTest, PasteHotkeyWithThePickerOnCtrlVPastesWithoutOpeningIt) {
    settings.writeString(QStringLiteral("PastePicker"), QStringLiteral("1"));
    settings.writeString(QStringLiteral("PPickerHK"), QStringLiteral("Ctrl+V"));
    auto w = start();
    ASSERT_EQ(hotkeys.registered().at(w->pastePickerAtom()),
              (FakeGlobalHotkeys::Combination{kHotkeyControl, 'V'}));
    const QString clip = captureText(*w, QStringLiteral("no picker please"));
    addHotkey(*w, clip, {QStringLiteral("1V"), true, false});
    w->RegisterClipHotKeys();
    input.clearCalls();

    ASSERT_TRUE(hotkeys.press(kHotkeyControl | kHotkeyAlt, 'V'));
    EXPECT_EQ(written(), "no picker please");
    EXPECT_EQ(input.calls(), releaseModifiers(kEditor) + typed({kCtrlVKeys}, kEditor));
    EXPECT_EQ(input.grabbedCtrlV, 0);
    // The picker listens again afterwards.
    EXPECT_EQ(hotkeys.registered().at(w->pastePickerAtom()),
              (FakeGlobalHotkeys::Combination{kHotkeyControl, 'V'}));
    w->close();
}

TEST_F(HotkeyDispatchTest, PropertiesCommandSavesAndRegistersTheNewHotkey) {
    auto w = start();
    const QString clip = captureText(*w, QStringLiteral("give me a hotkey"));
    select(*w, 0);
    ASSERT_EQ(selectedRow(*w), 0);
    // The dialog runs modally: it is answered once it shows.
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmProperties*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->clipKey(), clip);
        dialog->txtName->setText(QStringLiteral("Renamed clip"));
        dialog->txtURL->setText(QStringLiteral("https://example.org/"));
        dialog->chkAssign->click();
        dialog->cboModifier->setCurrentIndex(2);
        dialog->cboKey->setCurrentIndex(dialog->cboKey->findText(QStringLiteral("7")));
        dialog->btnSave->click();
        answered = true;
    });
    w->mnuPropClick();
    ASSERT_TRUE(answered);

    const ClipListRow row = clipList(*w)->row(0);
    EXPECT_EQ(row.clipKey, clip);
    EXPECT_EQ(row.caption, "Renamed clip");
    EXPECT_EQ(row.url, "https://example.org/");
    EXPECT_EQ(row.icon, kIconUrlClip);
    ASSERT_EQ(w->clipHotKeys().count(), 1);
    EXPECT_EQ(hotkeys.registered().at(w->clipHotKeys().entries()[0].atom),
              (FakeGlobalHotkeys::Combination{kHotkeyControl | kHotkeyShift, '7'}));
    ASSERT_TRUE(hotkeys.press(kHotkeyControl | kHotkeyShift, '7'));
    EXPECT_EQ(written(), "give me a hotkey");

    // Without a selected row the command does nothing.
    lstDetails(*w)->clearSelection();
    w->mnuPropClick();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    w->close();
}

TEST_F(HotkeyDispatchTest, CloseReleasesTheHotkeysAndStopsListening) {
    auto w = start();
    const QString clip = captureText(*w, QStringLiteral("bye"));
    addHotkey(*w, clip, {QStringLiteral("4B")});
    w->RegisterClipHotKeys();
    select(*w, 0);
    ASSERT_TRUE(hotkeys.isRegistered(w->prevClipAtom()));
    ASSERT_TRUE(hotkeys.press(kHotkeyAlt, 'B'));
    const int writes = writer.writeCount();

    w->close();
    EXPECT_FALSE(hotkeys.isRegistered(w->prevClipAtom()));
    EXPECT_FALSE(hotkeys.isRegistered(w->nextClipAtom()));
    EXPECT_EQ(w->clipHotKeys().count(), 0);
    EXPECT_FALSE(hotkeys.press(kHotkeyAlt, 'B'));
    // A press that was already queued finds the window closed.
    w->AppMessage(w->prevClipAtom());
    EXPECT_EQ(writer.writeCount(), writes);
}

} // namespace
} // namespace scrapwell

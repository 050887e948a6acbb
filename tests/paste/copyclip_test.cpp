// CopyClipToClipboard in the main window: clips captured through a scripted clipboard go back
// out in their formats, and the capture does not record the application's own write.

#include "fakedesktop.h"
#include "model/detailrecord.h"
#include "platform/clipboardformats.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <stdexcept>

namespace scrapwell {
namespace {

using namespace test::parts;

constexpr WindowHandle kEditor = 500;
constexpr WindowHandle kTerminal = 510;
constexpr WindowHandle kTaskbar = 520;

class CopyClipTest : public ::testing::Test, protected test::FakeDesktop {
protected:
    void SetUp() override {
        windows.addWindow({kEditor, "letter.txt - Editor", "", "gedit"});
        windows.addWindow({kTerminal, "ann@host: ~", "", "xterm"});
        windows.addWindow({kTaskbar, "", "", "Shell_TrayWnd"});
        windows.setForeground(kEditor);
        enablePasting();
    }
    std::unique_ptr<TfrmMain> start() {
        auto w = std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop});
        EXPECT_FALSE(w->startupFailed()) << messages.messages().join('|').toStdString();
        return w;
    }
    // Captures what the clipboard offers; returns the new clip's key.
    QString capture(TfrmMain& w, const std::function<void()>& offer) {
        clipboard.clear();
        offer();
        const int rows = clipList(w)->rowCount();
        notifier.notifyChange();
        EXPECT_EQ(clipList(w)->rowCount(), rows + 1);
        return clipList(w)->row(0).clipKey;
    }
    QString captureText(TfrmMain& w, const QString& text) {
        return capture(w, [&] { clipboard.setText(text); });
    }
    // Stores a clip of any type directly.
    void storeClip(TfrmMain& w, const QString& key, const QString& type, const QByteArray& data) {
        DetailRecord record;
        record.category = w.defaultCategoryKey();
        record.name = QStringLiteral("odd");
        record.type = type;
        test::addClip(w.stores(), key.toStdString(), record, data);
    }

    test::TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
};

TEST_F(CopyClipTest, EveryStoredTypeGoesBackInItsFormats) {
    auto w = start();
    w->show();
    const QString text = captureText(*w, QStringLiteral("Dear reader,\nthanks"));
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    const QString bitmap = capture(*w, [&] { clipboard.setBitmap(picture); });
    const QString files = capture(*w, [&] {
        clipboard.setFiles({"/home/ann/a.txt", "/home/ann/b c.png"});
    });
    storeClip(*w, QStringLiteral("20261213120000123"), QStringLiteral("HTML"), "<b>x</b>");

    w->CopyClipToClipboard(text);
    ASSERT_EQ(writer.writeCount(), 1);
    EXPECT_EQ(writer.last()->text(), "Dear reader,\nthanks");
    EXPECT_TRUE(writer.last()->data("text/rtf").startsWith("{\\rtf"));
    EXPECT_TRUE(writer.last()->hasHtml());

    w->CopyClipToClipboard(bitmap);
    ASSERT_EQ(writer.writeCount(), 2);
    EXPECT_EQ(
        qvariant_cast<QImage>(writer.last()->imageData()).convertToFormat(QImage::Format_RGB32),
        picture);

    w->CopyClipToClipboard(files);
    ASSERT_EQ(writer.writeCount(), 3);
    EXPECT_EQ(writer.last()->urls(), (QList<QUrl>{QUrl::fromLocalFile("/home/ann/a.txt"),
                                                  QUrl::fromLocalFile("/home/ann/b c.png")}));
    EXPECT_EQ(writer.last()->data("x-special/gnome-copied-files"),
              "copy\nfile:///home/ann/a.txt\nfile:///home/ann/b%20c.png");

    // Unknown types and keys that are gone leave the clipboard alone, silently.
    w->CopyClipToClipboard(QStringLiteral("20261213120000123"));
    w->CopyClipToClipboard(QStringLiteral("20000101000000999"));
    w->CopyClipToClipboard(QString());
    EXPECT_EQ(writer.writeCount(), 3);
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_FALSE(w->copyingClip());
    EXPECT_EQ(w->clipCreator().editCache().mode(), EditCache::Mode::Plain);
    w->close();
}

TEST_F(CopyClipTest, BrowserCopyGoesBackWithThePagesHtml) {
    auto w = start();
    w->show();
    const QString fragment = QStringLiteral(
        "<meta charset=\"utf-8\"><p><b>Bold</b> and a <a href=\"https://example.org/a\">"
        "link</a></p><table><tr><td>Cell A</td><td>Cell B</td></tr></table>");
    const QString key = capture(*w, [&] {
        clipboard.setText(QStringLiteral("Bold and a link\nCell A\tCell B"));
        clipboard.setHtmlFormat(
            buildHtmlFormat(fragment, QStringLiteral("https://example.org/page")));
    });
    w->CopyClipToClipboard(key);
    ASSERT_EQ(writer.writeCount(), 1);
    EXPECT_EQ(writer.last()->text(), "Bold and a link\nCell A\tCell B");
    EXPECT_TRUE(writer.last()->data("text/rtf").startsWith("{\\rtf"));
    // The page's own markup, as a paste from the browser gives it to a rich editor.
    EXPECT_TRUE(writer.last()->html().contains(fragment)) << writer.last()->html().toStdString();
    w->close();
}

TEST_F(CopyClipTest, TheOwnWriteIsNotCapturedAgain) {
    auto w = start();
    w->show();
    const QString first = captureText(*w, QStringLiteral("first text"));
    captureText(*w, QStringLiteral("second text"));
    const int rows = clipList(*w)->rowCount();
    const int copies = w->capture()->CopyCount;

    // The desktop announces the write while it is made, as X11 and Windows do.
    bool flagDuringWrite = false;
    writer.setWriteHook([&](const QMimeData& mime) {
        flagDuringWrite = w->copyingClip();
        clipboard.clear();
        clipboard.setText(mime.text());
        notifier.notifyChange();
    });
    w->CopyClipToClipboard(first);
    EXPECT_TRUE(flagDuringWrite);
    EXPECT_FALSE(w->copyingClip());
    EXPECT_EQ(clipList(*w)->rowCount(), rows);
    EXPECT_EQ(w->stores().Details.ItemCount(), rows);
    EXPECT_EQ(writer.last()->text(), "first text");

    // The same change from another program is a new clip.
    notifier.notifyChange();
    EXPECT_EQ(clipList(*w)->rowCount(), rows + 1);
    EXPECT_GT(w->capture()->CopyCount, copies);

    // The flag is cleared however the write ends.
    writer.setWriteHook([](const QMimeData&) { throw std::runtime_error("no clipboard"); });
    EXPECT_THROW(w->CopyClipToClipboard(first), std::runtime_error);
    EXPECT_FALSE(w->copyingClip());
    w->close();
}

class MagicPasteTest : public CopyClipTest {
protected:
    using Call = FakeDesktopInput::Call;

    // A started window with Magic Paste on and one text clip; the editor is the target.
    std::unique_ptr<TfrmMain> startWithTarget() {
        auto w = start();
        w->show();
        clipKey = captureText(*w, QStringLiteral("magic words"));
        action(*w, "mnuMagicPaste")->trigger();
        EXPECT_TRUE(w->magicPasteOn());
        windows.setForeground(kEditor);
        w->trackMagicPasteTarget();
        EXPECT_EQ(w->magicPasteTarget(), kEditor);
        windows.setForeground(w->mainWindow());
        input.clearCalls();
        return w;
    }
    QByteArray magicKeys(bool terminal = false) {
        return terminal ? QByteArray("\xFF\xFA\xF8\xFB") : QByteArray("\xFF\xFCv\xFD");
    }

    QString clipKey;
};

TEST_F(MagicPasteTest, SwitchWritesTheSettingAndTheStatusPanel) {
    {
        auto w = start();
        EXPECT_TRUE(action(*w, "mnuMagicPaste")->isCheckable());
        EXPECT_FALSE(w->magicPasteOn());
        action(*w, "mnuMagicPaste")->trigger();
        EXPECT_TRUE(action(*w, "mnuMagicPaste")->isChecked());
        EXPECT_EQ(settings.readString("MagicPaste"), "1");
        EXPECT_EQ(w->statusPanelText(1), "MagicPaste On");
        action(*w, "mnuMagicPaste")->trigger();
        EXPECT_FALSE(action(*w, "mnuMagicPaste")->isChecked());
        EXPECT_EQ(settings.readString("MagicPaste"), "0");
        EXPECT_EQ(w->statusPanelText(1), "MagicPaste Off");

        // A progress message in the panel stays when the mode goes off.
        w->mnuMagicPasteClick();
        w->setStatusPanelText(1, QStringLiteral("Packing 40%"));
        w->mnuMagicPasteClick();
        EXPECT_FALSE(w->magicPasteOn());
        EXPECT_EQ(settings.readString("MagicPaste"), "0");
        EXPECT_EQ(w->statusPanelText(1), "Packing 40%");
        // Going on always shows it.
        w->mnuMagicPasteClick();
        EXPECT_EQ(w->statusPanelText(1), "MagicPaste On");
        w->close();
    }
    {
        // The next run starts with the stored mode (the stores' progress empties panel 1
        // after the settings are loaded).
        auto w = start();
        EXPECT_TRUE(action(*w, "mnuMagicPaste")->isChecked());
        w->close();
    }
}

TEST_F(MagicPasteTest, TargetIsTheLastForeignWindowInFront) {
    auto w = start();
    w->show();
    QDialog dialog(w.get());
    dialog.show();
    const WindowHandle ownDialog = WindowHandle(dialog.winId());
    windows.addWindow({ownDialog, "Item Properties", "", "scrapwell"});
    // A panel, a notification, and a window of this process that no widget of it owns.
    constexpr WindowHandle kPanel = 530, kNotification = 531, kOwnProcess = 532;
    FakeDesktopWindows::Window panel{kPanel, "Top Panel", "", "Xfce4-panel"};
    panel.desktopPart = true;
    windows.addWindow(panel);
    FakeDesktopWindows::Window notice{kNotification, "New mail", "", "Notify-osd"};
    notice.desktopPart = true;
    windows.addWindow(notice);
    FakeDesktopWindows::Window own{kOwnProcess, "Print preview", "", "scrapwell"};
    own.ownProcess = true;
    windows.addWindow(own);

    // Off: nothing is remembered.
    windows.setForeground(kEditor);
    w->trackMagicPasteTarget();
    EXPECT_EQ(w->magicPasteTarget(), kNoWindow);

    action(*w, "mnuMagicPaste")->trigger();
    const struct {
        WindowHandle front;
        WindowHandle target;
        const char* panel;
    } ticks[] = {
        {kEditor, kEditor, "MagicPaste : letter.txt - Editor"},
        {kNoWindow, kEditor, "MagicPaste : letter.txt - Editor"},
        {kTaskbar, kEditor, "MagicPaste : letter.txt - Editor"},
        {ownDialog, kEditor, "MagicPaste : letter.txt - Editor"},
        {kPanel, kEditor, "MagicPaste : letter.txt - Editor"},
        {kNotification, kEditor, "MagicPaste : letter.txt - Editor"},
        {kOwnProcess, kEditor, "MagicPaste : letter.txt - Editor"},
        {kTerminal, kTerminal, "MagicPaste : ann@host: ~"},
        {kEditor, kEditor, "MagicPaste : letter.txt - Editor"},
    };
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.front);
        windows.setForeground(tick.front);
        w->trackMagicPasteTarget();
        EXPECT_EQ(w->magicPasteTarget(), tick.target);
        EXPECT_EQ(w->statusPanelText(1), tick.panel);
    }
    // The main window in front leaves everything as it is, the panel included.
    w->setStatusPanelText(1, QStringLiteral("Saving"));
    windows.setForeground(w->mainWindow());
    w->trackMagicPasteTarget();
    EXPECT_EQ(w->magicPasteTarget(), kEditor);
    EXPECT_EQ(w->statusPanelText(1), "Saving");

    // Switching off keeps the target but stops the tracking.
    action(*w, "mnuMagicPaste")->trigger();
    windows.setForeground(kTerminal);
    w->trackMagicPasteTarget();
    EXPECT_EQ(w->magicPasteTarget(), kEditor);
    dialog.close();
    w->close();
}

TEST_F(MagicPasteTest, TimerTickRemembersTheTarget) {
    auto w = start();
    action(*w, "mnuMagicPaste")->trigger();
    windows.setForeground(kTerminal);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(2000);
    QObject::connect(Timer1(*w), &QTimer::timeout, [&] {
        if (w->magicPasteTarget() != kNoWindow)
            QCoreApplication::exit(0);
    });
    ASSERT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(w->magicPasteTarget(), kTerminal);
    EXPECT_EQ(w->statusPanelText(1), "MagicPaste : ann@host: ~");
    w->close();
}

TEST_F(MagicPasteTest, CopyActivatesTheTargetAndTypesThePasteThere) {
    auto w = startWithTarget();
    const bool pickerBefore = hotkeys.isRegistered(w->pastePickerAtom());
    // What holds while the keys are typed.
    bool pickerDuringTyping = true, editorsReadOnly = false, clipWritten = false;
    input.setPendingEventsHandler([&] {
        pickerDuringTyping = pickerDuringTyping && hotkeys.isRegistered(w->pastePickerAtom());
        editorsReadOnly = EditView(*w)->isReadOnly() && memoComments(*w)->isReadOnly();
        clipWritten = writer.last() && writer.last()->text() == "magic words";
    });
    const int writes = writer.writeCount();

    w->CopyClipToClipboard(clipKey);
    EXPECT_EQ(writer.writeCount(), writes + 1);
    EXPECT_EQ(input.calls(), (QList<Call>{{Call::Kind::Activate, kEditor, {}},
                                          {Call::Kind::Type, kEditor, magicKeys()}}));
    EXPECT_FALSE(pickerDuringTyping);
    EXPECT_TRUE(editorsReadOnly);
    EXPECT_TRUE(clipWritten);
    // Afterwards the editors take keys again and the picker hotkey is as it was.
    EXPECT_FALSE(EditView(*w)->isReadOnly());
    EXPECT_FALSE(memoComments(*w)->isReadOnly());
    EXPECT_EQ(hotkeys.isRegistered(w->pastePickerAtom()), pickerBefore);
    EXPECT_FALSE(w->copyingClip());

    // A terminal gets Shift+Insert, which pastes the primary selection: it holds the clip's
    // text meanwhile. An editor's paste leaves the selection alone.
    EXPECT_TRUE(writer.primaryLends().isEmpty());
    input.clearCalls();
    windows.setForeground(kTerminal);
    w->trackMagicPasteTarget();
    windows.setForeground(w->mainWindow());
    w->CopyClipToClipboard(clipKey);
    EXPECT_EQ(input.calls(), (QList<Call>{{Call::Kind::Activate, kTerminal, {}},
                                          {Call::Kind::Type, kTerminal, magicKeys(true)}}));
    EXPECT_EQ(writer.primaryLends(), QStringList{"magic words"});
    EXPECT_FALSE(writer.primaryLent());
    w->close();
}

TEST_F(MagicPasteTest, NoPasteIntoTheMainWindowOrWithoutTheMode) {
    auto w = startWithTarget();

    // Off: a plain copy.
    action(*w, "mnuMagicPaste")->trigger();
    w->CopyClipToClipboard(clipKey);
    EXPECT_TRUE(input.calls().isEmpty());
    action(*w, "mnuMagicPaste")->trigger();

    // The main window as the target: nothing is typed.
    w->setMagicPasteTarget(w->mainWindow());
    w->CopyClipToClipboard(clipKey);
    EXPECT_TRUE(input.calls().isEmpty());

    // No target yet: activation changes nothing and the main window is still in front, so
    // nothing is typed...
    input.clearCalls();
    w->setMagicPasteTarget(kNoWindow);
    windows.setForeground(w->mainWindow());
    w->CopyClipToClipboard(clipKey);
    EXPECT_EQ(input.calls(), (QList<Call>{{Call::Kind::Activate, kNoWindow, {}}}));
    // ...but with another window in front the keys go there.
    input.clearCalls();
    w->setMagicPasteTarget(kNoWindow);
    windows.setForeground(kTerminal);
    w->CopyClipToClipboard(clipKey);
    EXPECT_EQ(input.calls(), (QList<Call>{{Call::Kind::Activate, kNoWindow, {}},
                                          {Call::Kind::Type, kTerminal, magicKeys(true)}}));

    // A clip that is gone: no copy, no paste.
    input.clearCalls();
    w->setMagicPasteTarget(kEditor);
    w->CopyClipToClipboard(QStringLiteral("20000101000000999"));
    EXPECT_TRUE(input.calls().isEmpty());
    w->close();
}

TEST_F(MagicPasteTest, CopyCommandsCopyTheFirstSelectedClipOrTheEditorsSelection) {
    auto w = start();
    w->show();
    captureText(*w, QStringLiteral("older clip"));
    const QString newer = captureText(*w, QStringLiteral("newer clip"));
    ASSERT_EQ(clipList(*w)->row(0).clipKey, newer);
    const int writes = writer.writeCount();

    // Nothing selected: nothing to copy.
    lstDetails(*w)->clearSelection();
    action(*w, "mnuCopy")->trigger();
    EXPECT_EQ(writer.writeCount(), writes);

    // Two rows selected: the first one's clip.
    QItemSelectionModel* selection = lstDetails(*w)->selectionModel();
    selection->select(clipList(*w)->index(1, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(clipList(*w)->index(0, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->mnuCopyClick();
    ASSERT_EQ(writer.writeCount(), writes + 1);
    EXPECT_EQ(writer.last()->text(), "newer clip");

    // The viewer's copy: the selected clip without a text selection...
    selection->clearSelection();
    selection->select(clipList(*w)->index(1, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tc1(*w)->setCurrentIndex(0);
    ASSERT_TRUE(EditView(*w)->isVisible());
    EditView(*w)->setPlainText(QStringLiteral("shown text"));
    action(*w, "vpCopy")->trigger();
    ASSERT_EQ(writer.writeCount(), writes + 2);
    EXPECT_EQ(writer.last()->text(), "older clip");

    // ...and the editor's selection, a plain copy of the editor, with one.
    QTextCursor cursor = EditView(*w)->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    EditView(*w)->setTextCursor(cursor);
    w->vpCopyClick();
    EXPECT_EQ(writer.writeCount(), writes + 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "shown");

    // The editor with the focus copies its own selection for the Edit menu's Copy.
    w->activateWindow();
    EditView(*w)->setFocus();
    ASSERT_TRUE(EditView(*w)->hasFocus());
    QGuiApplication::clipboard()->clear();
    w->mnuCopyClick();
    EXPECT_EQ(writer.writeCount(), writes + 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "shown");
    w->close();
}

TEST_F(CopyClipTest, ViewerCopyOfAPictureIsAPlainWriteOfTheShownImage) {
    auto w = start();
    w->show();
    QImage picture(5, 4, QImage::Format_RGB32);
    picture.fill(qRgb(9, 8, 7));
    capture(*w, [&] { clipboard.setBitmap(picture); });
    // The new clip is selected and shown in the image pane.
    ASSERT_FALSE(EditView(*w)->isVisible());
    ASSERT_FALSE(w->shownImage().isNull());
    bool flagDuringWrite = true;
    writer.setWriteHook([&](const QMimeData&) { flagDuringWrite = w->copyingClip(); });
    action(*w, "vpCopy")->trigger();
    ASSERT_EQ(writer.writeCount(), 1);
    EXPECT_EQ(
        qvariant_cast<QImage>(writer.last()->imageData()).convertToFormat(QImage::Format_RGB32),
        picture);
    // The capture judges it like any other copy.
    EXPECT_FALSE(flagDuringWrite);
    w->close();
}

} // namespace
} // namespace scrapwell

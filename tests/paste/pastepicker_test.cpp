// The Paste Picker in the main window against a scripted desktop: its hotkey from the
// settings, the picker's list, the paste into the window the user came from, and the picker
// window's keys, menu and preview.

#include "content/editcache.h"
#include "content/imagecache.h"
#include "fakedesktop.h"
#include "model/categorykey.h"
#include "model/detailrecord.h"
#include "paste/widgets/pastepicker.h"
#include "paste/widgets/preview.h"
#include "platform/keystring.h"
#include "rules/rules.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using namespace test::parts;

constexpr WindowHandle kEditor = 500;
constexpr WindowHandle kTerminal = 510;
constexpr WindowHandle kOther = 520;
constexpr unsigned kCtrl = kHotkeyControl;
using Call = FakeDesktopInput::Call;

class PastePickerTest : public ::testing::Test, protected test::FakeDesktop {
protected:
    void SetUp() override {
        windows.addWindow({kEditor, "letter.txt - Editor", "", "gedit"});
        windows.addWindow({kTerminal, "ann@host: ~", "", "xterm"});
        windows.addWindow({kOther, "Other", "", "other"});
        windows.setForeground(kEditor);
        enablePasting();
        settings.writeString(QStringLiteral("PastePicker"), QStringLiteral("1"));
        settings.writeString(QStringLiteral("PPickerHK"), QStringLiteral("Ctrl+V"));
    }
    std::unique_ptr<TfrmMain> start() {
        auto w = std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop});
        EXPECT_FALSE(w->startupFailed()) << messages.messages().join('|').toStdString();
        w->show();
        return w;
    }
    // Stores text clips named after their texts, newer than any clip there; in the Trash
    // where asked. Returns their keys, oldest first.
    QStringList storeClips(TfrmMain& w, const QStringList& texts, const QSet<int>& inTrash = {}) {
        QStringList keys;
        for (int i = 0; i < texts.size(); ++i) {
            DetailRecord record;
            record.category = inTrash.contains(i) ? kTrashCategoryKey : w.defaultCategoryKey();
            record.name = texts[i];
            record.size = QString::number(texts[i].size());
            record.type = QStringLiteral("Text");
            const QString key = QStringLiteral("2099010100000%1").arg(10 + i);
            test::addClip(w.stores(), key.toStdString(), record, texts[i].toUtf8());
            keys.append(key);
        }
        return keys;
    }
    bool pickerRegistered(TfrmMain& w) {
        const auto found = hotkeys.registered().find(w.pastePickerAtom());
        return w.pastePickerAtom() != 0 && found != hotkeys.registered().end() &&
               found->second == FakeGlobalHotkeys::Combination{kCtrl, 'V'};
    }
    // Runs PastePicker (or open, when given); once the picker is up and active, act is given
    // it.
    void pastePicker(TfrmMain& w, const std::function<void(TfrmCTRLV&)>& act,
                     const std::function<void()>& open = {}) {
        bool acted = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // Up, and in front.
            if (acted || !w.pastePickerDialog() || !w.pastePickerDialog()->isVisible() ||
                windows.foregroundWindow() != WindowHandle(w.pastePickerDialog()->winId()))
                return;
            acted = true;
            act(*w.pastePickerDialog());
        });
        // A picker the test failed to close does not hang the run.
        QTimer::singleShot(20000, &driver, [&] {
            if (w.pastePickerDialog()) {
                ADD_FAILURE() << "the picker stayed open";
                w.pastePickerDialog()->reject();
            }
        });
        driver.start(5);
        if (open)
            open();
        else
            w.PastePicker();
        EXPECT_TRUE(acted) << "no picker shown";
        EXPECT_EQ(w.pastePickerDialog(), nullptr);
    }

    test::TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
};

TEST_F(PastePickerTest, HotkeyIsRegisteredFromTheSettings) {
    settings.writeString(QStringLiteral("PPickerHK"), QStringLiteral("SHIFT+CTRL+ins"));
    {
        auto w = start();
        EXPECT_EQ(w->pastePickerAtom(), w->atoms().find(QStringLiteral("SCRAPWELLCTRLV")));
        ASSERT_TRUE(hotkeys.isRegistered(w->pastePickerAtom()));
        EXPECT_EQ(hotkeys.registered().at(w->pastePickerAtom()),
                  (FakeGlobalHotkeys::Combination{kHotkeyShift | kCtrl, 0x2D}));
        // The close releases it.
        w->close();
        EXPECT_FALSE(hotkeys.isRegistered(w->pastePickerAtom()));
    }
    // Off: nothing registered.
    settings.writeString(QStringLiteral("PastePicker"), QStringLiteral("Y"));
    auto w = start();
    EXPECT_FALSE(hotkeys.isRegistered(w->atoms().find(QStringLiteral("SCRAPWELLCTRLV"))));
    w->close();
}

TEST_F(PastePickerTest, ChosenRowIsCopiedAndPastedIntoTheWindowTheUserCameFrom) {
    settings.writeString(QStringLiteral("NumClips"), QStringLiteral("10"));
    auto w = start();
    ASSERT_TRUE(pickerRegistered(*w));
    // Ten newest: 0 (oldest) .. 9; 9, 6 and 2 in the Trash.
    QStringList texts;
    for (int i = 0; i < 10; ++i)
        texts.append(QStringLiteral("text %1").arg(i));
    const QStringList keys = storeClips(*w, texts, {2, 6, 9});
    input.setCaret(QPoint(100, 120));
    input.clearCalls();

    WindowHandle pickerWindow = kNoWindow;
    QStringList shown;
    bool registeredMeanwhile = true;
    // The hotkey opens the picker.
    pastePicker(
        *w,
        [&](TfrmCTRLV& picker) {
            pickerWindow = WindowHandle(picker.winId());
            for (int row = 0; row < picker.lstClips->count(); ++row)
                shown.append(picker.lstClips->item(row)->text());
            registeredMeanwhile = hotkeys.isRegistered(w->pastePickerAtom());
            EXPECT_TRUE(!w->isVisible() || w->isMinimized());
            EXPECT_EQ(picker.pos(), QPoint(100, 120));
            EXPECT_EQ(picker.lstClips->currentRow(), 0);
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(picker.lstClips, Qt::Key_Down);
            QTest::keyClick(picker.lstClips, Qt::Key_Return);
        },
        [&] { EXPECT_TRUE(hotkeys.press(kCtrl, 'V')); });
    EXPECT_EQ(shown,
              (QStringList{"text 8", "text 7", "text 5", "text 4", "text 3", "text 1", "text 0"}));
    EXPECT_FALSE(registeredMeanwhile);
    // The fourth row: the fourth clip outside the Trash.
    ASSERT_EQ(writer.writeCount(), 1);
    EXPECT_EQ(writer.last()->text(), "text 4");
    EXPECT_FALSE(w->copyingClip());
    EXPECT_EQ(input.calls(), (QList<Call>{{Call::Kind::Activate, kEditor, {}},
                                          {Call::Kind::Activate, pickerWindow, {}},
                                          {Call::Kind::Activate, kEditor, {}},
                                          {Call::Kind::Type, kEditor, kCtrlVKeys}}));
    // The typed Ctrl+V did not reopen the picker; the hotkey is back afterwards.
    EXPECT_EQ(input.grabbedCtrlV, 0);
    EXPECT_TRUE(pickerRegistered(*w));
    EXPECT_TRUE(!w->isVisible() || w->isMinimized());
    w->close();
}

TEST_F(PastePickerTest, RulePasteIntoAWindowIsNotCaughtByThePickerOnCtrlV) {
    auto w = start();
    ASSERT_TRUE(pickerRegistered(*w));
    RuleRecord rule;
    rule.field1 = kFieldText;
    rule.op1 = kOpContains;
    rule.value1 = "for other";
    rule.targetCategory = w->defaultCategoryKey();
    rule.pasteWindow = "Other";
    const QByteArray bytes = serializeRuleRecord(rule);
    w->stores().Rules.AddItem(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                              "paste there");
    ASSERT_TRUE(writeRuleOrder(w->dataDir(), {"paste there"}));

    // A picker opened by mistake is closed at once, so the test ends either way.
    bool pickerOpened = false, registeredWhileTyping = true;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            pickerOpened = true;
            modal->close();
        }
    });
    closer.start(5);
    input.setPendingEventsHandler(
        [&] { registeredWhileTyping = registeredWhileTyping && pickerRegistered(*w); });
    input.clearCalls();
    clipboard.clear();
    clipboard.setText(QStringLiteral("text for other"));
    notifier.notifyChange();
    closer.stop();

    EXPECT_EQ(input.calls(), (QList<Call>{{Call::Kind::Activate, kOther, {}},
                                          {Call::Kind::Type, kOther, kCtrlVKeys},
                                          {Call::Kind::Activate, kEditor, {}}}));
    EXPECT_EQ(input.grabbedCtrlV, 0);
    EXPECT_FALSE(pickerOpened);
    EXPECT_FALSE(registeredWhileTyping);
    EXPECT_TRUE(pickerRegistered(*w));
    w->close();
}

TEST_F(PastePickerTest, TerminalsGetShiftInsertAndMagicPasteTypesNoSecondPaste) {
    auto w = start();
    storeClips(*w, {"ls -l"});
    windows.setForeground(kTerminal);
    input.clearCalls();
    pastePicker(*w, [](TfrmCTRLV& picker) {
        emit picker.lstClips->itemDoubleClicked(picker.lstClips->item(0));
    });
    ASSERT_EQ(writer.writeCount(), 1);
    ASSERT_FALSE(input.calls().isEmpty());
    EXPECT_EQ(input.calls().back(), (Call{Call::Kind::Type, kTerminal, kShiftInsertKeys}));
    EXPECT_EQ(writer.primaryLends(), QStringList{"ls -l"});
    EXPECT_FALSE(writer.primaryLent());

    // Magic Paste: the copy pastes into its target, the window the user came from gets
    // nothing.
    action(*w, "mnuMagicPaste")->setChecked(true);
    w->setMagicPasteTarget(kOther);
    windows.setForeground(kEditor);
    input.clearCalls();
    pastePicker(*w, [](TfrmCTRLV& picker) { picker.mnuPasteItem->trigger(); });
    EXPECT_EQ(writer.writeCount(), 2);
    for (const Call& call : input.calls())
        if (call.kind == Call::Kind::Type)
            EXPECT_EQ(call.window, kOther);
    EXPECT_TRUE(std::any_of(input.calls().begin(), input.calls().end(), [](const Call& call) {
        return call.kind == Call::Kind::Type && call.window == kOther;
    }));
    w->close();
}

TEST_F(PastePickerTest, LeavingThePickerCopiesAndTypesNothing) {
    auto w = start();
    storeClips(*w, {"one", "two"});
    struct Case {
        const char* what;
        std::function<void(TfrmMain&, TfrmCTRLV&)> leave;
    };
    const Case cases[] = {
        {"Escape", [](TfrmMain&, TfrmCTRLV& p) { QTest::keyClick(p.lstClips, Qt::Key_Escape); }},
        {"another application activated",
         [](TfrmMain& w, TfrmCTRLV&) {
             w.WMActivateApp(true);
             w.WMActivateApp(false);
         }},
        {"OK without a row",
         [](TfrmMain&, TfrmCTRLV& p) {
             p.lstClips->clearSelection();
             QTest::keyClick(p.lstClips, Qt::Key_Return);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.clearCalls();
        pastePicker(*w, [&](TfrmCTRLV& picker) { c.leave(*w, picker); });
        EXPECT_EQ(writer.writeCount(), 0);
        for (const Call& call : input.calls())
            EXPECT_NE(call.kind, Call::Kind::Type);
        EXPECT_TRUE(pickerRegistered(*w));
    }

    // The application losing the focus before the picker had it does not close it.
    pastePicker(*w, [&](TfrmCTRLV& picker) {
        w->resetPickerActivation();
        w->WMActivateApp(false);
        EXPECT_TRUE(picker.isVisible());
        QTest::keyClick(picker.lstClips, Qt::Key_Enter);
    });
    ASSERT_EQ(writer.writeCount(), 1);
    EXPECT_EQ(writer.last()->text(), "two");
    w->close();
}

TEST_F(PastePickerTest, ClipCapturedWhileThePickerIsOpenDoesNotChangeTheChosenRow) {
    auto w = start();
    storeClips(*w, {"older", "shown on top"});
    pastePicker(*w, [&](TfrmCTRLV& picker) {
        // A copy in a background program lands while the user looks at the list.
        DetailRecord record;
        record.category = w->defaultCategoryKey();
        record.name = QStringLiteral("arrived later");
        record.type = QStringLiteral("Text");
        w->stores().Details.AddItem(serializeDetailRecord(record).toStdString(),
                                    "20990101000009999");
        w->stores().ClipData.AddItem("arrived later", "20990101000009999");
        QTest::keyClick(picker.lstClips, Qt::Key_Return);
    });
    ASSERT_EQ(writer.writeCount(), 1);
    EXPECT_EQ(writer.last()->text(), "shown on top");
    w->close();
}

TEST_F(PastePickerTest, MainWindowInFrontGetsThePlainPaste) {
    auto w = start();
    storeClips(*w, {"one"});
    windows.setForeground(w->mainWindow());
    input.clearCalls();
    bool registeredWhileTyping = true;
    input.setPendingEventsHandler(
        [&] { registeredWhileTyping = hotkeys.isRegistered(w->pastePickerAtom()); });
    w->PastePicker();
    EXPECT_EQ(w->pastePickerDialog(), nullptr);
    EXPECT_EQ(input.calls(), (QList<Call>{{Call::Kind::Type, w->mainWindow(), kCtrlVKeys}}));
    EXPECT_EQ(input.grabbedCtrlV, 0);
    EXPECT_FALSE(registeredWhileTyping);
    EXPECT_TRUE(pickerRegistered(*w));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(writer.writeCount(), 0);
    w->close();
}

TEST_F(PastePickerTest, NothingToListShowsNothing) {
    settings.writeString(QStringLiteral("NumClips"), QStringLiteral("2"));
    auto w = start();
    // The two newest clips are in the Trash; the older ones are beyond NumClips.
    storeClips(*w, {"old", "gone 1", "gone 2"}, {1, 2});
    input.clearCalls();
    w->PastePicker();
    EXPECT_TRUE(input.calls().isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(pickerRegistered(*w));
    w->close();
}

TEST_F(PastePickerTest, PickerStaysOnTheScreenAtACaretInTheCorner) {
    auto w = start();
    storeClips(*w, {"one"});
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    for (const std::optional<QPoint>& caret :
         {std::optional<QPoint>(workArea.bottomRight() - QPoint(3, 3)), std::optional<QPoint>()}) {
        input.setCaret(caret);
        pastePicker(*w, [&](TfrmCTRLV& picker) {
            EXPECT_TRUE(workArea.contains(picker.frameGeometry()))
                << picker.frameGeometry().x() << ',' << picker.frameGeometry().y();
            picker.reject();
        });
    }
    w->close();
}

// The picker window on its own: the right button, the pop-up menu and the preview.
TEST(PickerWindow, RightButtonSelectsTheRowAndPreviewFollowsTheSelection) {
    QImage picture(5, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bmp;
    {
        ImageCache cache;
        cache.setImage(picture);
        bmp = cache.toBmp();
    }
    QStringList loaded;
    TfrmCTRLV picker([&](const QString& key) -> std::optional<TfrmCTRLV::PreviewClip> {
        loaded.append(key);
        if (key == "k1")
            return TfrmCTRLV::PreviewClip{"Text", "first clip"};
        if (key == "k2")
            return TfrmCTRLV::PreviewClip{"RTF", "{\\rtf1\\ansi {\\b bold} text}"};
        return TfrmCTRLV::PreviewClip{"Bitmap", bmp};
    });
    picker.setRows({{"first", "k1"}, {"second", "k2"}, {"third", "k3"}});
    EXPECT_EQ(picker.size(), QSize(187, 76));
    EXPECT_EQ(picker.lstClips->visualItemRect(picker.lstClips->item(1)).height(), 13);
    picker.show();
    EXPECT_TRUE(picker.selectedClipKey().isEmpty());

    // Right button over the second row: it is selected and the menu opens at the pointer.
    picker.cursorPosition = [] { return QPoint(40, 40); };
    bool menuShown = false, previewEnabled = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!picker.popPicker->isVisible())
            return;
        menuShown = true;
        previewEnabled = picker.mnuItemPreview->isEnabled();
        picker.popPicker->close();
    });
    closer.start(5);
    const QPoint second = picker.lstClips->visualItemRect(picker.lstClips->item(1)).center();
    QTest::mouseClick(picker.lstClips->viewport(), Qt::RightButton, {}, second);
    closer.stop();
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(previewEnabled);
    EXPECT_EQ(picker.selectedClipKey(), "k2");
    EXPECT_EQ(picker.popPicker->defaultAction(), picker.mnuPasteItem);

    picker.mnuItemPreview->trigger();
    QPointer<TfrmPreview> preview = picker.preview();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), "Item Preview");
    EXPECT_TRUE(preview->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(preview->RichEdit1->isVisible());
    EXPECT_TRUE(preview->RichEdit1->isReadOnly());
    EXPECT_EQ(preview->RichEdit1->toPlainText(), "bold text");

    // Arrow keys move the selection: the preview follows, a picture in the image.
    QTest::keyClick(picker.lstClips, Qt::Key_Down);
    EXPECT_EQ(picker.selectedClipKey(), "k3");
    EXPECT_FALSE(preview->RichEdit1->isVisible());
    EXPECT_TRUE(preview->Image1->isVisible());
    EXPECT_EQ(preview->Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32), picture);
    QTest::keyClick(picker.lstClips, Qt::Key_Up);
    QTest::keyClick(picker.lstClips, Qt::Key_Up);
    EXPECT_EQ(preview->RichEdit1->toPlainText(), "first clip");
    EXPECT_EQ(loaded, (QStringList{"k2", "k3", "k2", "k1"}));

    // Enter closes the preview, then the picker with OK.
    QTest::keyClick(picker.lstClips, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(preview);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_FALSE(picker.isVisible());
}

TEST(PickerWindow, PreviewOfAFileClipShowsItsNames) {
    // A file clip holds its names as the text buffer stores them, in either of its modes.
    for (const EditCache::Mode mode : {EditCache::Mode::Rich, EditCache::Mode::Plain}) {
        EditCache stored;
        stored.setMode(mode);
        stored.setText("/home/ann/report.pdf\r\n/home/ann/photo 1.jpg\r\n");
        TfrmPreview preview;
        preview.fill("Drop F", stored.serialise());
        EXPECT_TRUE(preview.RichEdit1->isVisibleTo(&preview));
        EXPECT_EQ(preview.RichEdit1->toPlainText().trimmed(),
                  "/home/ann/report.pdf\n/home/ann/photo 1.jpg")
            << int(mode);
    }
}

TEST(PickerWindow, DestroyingThePickerClosesThePreview) {
    QPointer<TfrmPreview> preview;
    {
        TfrmCTRLV picker([](const QString&) {
            return std::optional<TfrmCTRLV::PreviewClip>(TfrmCTRLV::PreviewClip{"Text", "x"});
        });
        picker.setRows({{"only", "k1"}});
        picker.show();
        // No row selected: no preview.
        picker.ItemPreviewClick();
        EXPECT_EQ(picker.preview(), nullptr);
        picker.lstClips->setCurrentRow(0);
        picker.ItemPreviewClick();
        preview = picker.preview();
        ASSERT_TRUE(preview);
    }
    EXPECT_FALSE(preview);
}

} // namespace
} // namespace scrapwell

// The Options dialog from the main window: what cancelling and confirming change, the Paste
// Picker hotkey around the dialog, the purge rules of the default category and the Trash,
// the data move, and the boxes' own behaviour.

#include "fakedesktop.h"
#include "model/categories.h"
#include "model/categorykey.h"
#include "scriptedmessages.h"
#include "settings/optionsform.h"
#include "settings/settingsbackend.h"
#include "settings/traybehaviour.h"
#include "settings/widgets/settingsdialog.h"
#include "settings/widgets/trayicon.h"
#include "testprofile.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using namespace test::parts;

// The hotkeys, sound and writer fakes used by the tests below come from FakeDesktop, and its
// desktop is passed to the window as a service.
class OptionsDialogTest : public ::testing::Test, protected test::FakeDesktop {
protected:
    // enablePasting runs before every test in this fixture and in TrayMenuTest, which derives from
    // it.
    void SetUp() override { enablePasting(); }
    // Unlike MainWindowTest::start, this passes &desktop and checks the start here, so every test
    // begins from a working window.
    std::unique_ptr<TfrmMain> start() {
        auto w = std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop});
        EXPECT_FALSE(w->startupFailed()) << messages.messages().join('|').toStdString();
        return w;
    }
    // Opens the dialog from "&Options ..." and hands it to act once it is up; act closes it.
    void options(TfrmMain& w, const std::function<void(TfrmSettings&)>& act) {
        // The trigger call returns only after the dialog has closed. A 5 ms timer therefore polls
        // from inside the dialog's own event loop and hands the dialog to act once it is visible;
        // the acted flag makes act run once.
        bool acted = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            TfrmSettings* dialog = w.settingsDialog();
            if (acted || !dialog || !dialog->isVisible())
                return;
            acted = true;
            act(*dialog);
        });
        driver.start(5);
        // After 20 seconds, a dialog that act left open is rejected and a failure recorded, so a
        // test cannot hang.
        QTimer::singleShot(20000, &w, [&] {
            if (TfrmSettings* dialog = w.settingsDialog()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            }
        });
        action(w, "mnuOptions")->trigger();
        // Once the trigger returns, act must have run and the window must no longer hold a dialog.
        EXPECT_TRUE(acted);
        EXPECT_EQ(w.settingsDialog(), nullptr);
    }
    QMap<QString, QString> allSettings() {
        // Each call reads the profile's ini file afresh and takes every key of the Settings group
        // as a string.
        QSettings ini(profile.iniFile(), QSettings::IniFormat);
        ini.beginGroup("Settings");
        QMap<QString, QString> values;
        for (const QString& key : ini.childKeys())
            values[key] = ini.value(key).toString();
        return values;
    }
    bool pickerRegistered(TfrmMain& w, FakeGlobalHotkeys::Combination combination) {
        const auto found = hotkeys.registered().find(w.pastePickerAtom());
        // The picker counts as registered only when the window holds a non-zero atom, the fake has
        // an entry for it and that entry is the expected combination; atom 0 means nothing is
        // held.
        return w.pastePickerAtom() != 0 && found != hotkeys.registered().end() &&
               found->second == combination;
    }
    // The default category's purge code set by hand, as the category properties would.
    void setDefaultPurge(TfrmMain& w, const QString& code) {
        qdb::TQDB& categories = w.stores().Categories;
        // Category records are keyed by the purge code followed by the category key. Changing the
        // code changes the key, so the record is found by that concatenation, removed and added
        // again.
        ASSERT_TRUE(categories.LocateKey(
            (PurgeCodeOf(categories, w.defaultCategoryKey()) + w.defaultCategoryKey())
                .toStdString()));
        categories.RemoveItem();
        // CategoryKey::parse splits the default key into the own id, parent id and name that the
        // new record needs.
        const auto key = CategoryKey::parse(w.defaultCategoryKey());
        ASSERT_TRUE(AddCategoryRecord(categories, settings, key->ownId, key->parentId, key->name,
                                      code, false, nullptr)
                        .stored);
    }

    test::TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
};

TEST_F(OptionsDialogTest, CancelChangesNoSettingAndTheHotkeyIsFreeWhileOpen) {
    settings.writeString("PastePicker", "1");
    settings.writeString("PPickerHK", "Alt+F2");
    auto w = start();
    // The combination the fake must hold for the hotkey written to PPickerHK above.
    const FakeGlobalHotkeys::Combination altF2{kHotkeyAlt, 0x71};
    ASSERT_TRUE(pickerRegistered(*w, altF2));
    // A snapshot of every ini value; a cancelled dialog must leave it exactly as it is.
    const auto before = allSettings();
    options(*w, [&](TfrmSettings& d) {
        EXPECT_EQ(d.windowTitle(), "Options");
        EXPECT_EQ(d.PageControl->currentIndex(), 0);
        EXPECT_EQ(d.txtPickerHotkey->text(), "Alt+F2");
        // The hotkey box can receive the combination.
        EXPECT_FALSE(hotkeys.isRegistered(w->pastePickerAtom()));
        // Three boxes are changed and then cancelled. The ini must match the snapshot and the
        // hotkey must be registered again once the dialog has closed.
        d.txtNumClips->setValue(33);
        d.chkAltIE->setChecked(true);
        d.txtAltIE->setText("Konqueror");
        d.btnCancel->click();
    });
    EXPECT_EQ(allSettings(), before);
    EXPECT_TRUE(pickerRegistered(*w, altF2));
}

TEST_F(OptionsDialogTest, TickingThePickerGivesCtrlVAndTheHotkeyWorksAtOnce) {
    auto w = start();
    // With the picker off, the window holds no atom.
    EXPECT_EQ(w->pastePickerAtom(), 0);
    options(*w, [&](TfrmSettings& d) {
        EXPECT_FALSE(d.txtPickerHotkey->isEnabled());
        // Ticking the box fills in Ctrl+V and enables the hotkey box.
        d.chkPastePicker->click();
        EXPECT_EQ(d.txtPickerHotkey->text(), "Ctrl+V");
        EXPECT_TRUE(d.txtPickerHotkey->isEnabled());
        d.btnOK->click();
    });
    EXPECT_EQ(settings.readString("PastePicker"), "1");
    EXPECT_EQ(settings.readString("PPickerHK"), "Ctrl+V");
    // The new hotkey is registered as soon as the dialog closes with OK, without a restart.
    EXPECT_TRUE(pickerRegistered(*w, {kHotkeyControl, 'V'}));

    // Unticked again: the box empties and the hotkey is let go.
    options(*w, [&](TfrmSettings& d) {
        d.chkPastePicker->click();
        EXPECT_EQ(d.txtPickerHotkey->text(), "");
        d.btnOK->click();
    });
    EXPECT_EQ(settings.readString("PastePicker"), "0");
    // Unticking saves "0" and releases the hotkey.
    EXPECT_FALSE(hotkeys.isRegistered(w->pastePickerAtom()));
}

TEST_F(OptionsDialogTest, KeepLatestRuleIsKeptUntickedAndDaysReplaceIt) {
    auto w = start();
    // A code the dialog's day box does not express: it is shown unticked, and OK leaves the stored
    // code as it is.
    setDefaultPurge(*w, "L00020");
    options(*w, [&](TfrmSettings& d) {
        EXPECT_FALSE(d.chkPurgeDefault->isChecked());
        EXPECT_FALSE(d.txtDefaultDays->isEnabled());
        d.btnOK->click();
    });
    EXPECT_EQ(PurgeCodeOf(w->stores().Categories, w->defaultCategoryKey()), "L00020");

    options(*w, [&](TfrmSettings& d) {
        d.chkPurgeDefault->click();
        EXPECT_TRUE(d.txtDefaultDays->isEnabled());
        // A day count is stored as D plus five zero-padded digits: "30" gives "D00030" and "7"
        // gives "D00007".
        d.txtDefaultDays->setText("30");
        d.chkPurgeTrash->click();
        d.txtTrashDays->setText("7");
        d.btnOK->click();
    });
    EXPECT_EQ(PurgeCodeOf(w->stores().Categories, w->defaultCategoryKey()), "D00030");
    EXPECT_EQ(PurgeCodeOf(w->stores().Categories, kTrashCategoryKey), "D00007");

    // Shown ticked with their days next time; unticked, the days rule goes.
    options(*w, [&](TfrmSettings& d) {
        EXPECT_TRUE(d.chkPurgeDefault->isChecked());
        // The days box shows the stored five-digit form, "00030", not the "30" that was typed.
        EXPECT_EQ(d.txtDefaultDays->text(), "00030");
        d.chkPurgeTrash->click();
        d.btnOK->click();
    });
    // Unticking the Trash rule stores "N00000".
    EXPECT_EQ(PurgeCodeOf(w->stores().Categories, kTrashCategoryKey), "N00000");
}

TEST_F(OptionsDialogTest, EmptyNeededNumberIsRefusedBeforeAnythingIsWritten) {
    auto w = start();
    const auto before = allSettings();
    options(*w, [&](TfrmSettings& d) {
        d.txtNumClips->setValue(33);
        d.chkPurgeTrash->click();
        d.txtTrashDays->clear();
        // OK is pressed with the ticked Trash rule's days box empty.
        d.btnOK->click();
        // Still open, the reason shown.
        EXPECT_TRUE(d.isVisible());
        // The refusal names the field by its label, "Delete clips from Trash folder".
        EXPECT_TRUE(messages.messages().join('|').contains("Delete clips from Trash folder"));
        // Nothing is written before the check, even though NumClips was set to 33.
        EXPECT_EQ(allSettings(), before);
        d.btnCancel->click();
    });
    // After cancelling, NumClips still reads "10" and the Trash keeps "N00000".
    EXPECT_EQ(settings.readString("NumClips"), "10");
    EXPECT_EQ(PurgeCodeOf(w->stores().Categories, kTrashCategoryKey), "N00000");
}

TEST_F(OptionsDialogTest, UntickedAlternativeBrowserStoresAnEmptyText) {
    settings.writeString("AltIE", "Konqueror");
    auto w = start();
    options(*w, [&](TfrmSettings& d) {
        EXPECT_TRUE(d.chkAltIE->isChecked());
        EXPECT_EQ(d.txtAltIE->text(), "Konqueror");
        // Unticking disables the text box but keeps its text.
        d.chkAltIE->click();
        EXPECT_FALSE(d.txtAltIE->isEnabled());
        d.btnOK->click();
    });
    // The empty text is saved to the ini and to the window's settings, although the box still held
    // Konqueror.
    EXPECT_EQ(settings.readString("AltIE"), "");
    EXPECT_EQ(w->settings().altIE, "");
}

TEST_F(OptionsDialogTest, DataMovesToTheChosenFolderOrStaysWhenTheMoveFails) {
    auto w = start();
    const QString oldDir = w->dataDir();
    // A folder with another data set: refused, nothing changes.
    const QString other = profile.dataHome() + "/other";
    // An empty scrapwell.qdb in the target folder is enough for the move to be refused.
    QDir().mkpath(other);
    {
        QFile f(other + "/scrapwell.qdb");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    options(*w, [&](TfrmSettings& d) {
        d.txtDataDir->setText(other);
        d.btnOK->click();
    });
    EXPECT_TRUE(messages.messages().join('|').contains("already holds Scrapwell data"));
    // After the refusal the setting, the window and the files all stay in the old folder.
    EXPECT_EQ(settings.readString("DataDir"), oldDir);
    EXPECT_EQ(w->dataDir(), oldDir);
    EXPECT_TRUE(QFile::exists(oldDir + "/scrapwell.qdb"));

    // This folder does not exist beforehand; the move has to create it.
    const QString moved = profile.dataHome() + "/moved";
    options(*w, [&](TfrmSettings& d) {
        d.txtDataDir->setText(moved);
        d.btnOK->click();
    });
    EXPECT_EQ(settings.readString("DataDir"), moved);
    EXPECT_EQ(w->dataDir(), moved);
    EXPECT_EQ(w->stores().dataDir(), moved);
    // Every store file and the cats.dat tree file end up in the new folder and are gone from the
    // old one.
    for (const StoreFile& f : kStoreFiles) {
        EXPECT_TRUE(QFileInfo(moved + "/" + f.fileName).isFile()) << f.fileName;
        EXPECT_FALSE(QFile::exists(oldDir + "/" + f.fileName)) << f.fileName;
    }
    EXPECT_TRUE(QFileInfo(moved + "/cats.dat").isFile());
    EXPECT_FALSE(QFile::exists(oldDir + "/cats.dat"));
    // The close writes the tree file into the new folder.
    w->close();
    // The close writes the tree file into the new folder and does not bring it back to the old
    // one.
    EXPECT_FALSE(QFile::exists(oldDir + "/cats.dat"));
}

TEST_F(OptionsDialogTest, HistoriesAreDeletedAndTheWaveFileIsPlayedOnce) {
    auto w = start();
    for (const char* name : {"/_history", "/_emails"}) {
        QFile f(w->dataDir() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\n");
    }
    // The scripted answer is what the file dialog behind btnBrowse returns.
    messages.answerFile(QString("/sounds/ding.wav"));
    options(*w, [&](TfrmSettings& d) {
        d.btnDeleteWebHistory->click();
        d.btnDeleteEmailHistory->click();
        d.chkPlayWav->click();
        d.btnBrowse->click();
        EXPECT_EQ(d.txtWavFile->text(), "/sounds/ding.wav");
        d.btnOK->click();
    });
    EXPECT_FALSE(QFile::exists(w->dataDir() + "/_history"));
    EXPECT_FALSE(QFile::exists(w->dataDir() + "/_emails"));
    EXPECT_TRUE(messages.messages().contains("Web history deleted."));
    EXPECT_TRUE(messages.messages().contains("Email history deleted."));
    // Exactly one play of the chosen file is recorded.
    EXPECT_EQ(sound.played(), QStringList{"/sounds/ding.wav"});
    EXPECT_EQ(settings.readString("WavFile"), "/sounds/ding.wav");
    EXPECT_EQ(settings.readString("PlayWav"), "1");
}

TEST_F(OptionsDialogTest, BoxesTakeOnlyWhatTheyHold) {
    auto w = start();
    options(*w, [&](TfrmSettings& d) {
        d.chkPastePicker->click();
        // The box writes Shift before Ctrl, whatever order the modifiers were pressed in.
        QTest::keyClick(d.txtPickerHotkey, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(d.txtPickerHotkey->text(), "Shift+Ctrl+F5");
        // A modifier alone, or a key without a shortcut name, leaves it as it is.
        QTest::keyClick(d.txtPickerHotkey, Qt::Key_Control, Qt::ControlModifier);
        // Neither a lone modifier nor this key changes the stored text.
        QTest::keyClick(d.txtPickerHotkey, Qt::Key_F20);
        EXPECT_EQ(d.txtPickerHotkey->text(), "Shift+Ctrl+F5");
        d.chkIgnoreText->click();
        d.txtTextSize->clear();
        // Typed characters that are not digits are dropped, so "12a-3" becomes "123".
        QTest::keyClicks(d.txtTextSize, "12a-3");
        EXPECT_EQ(d.txtTextSize->text(), "123");
        // The colour box offers 16 entries with Blue selected, and the dialog has five pages.
        EXPECT_EQ(d.cboURLColour->count(), 16);
        EXPECT_EQ(d.cboURLColour->currentText(), "Blue");
        EXPECT_EQ(d.PageControl->count(), 5);
        d.btnOK->click();
    });
    EXPECT_EQ(settings.readString("PPickerHK"), "Shift+Ctrl+F5");
    EXPECT_EQ(settings.readString("TextSize"), "123");
    // TextSize is saved as text, and the window's own settings hold the parsed number 123.
    EXPECT_EQ(w->settings().textSize, 123);
}

TEST_F(OptionsDialogTest, HidingWithoutATrayMinimisesAndShowingBringsItBack) {
    auto w = start();
    w->show();
    // The services here do not set trayAvailable, so the window has no tray icon.
    ASSERT_EQ(w->trayIcon(), nullptr) << "the offscreen platform has no notification area";
    // Without a tray, hiding minimises the window: it stays visible, yet HiddenToTray reports
    // true.
    action(*w, "mnuHide")->trigger();
    EXPECT_TRUE(w->HiddenToTray());
    EXPECT_TRUE(w->isMinimized());
    EXPECT_TRUE(w->isVisible());
}

} // namespace
} // namespace scrapwell

namespace scrapwell {
namespace {

// The tray's menus and hiding with a notification area (taken as present on the offscreen
// platform, where the icon draws nothing).
class TrayMenuTest : public OptionsDialogTest {
protected:
    std::unique_ptr<TfrmMain> startWithTray() {
        MainWindowServices services{settings, messages, {}, {}, nullptr, &desktop};
        // Setting trayAvailable makes the window create a TTrayIcon.
        services.trayAvailable = true;
        auto w = std::make_unique<TfrmMain>(services);
        EXPECT_FALSE(w->startupFailed());
        return w;
    }
    // Puts quit-on-last-window-closed back to true after each tray test, so whatever value a tray
    // window left does not carry into later tests.
    void TearDown() override { QApplication::setQuitOnLastWindowClosed(true); }
    // Separators are listed as "-" so the whole menu compares as one list.
    QStringList captions(const QMenu* menu) {
        QStringList out;
        for (const QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    QString openedCaption(TTrayIcon& tray) {
        // Emitting aboutToShow runs the menu's opening handler without showing the menu, and that
        // handler sets the first item's caption for the current state.
        emit tray.pop1->aboutToShow();
        return tray.ShowScrapwell1->text();
    }
};

TEST_F(TrayMenuTest, MenuInOrderAndTheFirstItemHidesAndShows) {
    auto w = startWithTray();
    TTrayIcon* tray = w->trayIcon();
    ASSERT_NE(tray, nullptr);
    // Inactive until the first activation.
    EXPECT_FALSE(tray->active());
    w->show();
    // The tray turns active only when the first activation is delivered after show.
    QApplication::processEvents();
    EXPECT_TRUE(tray->active());
    EXPECT_EQ(tray->icon()->toolTip(), "Scrapwell");
    EXPECT_EQ(captions(tray->pop1),
              (QStringList{"Hide Scrapwell", "Capture On", "MagicPaste On", "Options ...",
                           "Set Default Category", "-", "Capture Screen", "Capture Screen Area",
                           "-", "Exit Scrapwell", "-", "Move Last Clip ...", "Copy Clip ..."}));

    action(*w, "mnuHide")->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->HiddenToTray());
    EXPECT_EQ(openedCaption(*tray), "Show Scrapwell");
    // The first item shows the window again and clears the hidden state.
    tray->ShowScrapwell1->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->HiddenToTray());
    EXPECT_EQ(openedCaption(*tray), "Hide Scrapwell");

    // The capture item and the main menu's are one switch.
    tray->popCapOn->trigger();
    // Switching capture off from the tray unticks both items and saves CaptureOff as "1"; the main
    // menu item turns it back on for both.
    EXPECT_FALSE(action(*w, "mnuCapOn")->isChecked());
    EXPECT_FALSE(tray->popCapOn->isChecked());
    EXPECT_EQ(settings.readString("CaptureOff"), "1");
    action(*w, "mnuCapOn")->trigger();
    EXPECT_TRUE(tray->popCapOn->isChecked());
    w->close();
}

TEST_F(TrayMenuTest, RecentClipsMenuListsNumClipsNewestFirstAndCopiesTheChosenOne) {
    settings.writeString("NumClips", "50");
    auto w = startWithTray();
    // Sixty clips, with every seventh one (i = 0, 7, …, 56) in the Trash. Keys rise with i, so
    // clip 59 is the newest. Each name is a two-digit number followed by 80 'y' characters, which
    // is longer than a menu caption may be.
    for (int i = 0; i < 60; ++i) {
        DetailRecord record;
        record.category = i % 7 == 0 ? kTrashCategoryKey : w->defaultCategoryKey();
        record.name = QString("Clip %1 ").arg(i, 2, 10, QLatin1Char('0')) + QString(80, 'y');
        record.size = "4";
        record.type = "Text";
        test::addClip(w->stores(), QString("2099010100%1").arg(1000 + i).toStdString(), record,
                      QByteArray("t") + QByteArray::number(i));
    }
    TTrayIcon* tray = w->trayIcon();
    ASSERT_NE(tray, nullptr);
    // Opening the menu builds its clip list from the stores.
    tray->RecentClips1Click();
    QStringList names;
    std::vector<int> separators;
    for (const QAction* a : tray->popClips->actions()) {
        if (a->isSeparator())
            separators.push_back(int(names.size()));
        else
            names << a->text();
    }
    // Trash clips included; columns of 20, 21 and 9.
    ASSERT_EQ(names.size(), 50);
    // Separators before items 20 and 41 split the 50 items into columns of 20, 21 and 9.
    EXPECT_EQ(separators, (std::vector<int>{20, 41}));
    // The newest clip comes first, with its caption cut to 70 characters.
    EXPECT_EQ(names.front(), (QString("Clip 59 ") + QString(80, 'y')).left(70));
    // Clips 59 down to 10 make up the 50 that NumClips allows, so clip 10 is last.
    EXPECT_TRUE(names.back().startsWith("Clip 10 "));
    // Rebuilt on every opening, not added to.
    tray->RecentClips1Click();
    // Fifty items plus two separators: a second opening rebuilds the menu instead of adding to it.
    EXPECT_EQ(tray->popClips->actions().size(), 52);

    const QList<QAction*> items = tray->popClips->actions();
    // Each item's data is its place counted from 1 at the newest clip, so 3 is the third newest,
    // clip 57.
    const auto third =
        std::find_if(items.begin(), items.end(), [](QAction* a) { return a->data().toInt() == 3; });
    ASSERT_NE(third, items.end());
    (*third)->trigger();
    ASSERT_NE(writer.last(), nullptr);
    // Triggering the item writes that clip's content, "t57", through the fake writer.
    EXPECT_EQ(writer.last()->text(), "t57");
    w->close();
}

TEST_F(TrayMenuTest, StartMinGoesStraightToTheTray) {
    settings.writeString("StartMin", "1");
    auto w = startWithTray();
    // With StartMin, showAtStart leaves the window hidden in the tray, with the tray active once
    // events are processed.
    w->showAtStart();
    QApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->HiddenToTray());
    EXPECT_TRUE(w->trayIcon()->active());
    // The tray's default action brings the hidden window back into view.
    w->trayBehaviour().systrayDefaultFunction();
    EXPECT_TRUE(w->isVisible());
    w->close();
}

} // namespace
} // namespace scrapwell

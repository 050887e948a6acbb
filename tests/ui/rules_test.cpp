// The rules in the main window: the "&Rules Enabled" switch in front of the capture's rule
// step, and the widening of old rule records when the application starts.

#include "fakedesktop.h"
#include "model/categories.h"
#include "model/clipkey.h"
#include "paste/hotkeyrecord.h"
#include "rules/purge.h"
#include "rules/rules.h"
#include "rules/widgets/catprops.h"
#include "rules/widgets/ruledialogs.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using namespace test::parts;

// The handle under which SetUp registers the foreground window of the fake desktop.
constexpr WindowHandle kEditor = 500;

// Runs `run`; once the modal dialog of type T it opens shows, `step` acts on it (once).
template <typename T>
bool withDialog(const std::function<void()>& run, const std::function<void(T&)>& step) {
    bool acted = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || acted)
            return;
        acted = true;
        step(*dialog);
    });
    timer.start(10);
    run();
    return acted;
}

class MainWindowRulesTest : public ::testing::Test, protected test::FakeDesktop {
protected:
    void SetUp() override {
        // Registers a window and brings it to the foreground, so each copy the tests make has a
        // source window for the capture.
        windows.addWindow({kEditor, "notes.txt - Editor", "gedit"});
        windows.setForeground(kEditor);
    }
    std::unique_ptr<TfrmMain> start() {
        // The empty arguments leave out the progress callback and the services after it; the purge
        // test builds the window with a progress callback in that third place.
        return std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop});
    }
    void copyText(const QString& text) {
        // The clipboard is cleared and set, and then the notifier announces the change. Each call
        // is therefore seen by the capture as one separate copy.
        clipboard.clear();
        clipboard.setText(text);
        notifier.notifyChange();
    }
    static void addRule(TfrmMain& w, const QString& name, const RuleRecord& rule,
                        RuleLayout layout = RuleLayout::Full) {
        // The record is serialized in the given layout, Full unless a test asks for an older one,
        // and stored under the rule's name. The order of rules is a separate file, which the tests
        // write with writeRuleOrder.
        const QByteArray bytes = serializeRuleRecord(rule, layout);
        w.stores().Rules.AddItem(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                 name.toStdString());
    }
    static RuleRecord ignoring(const QString& word) {
        RuleRecord rule;
        rule.field1 = kFieldText;
        rule.op1 = kOpContains;
        rule.value1 = word;
        return rule; // no target category: the clip is ignored
    }
    QStringList storedNames() {
        // Reads the details store from its file on disk rather than through the window. The tests
        // call it only after the window is closed or destroyed.
        QStringList names;
        for (const DetailRecord& clip :
             test::detailRecords(profile.dataFile(QStringLiteral("scrapwell.qdb"))))
            names.append(clip.name);
        return names;
    }

    test::TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
};

TEST_F(MainWindowRulesTest, RulesEnabledItemSwitchesTheCapturesRulesAndIsNotRemembered) {
    {
        auto w = start();
        ASSERT_FALSE(w->startupFailed()) << messages.messages().join('|').toStdString();
        w->show();
        ASSERT_NE(action(*w, "mnuRulesOn"), nullptr);
        EXPECT_EQ(action(*w, "mnuRulesOn")->text(), "&Rules Enabled");
        EXPECT_EQ(action(*w, "mnuRulesOn")->statusTip(), "Enable/Disable rules");
        ASSERT_TRUE(action(*w, "mnuRulesOn")->isCheckable());
        EXPECT_TRUE(action(*w, "mnuRulesOn")->isChecked());
        // In the Tools menu, right after "Capture O&n".
        const QList<QAction*> tools =
            action(*w, "mnuCapOn")->associatedObjects().isEmpty()
                ? QList<QAction*>{}
                : qobject_cast<QMenu*>(action(*w, "mnuCapOn")->associatedObjects().first())
                      ->actions();
        const qsizetype capOn = tools.indexOf(action(*w, "mnuCapOn"));
        ASSERT_GE(capOn, 0);
        ASSERT_LT(capOn + 1, tools.size());
        EXPECT_EQ(tools[capOn + 1], action(*w, "mnuRulesOn"));

        addRule(*w, "drop secrets", ignoring("secret"));
        ASSERT_TRUE(writeRuleOrder(w->dataDir(), {"drop secrets"}));

        // On, off, on, off: the first and third copies fall under the "secret" rule. Only the
        // second, made with the rules off, is stored.
        copyText("first secret");
        action(*w, "mnuRulesOn")->trigger();
        EXPECT_FALSE(action(*w, "mnuRulesOn")->isChecked());
        EXPECT_FALSE(w->rulesSwitch().enabled());
        copyText("second secret");
        action(*w, "mnuRulesOn")->trigger();
        EXPECT_TRUE(action(*w, "mnuRulesOn")->isChecked());
        EXPECT_TRUE(w->rulesSwitch().enabled());
        copyText("third secret");
        action(*w, "mnuRulesOn")->trigger(); // off when the run ends
        w->close();
    }
    const QStringList names = storedNames();
    EXPECT_FALSE(names.contains("first secret"));
    EXPECT_TRUE(names.contains("second secret"));
    EXPECT_FALSE(names.contains("third secret"));

    // The next run starts with the rules on again.
    auto w = start();
    ASSERT_FALSE(w->startupFailed());
    EXPECT_TRUE(action(*w, "mnuRulesOn")->isChecked());
    EXPECT_TRUE(w->rulesSwitch().enabled());
    copyText("fourth secret");
    w->close();
    w.reset();
    EXPECT_FALSE(storedNames().contains("fourth secret"));
}

TEST_F(MainWindowRulesTest, StartWidensRuleRecordsOfAnOlderLayout) {
    {
        auto w = start();
        ASSERT_FALSE(w->startupFailed());
        RuleRecord old = ignoring("secret");
        // One rule is stored in the Short layout and one in the Old layout, the second with a
        // different word and a search list.
        addRule(*w, "short", old, RuleLayout::Short);
        old.value1 = QStringLiteral("private");
        old.searchList = QStringLiteral("a\r");
        addRule(*w, "old", old, RuleLayout::Old);
        ASSERT_TRUE(writeRuleOrder(w->dataDir(), {"short", "old"}));
        w->close();
    }
    const QString rulesFile = profile.dataFile(QStringLiteral("rules.qdb"));
    std::map<std::string, std::size_t> sizes;
    for (const auto& [key, content] : test::storeItems(rulesFile))
        sizes[key] = content.size();
    ASSERT_EQ(sizes.size(), 2u);
    // The sizes on disk differ from each other, showing that both older layouts really were
    // written before the next start.
    EXPECT_EQ(sizes["short"], 566u);
    EXPECT_EQ(sizes["old"], 716u);

    {
        auto w = start();
        ASSERT_FALSE(w->startupFailed()) << messages.messages().join('|').toStdString();
        // The widened rules still decide.
        copyText("a private matter");
        copyText("my secret");
        copyText("plain words");
        w->close();
    }
    for (const auto& [key, content] : test::storeItems(rulesFile)) {
        // After the start every record has the current size and still parses to the value it held.
        EXPECT_EQ(content.size(), std::size_t(kRuleRecordSize)) << key;
        const RuleRecord read = parseRuleRecord(QByteArray::fromStdString(content));
        EXPECT_EQ(read.value1, key == "short" ? "secret" : "private") << key;
    }
    const QStringList names = storedNames();
    EXPECT_TRUE(names.contains("plain words"));
    EXPECT_FALSE(names.contains("my secret"));
    EXPECT_FALSE(names.contains("a private matter"));
}

TEST_F(MainWindowRulesTest, DamagedRulesFileIsShownAndEndsTheStart) {
    {
        auto w = start();
        ASSERT_FALSE(w->startupFailed());
        w->close();
    }
    const QString rulesFile = profile.dataFile(QStringLiteral("rules.qdb"));
    {
        // Overwrites the rules store with bytes that are not a store file.
        QFile f(rulesFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("this is not a store file at all");
    }
    // The details store and the settings file are saved as bytes, so the checks after the failed
    // start can show that neither was written.
    const QByteArray detailsBefore = test::fileBytes(profile.dataFile("scrapwell.qdb"));
    const QByteArray iniBefore = test::fileBytes(profile.iniFile());
    messages.clear();

    auto w = start();
    EXPECT_TRUE(w->startupFailed());
    // The store's own words first, then the notice every failed start gives.
    ASSERT_EQ(messages.shown().size(), 2) << messages.messages().join('|').toStdString();
    EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Error);
    EXPECT_TRUE(messages.shown()[0].text.contains("rules.qdb is corrupt"));
    EXPECT_EQ(messages.shown()[1].text, kDatabaseProblemMessage);
    EXPECT_EQ(w->capture(), nullptr);
    w.reset();
    // After the failed window is destroyed, the three files are byte for byte as before: a failed
    // start writes nothing, not even on teardown.
    EXPECT_EQ(test::fileBytes(rulesFile), QByteArray("this is not a store file at all"));
    EXPECT_EQ(test::fileBytes(profile.dataFile("scrapwell.qdb")), detailsBefore);
    EXPECT_EQ(test::fileBytes(profile.iniFile()), iniBefore);
}

TEST_F(MainWindowRulesTest, FiltersOpensTheRulesListFromStartUp) {
    auto w = start();
    ASSERT_FALSE(w->startupFailed());
    EXPECT_TRUE(action(*w, "mnuRules")->isEnabled());
    // The Filters toolbar button and the Rules menu item are both on from startup.
    QAction* button = mainToolbar(*w, "ToolsBar")->findChild<QAction*>("tbFilters");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    addRule(*w, "drop secrets", ignoring("secret"));
    ASSERT_TRUE(writeRuleOrder(w->dataDir(), {"drop secrets"}));

    // The rules list opens with the one stored rule. Deleting it and pressing OK empties both the
    // order file and the rules store.
    EXPECT_TRUE(withDialog<TfrmRules>([&] { button->trigger(); },
                                      [](TfrmRules& rules) {
                                          EXPECT_EQ(rules.lstRules->count(), 1);
                                          rules.lstRules->setCurrentRow(0);
                                          rules.btnDelete->click();
                                          rules.btnOK->click();
                                      }));
    EXPECT_TRUE(readRuleOrder(w->dataDir()).isEmpty());
    EXPECT_EQ(w->stores().Rules.ItemCount(), 0);
    w->close();
}

TEST_F(MainWindowRulesTest, CategoryPropertiesReKeysTheSelectedCategoryOnly) {
    auto w = start();
    ASSERT_FALSE(w->startupFailed());
    const QString category = w->defaultCategoryKey();
    const auto select = [&](const QString& key) {
        for (QTreeWidgetItemIterator it(etCategories(*w)); *it; ++it)
            if ((*it)->text(1) + (*it)->text(2) + (*it)->text(0) == key) {
                etCategories(*w)->setCurrentItem(*it);
                return;
            }
    };
    // Root and Trash: the item is off and the handler does nothing.
    for (const QString& key : {kRootCategoryKey, kTrashCategoryKey}) {
        select(key);
        EXPECT_FALSE(action(*w, "mnuCatProperties")->isEnabled()) << key.toStdString();
        // The handler is also called directly while Root or Trash is selected. No modal dialog
        // opens, so it checks the selection itself as well as the disabled item.
        w->mnuCatPropsClick();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    etCategories(*w)->setCurrentItem(nullptr);
    // The selection is cleared, then every item that has a parent and is not Trash is selected in
    // turn. The last one wins, and the ASSERT requires it to be the default category.
    for (QTreeWidgetItemIterator it(etCategories(*w)); *it; ++it)
        if ((*it)->parent() && (*it)->text(0) != "Trash")
            etCategories(*w)->setCurrentItem(*it);
    ASSERT_EQ(w->selectedCategoryKey(), category);
    EXPECT_TRUE(action(*w, "mnuCatProperties")->isEnabled());
    EXPECT_TRUE(action(*w, "popCatProperties")->isEnabled());

    EXPECT_TRUE(withDialog<TfrmCatProps>([&] { action(*w, "popCatProperties")->trigger(); },
                                         [](TfrmCatProps& dialog) {
                                             EXPECT_TRUE(dialog.chkNever->isChecked());
                                             dialog.chkLatest->click();
                                             dialog.btnOK->click();
                                         }));
    // The dialog's change is written to the selected category only. Trash keeps its own code.
    EXPECT_EQ(PurgeCodeOf(w->stores().Categories, category), "L00100");
    EXPECT_EQ(PurgeCodeOf(w->stores().Categories, kTrashCategoryKey), "N00000");
    w->close();
}

TEST_F(MainWindowRulesTest, StartPurgesBeforeTheClipHotkeysAreRegistered) {
    enablePasting();
    QString older, newer;
    {
        auto w = start();
        ASSERT_FALSE(w->startupFailed());
        const QString category = w->defaultCategoryKey();
        ASSERT_TRUE(SetCategoryPurgeCode(w->stores().Categories, settings, category, "L00002"));
        const QDateTime now = QDateTime::currentDateTime();
        // The two clip keys are built from two days ago and one day ago, each with its own number.
        older = makeClipKey(now.addDays(-2), 7);
        newer = makeClipKey(now.addDays(-1), 8);
        int digit = 1;
        // Each clip gets a hotkey record stored under its key, "31" for the first and "32" for the
        // second, because digit is increased as the hotkey is built.
        for (const QString& key : {older, newer}) {
            test::addClip(
                w->stores(), key.toStdString(),
                {category, key, "4", formatDetailDate(now.addDays(-digit)), "Editor", "Text", ""},
                "text");
            const QByteArray hotkey =
                encodeHotkeyRecord({QStringLiteral("3%1").arg(digit++), false, false});
            w->stores().HotKeys.AddItem(
                std::string_view(hotkey.constData(), std::size_t(hotkey.size())),
                key.toStdString());
        }
        // Both hotkeys are registered in this first window. The purge code set above takes effect
        // at the next start.
        w->RegisterClipHotKeys();
        ASSERT_EQ(w->clipHotKeys().count(), 2);
        // The welcome clip of the first start is the category's newest.
        ASSERT_EQ(w->stores().Details.ItemCount(), 3);
        w->close();
    }
    std::vector<int> progress;
    auto w = std::make_unique<TfrmMain>(MainWindowServices{
        settings, messages, [&](int p) { progress.push_back(p); }, {}, nullptr, &desktop});
    ASSERT_FALSE(w->startupFailed());
    // The older clip is gone from the details, the hotkeys and the clip data. Only the newer
    // clip's hotkey is registered, so the purge ran before registration.
    EXPECT_FALSE(w->stores().Details.LocateKey(older.toStdString()));
    EXPECT_FALSE(w->stores().HotKeys.LocateKey(older.toStdString()));
    EXPECT_FALSE(w->stores().ClipData.LocateKey(older.toStdString()));
    EXPECT_TRUE(w->stores().Details.LocateKey(newer.toStdString()));
    ASSERT_EQ(w->clipHotKeys().count(), 1);
    EXPECT_EQ(w->clipHotKeys().entries()[0].clipKey, newer);
    // The purge's progress lies between the splash's 10 and 80.
    ASSERT_GE(progress.size(), 4u);
    // The values never go down, the first is 10, and at least one falls strictly between 10 and
    // 80.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.front(), 10);
    EXPECT_TRUE(
        std::any_of(progress.begin(), progress.end(), [](int p) { return p > 10 && p < 80; }));
    w->close();
}

TEST_F(MainWindowRulesTest, APurgeEndedByAStoreErrorIsReportedAndTheStartGoesOn) {
    auto w = start();
    ASSERT_FALSE(w->startupFailed());
    const QString category = w->defaultCategoryKey();
    ASSERT_TRUE(SetCategoryPurgeCode(w->stores().Categories, settings, category, "D00000"));
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    const QString key = makeClipKey(old, 9);
    test::addClip(w->stores(), key.toStdString(),
                  {category, "old", "4", formatDetailDate(old), "Editor", "Text", ""}, "text");
    messages.clear();
    // A store that refuses changes stops the purge at the old clip's content.
    w->stores().ClipData.SetReadOnly(true);
    const PurgeResult result = w->purgeAtStart();
    w->stores().ClipData.SetReadOnly(false);
    EXPECT_FALSE(result.storeError.isEmpty());
    ASSERT_EQ(messages.shown().size(), 1) << messages.messages().join('|').toStdString();
    EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Warning);
    // One warning carries the store's error in the stopped-purge text. The details record of the
    // old clip is still there.
    EXPECT_EQ(messages.shown()[0].text, kPurgeStoppedMessage.arg("0", result.storeError));
    EXPECT_TRUE(w->stores().Details.LocateKey(key.toStdString()));
    w->close();
}

} // namespace
} // namespace scrapwell

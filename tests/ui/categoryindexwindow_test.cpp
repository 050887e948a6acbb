// Every command of the main window that changes which category a clip is in, each followed by
// the category index against a fresh pass over Details, and by the list of every category
// against that pass.

#include "../data/categoryindexcheck.h"
#include "fakedesktop.h"
#include "platform/fake/fakeurllauncher.h"
#include "rules/rules.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/clipcommands.h"
#include "ui/main.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

// Drives a full TfrmMain on a fake desktop to check that every command which refiles clips leaves
// the category index equal to a fresh pass over Details, and that each category's list shows that
// pass newest first. Each fixture first starts and discards a window to set up the data directory.
// It then writes categories and clips straight into the stores, closes them, and removes the saved
// category tree before starting the window under test. The large-history fixture adds enough clips
// that the window opens before its list is complete, so its tests cover commands issued while the
// rest loads in idle time.
const QString kWork = QStringLiteral("000002000000Work");
const QString kHome = QStringLiteral("000003000000Home");

struct Window : test::FakeDesktop {
    Window() {
        start().reset(); // the data directory, the default category and the welcome clip
        {
            DataStores stores;
            EXPECT_TRUE(stores.open(profile.dataDir()).ok);
            // Each category record is keyed by kNoPurgeCode followed by its category key.
            for (const QString& key : {kWork, kHome})
                stores.Categories.AddItem(std::string(4, '\0'), (kNoPurgeCode + key).toStdString());
            // Three clips go in Work, two in Home and one already in the Trash, so every command
            // has something to refile.
            const QString categories[] = {kWork, kHome, kWork, kTrashCategoryKey, kWork, kHome};
            for (int i = 0; i < 6; ++i) {
                DetailRecord r;
                r.category = categories[i];
                r.name = QStringLiteral("clip %1 about a thing").arg(i);
                r.size = QStringLiteral("5");
                r.type = QStringLiteral("Text");
                // The keys differ only in the digit i, so they sort in creation order.
                test::addClip(stores, "2026010112000" + std::to_string(i) + "100", r, "text");
            }
            stores.closeAll();
        }
        // Removing the saved tree makes the tree the window shows come from the category records
        // written above.
        QFile::remove(profile.dataFile(kCategoryTreeFileName));
        w = start();
        w->show();
        // The window starts on Work, so a command that lists no category of its own acts on Work's
        // rows.
        list(QStringLiteral("Work"));
    }
    // The window gets the fixture's settings, scripted messages, fake desktop and launcher; the
    // other services are left empty.
    std::unique_ptr<TfrmMain> start() {
        return std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop, nullptr, &launcher});
    }
    QTreeWidget* tree() { return w->findChild<QTreeWidget*>(QStringLiteral("etCategories")); }
    QTableView* rows() { return w->findChild<QTableView*>(QStringLiteral("lstDetails")); }
    // Searches the whole tree by exact text and takes the last match, or returns nullptr once the
    // category is gone.
    QTreeWidgetItem* item(const QString& name) {
        const auto items = tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.last();
    }
    // Making a category current fills the clip list with its rows.
    void list(const QString& name) { tree()->setCurrentItem(item(name)); }
    // Selects whole rows by index in the current list, after clearing the previous selection.
    void selectRows(std::initializer_list<int> indexes) {
        rows()->clearSelection();
        for (int i : indexes)
            rows()->selectionModel()->select(rows()->model()->index(i, 0),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
    }
    void trigger(const QString& name) {
        QAction* action = w->findChild<QAction*>(name);
        ASSERT_TRUE(action) << name.toStdString();
        action->trigger();
    }
    // Finds an action by its caption, for menu items that have no object name, and fails the test
    // when none matches.
    void triggerMenu(const QString& text) {
        for (QAction* action : w->findChildren<QAction*>())
            if (action->text() == text) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << text.toStdString();
    }
    // Packs the clip keys of the selected rows, one per line, as kClipKeysMime and drops them on
    // the centre of the target item.
    void drop(const QString& on) {
        QStringList keys;
        for (const QModelIndex& row : rows()->selectionModel()->selectedRows())
            keys.append(row.siblingAtColumn(kClipKeyColumn).data().toString());
        QMimeData mime;
        mime.setData(kClipKeysMime, keys.join(QLatin1Char('\n')).toUtf8());
        // Expanding every item gives nested items a visible rectangle to aim at.
        tree()->expandAll();
        const QPoint at = tree()->visualItemRect(item(on)).center();
        // Entered first: the drop goes where the drag entered.
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &enter);
        QDropEvent event(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &event);
        EXPECT_TRUE(event.isAccepted());
    }
    // The keys the list shows for the category, top down.
    std::vector<std::string> listed(const QString& name) {
        list(name);
        std::vector<std::string> keys;
        for (int i = 0; i < rows()->model()->rowCount(); ++i)
            keys.push_back(
                rows()->model()->index(i, kClipKeyColumn).data().toString().toStdString());
        return keys;
    }

    test::TestProfile profile;
    MemorySettingsBackend settings;
    ScriptedUserMessages messages;
    FakeUrlLauncher launcher;
    std::unique_ptr<TfrmMain> w;
};

// A named action that runs against a freshly built Window.
struct Command {
    const char* name;
    std::function<void(Window&)> run;
};

TEST(CategoryIndexWindow, EveryCommandThatRefilesClipsKeepsTheIndexAndTheListsTrue) {
    const std::vector<Command> commands{
        {"delete to the Trash",
         [](Window& t) {
             t.selectRows({0, 2});
             t.trigger(QStringLiteral("tbDelete"));
         }},
        {"delete for good inside the Trash",
         [](Window& t) {
             // The Trash holds one clip from setup, which is deleted for good from there.
             t.list(QStringLiteral("Trash"));
             t.selectRows({0});
             t.trigger(QStringLiteral("tbDelete"));
         }},
        {"empty the Trash",
         [](Window& t) {
             // Emptying the Trash asks first, and the scripted answer is yes.
             t.messages.answerYesNo(true);
             t.trigger(QStringLiteral("tbEmptyTrash"));
         }},
        {"drop on another category",
         [](Window& t) {
             t.selectRows({1});
             t.drop(QStringLiteral("Home"));
         }},
        {"drop into the Trash",
         [](Window& t) {
             t.selectRows({0, 1, 2});
             t.drop(QStringLiteral("Trash"));
         }},
        {"a new manual entry",
         [](Window& t) {
             // The new-entry prompt receives "note" as its text.
             t.messages.answerText(QStringLiteral("note"));
             t.trigger(QStringLiteral("tbNew"));
         }},
        {"a captured clip",
         [](Window& t) {
             // Setting the fake clipboard and then notifying a change triggers a capture.
             t.clipboard.setText(QStringLiteral("copied text"));
             t.notifier.notifyChange();
         }},
        {"rules on the selected clips",
         [](Window& t) {
             // Every setup clip's name contains "thing", so this rule sends the selected clips to
             // Home.
             RuleRecord rule;
             rule.field1 = kFieldName;
             rule.op1 = kOpContains;
             rule.value1 = QStringLiteral("thing");
             rule.targetCategory = kHome;
             const QByteArray bytes = serializeRuleRecord(rule);
             t.w->stores().Rules.AddItem(
                 std::string_view(bytes.constData(), std::size_t(bytes.size())), "to home");
             // The rule is written to the rule order as its only entry.
             ASSERT_TRUE(writeRuleOrder(t.w->dataDir(), {QStringLiteral("to home")}));
             t.selectRows({0, 1});
             t.triggerMenu(kProcessRulesCaption);
         }},
        {"a category deleted with its clips",
         [](Window& t) {
             t.list(QStringLiteral("Home"));
             t.messages.answerYesNo(true);
             // Deletes the current category, Home, together with its clips after a scripted yes.
             t.triggerMenu(QStringLiteral("&Delete Category"));
         }},
        {"a category record gone: its clips re-filed by the next fill",
         [](Window& t) {
             // Removes Home's record straight from the store; listing the Trash then triggers the
             // fill that must refile Home's clips.
             ASSERT_TRUE(t.w->stores().Categories.LocateKey((kNoPurgeCode + kHome).toStdString()));
             t.w->stores().Categories.RemoveItem();
             t.list(QStringLiteral("Trash"));
         }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        // Each command gets a fresh window and fresh data.
        Window t;
        DataStores& stores = t.w->stores();
        const test::FiledClips before = test::freshPass(stores.Details);
        command.run(t);
        const test::FiledClips after = test::freshPass(stores.Details);
        // Every command must refile at least one clip, or the checks below would prove nothing.
        EXPECT_NE(after, before) << "the command changed nothing";
        ASSERT_TRUE(stores.categoryIndex.built());
        // The index must match the fresh pass exactly.
        EXPECT_EQ(test::indexed(stores.categoryIndex), after);
        for (const QString& name : {QStringLiteral("Work"), QStringLiteral("Home"),
                                    QStringLiteral("Trash"), QStringLiteral("Scrapwell")}) {
            if (!t.item(name))
                continue; // deleted
            // Tree columns 1 and 2 together with the name rebuild the key that freshPass files
            // clips under.
            const QString key = t.item(name)->text(1) + t.item(name)->text(2) + name;
            auto filed = after.count(key.toStdString()) ? after.at(key.toStdString())
                                                        : std::vector<std::string>();
            // freshPass lists oldest first, while the list shows newest first.
            std::reverse(filed.begin(), filed.end());
            EXPECT_EQ(t.listed(name), filed) << name.toStdString();
        }
    }
}

// A default category larger than the rows listed before the window shows, between clips of
// another category: the window starts with the newest rows while the index is still being
// built, and the rest come in idle time.
struct LargeHistoryWindow : test::FakeDesktop {
    static constexpr int kClips = 2600; // every other one in the default category
    LargeHistoryWindow() {
        start().reset();
        // The first window wrote the default category; its key is read back so clips can be filed
        // under it.
        defaultKey = settings.readString(QStringLiteral("DefCat"));
        {
            DataStores stores;
            EXPECT_TRUE(stores.open(profile.dataDir()).ok);
            stores.Categories.AddItem(std::string(4, '\0'), (kNoPurgeCode + kHome).toStdString());
            for (int i = 0; i < kClips; ++i) {
                DetailRecord r;
                // Odd i go to the default category and even i to Home, interleaving the two.
                r.category = i % 2 ? defaultKey : kHome;
                r.name = QStringLiteral("clip %1").arg(i);
                r.size = QStringLiteral("5");
                r.type = QStringLiteral("Text");
                // 100000 + i always has six digits, so key order matches i.
                test::addClip(stores, "2026020112" + std::to_string(100000 + i), r, "text");
            }
            stores.closeAll();
        }
        QFile::remove(profile.dataFile(kCategoryTreeFileName));
        w = start();
        w->show();
    }
    std::unique_ptr<TfrmMain> start() {
        return std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop, nullptr, &launcher});
    }
    QTableView* rows() { return w->findChild<QTableView*>(QStringLiteral("lstDetails")); }
    QTreeWidget* tree() { return w->findChild<QTreeWidget*>(QStringLiteral("etCategories")); }
    std::vector<std::string> shown() {
        std::vector<std::string> keys;
        for (int i = 0; i < rows()->model()->rowCount(); ++i)
            keys.push_back(
                rows()->model()->index(i, kClipKeyColumn).data().toString().toStdString());
        return keys;
    }
    // What a fresh pass files under the category, newest first.
    std::vector<std::string> filed(const QString& category) {
        const test::FiledClips all = test::freshPass(w->stores().Details);
        const auto it = all.find(category.toStdString());
        if (it == all.end())
            return {};
        return {it->second.rbegin(), it->second.rend()};
    }
    // Sends the key press straight to the list view.
    void key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(rows(), &press);
    }

    test::TestProfile profile;
    MemorySettingsBackend settings;
    ScriptedUserMessages messages;
    FakeUrlLauncher launcher;
    QString defaultKey;
    std::unique_ptr<TfrmMain> w;
};

TEST(CategoryIndexWindow, TheNewestRowsComeFirstAndTheRestInIdleTime) {
    LargeHistoryWindow t;
    // The window is shown before its list is complete.
    ASSERT_FALSE(t.w->clipListComplete());
    const std::vector<std::string> all = t.filed(t.defaultKey);
    const std::vector<std::string> first = t.shown();
    // At least a thousand rows are listed at first, but not all of them, and they are exactly the
    // newest part of the full list.
    ASSERT_GE(first.size(), 1000u);
    ASSERT_LT(first.size(), all.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
    // No count before it is known.
    EXPECT_EQ(t.w->statusPanelText(2), QString());
    // Idle-time processing loads the remaining rows.
    while (!t.w->clipListComplete())
        QApplication::processEvents();
    EXPECT_EQ(t.shown(), all);
    // The count appears only once the list is complete.
    EXPECT_EQ(t.w->statusPanelText(2), clipListStatusText(t.defaultKey, int(all.size())));
}

// A named action run against a freshly built LargeHistoryWindow while the index pass is still
// running.
struct PassCommand {
    const char* name;
    std::function<void(LargeHistoryWindow&)> run;
    // Works on the whole list: done with it at once.
    bool wantsWholeList;
};

TEST(CategoryIndexWindow, CommandsDuringTheIndexPassSeeOrKeepTheWholeList) {
    const std::vector<PassCommand> commands{
        {"sort by name", [](LargeHistoryWindow& t) { t.w->lstDetailsColumnClick(kNameColumn); },
         true},
        {"select all",
         [](LargeHistoryWindow& t) {
             t.w->findChild<QAction*>(QStringLiteral("mnuSelectAll"))->trigger();
             EXPECT_EQ(t.rows()->selectionModel()->selectedRows().size(),
                       int(t.filed(t.defaultKey).size()));
         },
         true},
        {"End goes to the oldest clip",
         [](LargeHistoryWindow& t) {
             // End must reach the oldest row of the whole list, not of the part loaded so far.
             t.key(Qt::Key_End);
             EXPECT_EQ(t.rows()->currentIndex().row(), int(t.filed(t.defaultKey).size()) - 1);
         },
         true},
        {"quick filter",
         [](LargeHistoryWindow& t) {
             auto* bar = t.w->findChild<QToolBar*>(QStringLiteral("FilterBar"));
             bar->findChild<QLineEdit*>()->setText(QStringLiteral("clip 1"));
             // "clip 1", "clip 1x", "clip 1xx", "clip 1xxx" of the odd ones.
             EXPECT_EQ(t.rows()->model()->rowCount(), 1 + 5 + 50 + 500);
             bar->findChild<QLineEdit*>()->clear();
         },
         true},
        {"the newest rows to the Trash",
         [](LargeHistoryWindow& t) {
             // Selects the two newest rows, which are already loaded, and sends them to the Trash.
             t.rows()->selectRow(0);
             t.rows()->selectionModel()->select(t.rows()->model()->index(1, 0),
                                                QItemSelectionModel::Select |
                                                    QItemSelectionModel::Rows);
             t.w->findChild<QAction*>(QStringLiteral("tbDelete"))->trigger();
         },
         false},
        {"a captured clip",
         [](LargeHistoryWindow& t) {
             t.clipboard.setText(QStringLiteral("copied text"));
             t.notifier.notifyChange();
         },
         false},
        {"a clip not yet indexed changed in the store",
         [](LargeHistoryWindow& t) {
             // The oldest keys lie beyond the first rows shown. Clip 1 is removed, and clip 0,
             // filed under Home, is rewritten into the default category.
             qdb::TQDB& d = t.w->stores().Details;
             ASSERT_TRUE(d.LocateKey("2026020112100001"));
             d.RemoveItem();
             ASSERT_TRUE(d.LocateKey("2026020112100000"));
             DetailRecord r;
             r.category = t.defaultKey;
             r.name = QStringLiteral("moved");
             r.type = QStringLiteral("Text");
             d.ReplaceItem(serializeDetailRecord(r).toStdString());
         },
         false},
        {"search results in the list",
         [](LargeHistoryWindow& t) {
             // Replaces the list with one found clip, after which the list counts as complete
             // immediately.
             t.w->listFoundClips([](const FoundClip& found) {
                 DetailRecord r;
                 r.name = QStringLiteral("found");
                 found("2026020112100007", serializeDetailRecord(r).toStdString());
             });
             EXPECT_TRUE(t.w->clipListComplete());
             QApplication::processEvents();
             EXPECT_EQ(t.shown(), std::vector<std::string>{"2026020112100007"});
         },
         true},
        {"another category opened",
         [](LargeHistoryWindow& t) {
             // Switches to Home while the default category's list is still loading.
             const auto items =
                 t.tree()->findItems(QStringLiteral("Home"), Qt::MatchExactly | Qt::MatchRecursive);
             t.tree()->setCurrentItem(items.last());
         },
         false},
    };
    for (const PassCommand& command : commands) {
        SCOPED_TRACE(command.name);
        LargeHistoryWindow t;
        ASSERT_FALSE(t.w->clipListComplete());
        command.run(t);
        // Commands flagged wantsWholeList must have completed the list themselves.
        if (command.wantsWholeList)
            EXPECT_TRUE(t.w->clipListComplete());
        // The rest is pumped in before the comparison.
        while (!t.w->clipListComplete())
            QApplication::processEvents();
        if (std::string(command.name) == "search results in the list")
            continue; // the index is built when next needed
        DataStores& stores = t.w->stores();
        ASSERT_TRUE(stores.categoryIndex.built());
        EXPECT_EQ(test::indexed(stores.categoryIndex), test::freshPass(stores.Details));
        // The current tree item's id columns and text rebuild the key of the listed category.
        const QString listed = t.tree()->currentItem()->text(1) + t.tree()->currentItem()->text(2) +
                               t.tree()->currentItem()->text(0);
        std::vector<std::string> expected = t.filed(listed);
        std::vector<std::string> got = t.shown();
        // Name order differs from key order, so sorted copies compare only which rows are listed.
        if (std::string(command.name) == "sort by name") {
            // Every row, in another order.
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
        }
        EXPECT_EQ(got, expected);
        // The status count must match the rows actually shown.
        EXPECT_EQ(t.w->statusPanelText(2), clipListStatusText(listed, int(got.size())));
    }
}

} // namespace
} // namespace scrapwell

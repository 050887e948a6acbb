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
#include <QMimeData>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

const QString kWork = QStringLiteral("000002000000Work");
const QString kHome = QStringLiteral("000003000000Home");

struct Window : test::FakeDesktop {
    Window() {
        start().reset(); // the data directory, the default category and the welcome clip
        {
            DataStores stores;
            EXPECT_TRUE(stores.open(profile.dataDir()).ok);
            for (const QString& key : {kWork, kHome})
                stores.Categories.AddItem(std::string(4, '\0'), (kNoPurgeCode + key).toStdString());
            const QString categories[] = {kWork, kHome, kWork, kTrashCategoryKey, kWork, kHome};
            for (int i = 0; i < 6; ++i) {
                DetailRecord r;
                r.category = categories[i];
                r.name = QStringLiteral("clip %1 about a thing").arg(i);
                r.size = QStringLiteral("5");
                r.type = QStringLiteral("Text");
                test::addClip(stores, "2026010112000" + std::to_string(i) + "100", r, "text");
            }
            stores.closeAll();
        }
        QFile::remove(profile.dataFile(kCategoryTreeFileName));
        w = start();
        w->show();
        list(QStringLiteral("Work"));
    }
    std::unique_ptr<TfrmMain> start() {
        return std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop, nullptr, &launcher});
    }
    QTreeWidget* tree() { return w->findChild<QTreeWidget*>(QStringLiteral("etCategories")); }
    QTableView* rows() { return w->findChild<QTableView*>(QStringLiteral("lstDetails")); }
    QTreeWidgetItem* item(const QString& name) {
        const auto items = tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.last();
    }
    void list(const QString& name) { tree()->setCurrentItem(item(name)); }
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
    void triggerMenu(const QString& text) {
        for (QAction* action : w->findChildren<QAction*>())
            if (action->text() == text) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << text.toStdString();
    }
    void drop(const QString& on) {
        QStringList keys;
        for (const QModelIndex& row : rows()->selectionModel()->selectedRows())
            keys.append(row.siblingAtColumn(kClipKeyColumn).data().toString());
        QMimeData mime;
        mime.setData(kClipKeysMime, keys.join(QLatin1Char('\n')).toUtf8());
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
             t.list(QStringLiteral("Trash"));
             t.selectRows({0});
             t.trigger(QStringLiteral("tbDelete"));
         }},
        {"empty the Trash",
         [](Window& t) {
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
             t.messages.answerText(QStringLiteral("note"));
             t.trigger(QStringLiteral("tbNew"));
         }},
        {"a captured clip",
         [](Window& t) {
             t.clipboard.setText(QStringLiteral("copied text"));
             t.notifier.notifyChange();
         }},
        {"rules on the selected clips",
         [](Window& t) {
             RuleRecord rule;
             rule.field1 = kFieldName;
             rule.op1 = kOpContains;
             rule.value1 = QStringLiteral("thing");
             rule.targetCategory = kHome;
             const QByteArray bytes = serializeRuleRecord(rule);
             t.w->stores().Rules.AddItem(
                 std::string_view(bytes.constData(), std::size_t(bytes.size())), "to home");
             ASSERT_TRUE(writeRuleOrder(t.w->dataDir(), {QStringLiteral("to home")}));
             t.selectRows({0, 1});
             t.triggerMenu(kProcessRulesCaption);
         }},
        {"a category deleted with its clips",
         [](Window& t) {
             t.list(QStringLiteral("Home"));
             t.messages.answerYesNo(true);
             t.triggerMenu(QStringLiteral("&Delete Category"));
         }},
        {"a category record gone: its clips re-filed by the next fill",
         [](Window& t) {
             ASSERT_TRUE(t.w->stores().Categories.LocateKey((kNoPurgeCode + kHome).toStdString()));
             t.w->stores().Categories.RemoveItem();
             t.list(QStringLiteral("Trash"));
         }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        Window t;
        DataStores& stores = t.w->stores();
        const test::FiledClips before = test::freshPass(stores.Details);
        command.run(t);
        const test::FiledClips after = test::freshPass(stores.Details);
        EXPECT_NE(after, before) << "the command changed nothing";
        ASSERT_TRUE(stores.categoryIndex.built());
        EXPECT_EQ(test::indexed(stores.categoryIndex), after);
        for (const QString& name : {QStringLiteral("Work"), QStringLiteral("Home"),
                                    QStringLiteral("Trash"), QStringLiteral("Scrapwell")}) {
            if (!t.item(name))
                continue; // deleted
            const QString key = t.item(name)->text(1) + t.item(name)->text(2) + name;
            auto filed = after.count(key.toStdString()) ? after.at(key.toStdString())
                                                        : std::vector<std::string>();
            std::reverse(filed.begin(), filed.end());
            EXPECT_EQ(t.listed(name), filed) << name.toStdString();
        }
    }
}

} // namespace
} // namespace scrapwell

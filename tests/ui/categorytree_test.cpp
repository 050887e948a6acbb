// The category tree of the real main window against a private profile: selection fills the
// list, the category commands through their actions and the name dialog, moving a category
// onto another with its clips, the tray's category chooser and "AutoExpand".

#include "data/datastores.h"
#include "model/categorytree.h"
#include "model/detailrecord.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/categorycommands.h"
#include "ui/categoryname.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "ui/moveclip.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using namespace test::parts;

// Key of the category the fresh profile starts with as its default, which holds the welcome clip.
// keyOf builds every key as text(1) + text(2) + the name, so this string must match that
// concatenation for item() to find it.
const QString kFirstCategory = QStringLiteral("000001000000Scrapwell");

// Each test gets its own profile, settings backend and scripted message sink, and a real main
// window that is built and shown against them. known_ lives here too, so keys handed out by
// newCategory are tracked per test.
class CategoryTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the settings and the scripted messages are given; the other services stay empty or
        // null.
        w = std::make_unique<TfrmMain>(MainWindowServices{settings, messages, {}, {}, nullptr});
        // When startup fails, every message collected so far is joined with '|', so the assertion
        // shows why.
        ASSERT_FALSE(w->startupFailed())
            << messages.messages().join(QLatin1Char('|')).toStdString();
        w->show();
        // Startup messages are dropped here, so a test's expectations on messages() see only what
        // the test itself caused.
        messages.clear();
    }
    void TearDown() override {
        // SetUp can stop at the ASSERT before w is built, so the window is closed only if it
        // exists.
        if (w)
            w->close();
    }

    // Linear search over every item, matching the key that keyOf would give. It returns nullptr
    // when no item matches, which the tests use to check that a category is gone or that its key
    // has changed.
    QTreeWidgetItem* item(const QString& key) {
        for (QTreeWidgetItemIterator it(etCategories(*w)); *it; ++it)
            if ((*it)->text(1) + (*it)->text(2) + (*it)->text(0) == key)
                return *it;
        return nullptr;
    }
    // The first top-level item; the tests treat it as the root category.
    QTreeWidgetItem* root() { return etCategories(*w)->topLevelItem(0); }
    static QString keyOf(const QTreeWidgetItem* i) { return i->text(1) + i->text(2) + i->text(0); }
    // The icon number stored under Qt::UserRole in column 0, compared against the kIcon constants.
    static int icon(const QTreeWidgetItem* i) { return i->data(0, Qt::UserRole).toInt(); }

    // Runs the action while the name dialog it opens is answered: each name in turn is typed
    // and confirmed with "OK" until the dialog closes.
    void triggerWithNames(QAction* action, QStringList names) {
        // Takes the action's trigger as the blocking call for runWithNames.
        runWithNames([action] { action->trigger(); }, std::move(names));
    }
    // The timer is started before run(), and run() blocks in the dialog's modal loop, so each 10
    // ms tick looks for an active TfrmCategoryName. It types the next name and clicks OK. A
    // refused name leaves the dialog open, so a later tick types the following name. Ticks with no
    // dialog, or with no names left, do nothing. The lambda captures locals by reference, so the
    // timer must be deleted before this function returns.
    void runWithNames(const std::function<void()>& run, QStringList names) {
        auto* timer = new QTimer;
        int opened = 0;
        QObject::connect(timer, &QTimer::timeout, [&names, &opened] {
            auto* dialog = qobject_cast<TfrmCategoryName*>(QApplication::activeModalWidget());
            if (!dialog || names.isEmpty())
                return;
            // Counts the answers typed; if it stays at zero, the action never opened the dialog.
            ++opened;
            dialog->txtName->setText(names.takeFirst());
            dialog->btnOK->click();
        });
        timer->start(10);
        run();
        delete timer;
        // Names left over mean the dialog closed, or never opened, before every scripted answer
        // was used.
        EXPECT_TRUE(names.isEmpty()) << "names left over";
        EXPECT_GT(opened, 0);
    }
    // A new category under the selected one, through "New &Category".
    QString newCategory(QTreeWidgetItem* parent, const QString& name) {
        // The current item decides where the new category goes, so the parent is selected first.
        etCategories(*w)->setCurrentItem(parent);
        const int before = parent->childCount();
        triggerWithNames(action(*w, "mnuNewCategory"), {name});
        EXPECT_EQ(parent->childCount(), before + 1);
        // The new child is the one with this name whose key newCategory has not returned before.
        // Its key, not its name, is returned, because keys stay unique even when names repeat. On
        // failure the test gets an empty key.
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == name && !known_.contains(keyOf(parent->child(i)))) {
                known_.insert(keyOf(parent->child(i)));
                return keyOf(parent->child(i));
            }
        ADD_FAILURE() << "no item " << name.toStdString();
        return {};
    }
    // Writes the clip straight into the window's stores under the given key: a detail record, size
    // "4" and type "Text", plus clip data. The list is not refreshed by this, so tests select a
    // category afterwards to see the clip.
    void addClip(const QString& key, const QString& category) {
        DetailRecord record;
        record.category = category;
        record.name = QStringLiteral("clip ") + key;
        record.size = QStringLiteral("4");
        record.type = QStringLiteral("Text");
        const std::string k = key.toStdString();
        w->stores().Details.AddItem(serializeDetailRecord(record).toStdString(), k);
        w->stores().ClipData.AddItem("text", k);
    }
    // LocateKey makes the key the current item of Details, and ReadItem then reads that item. A
    // clip with no detail record gives an empty string.
    QString categoryOfClip(const QString& key) {
        std::string content;
        if (!w->stores().Details.LocateKey(key.toStdString()))
            return {};
        w->stores().Details.ReadItem(content);
        return parseDetailRecord(QByteArrayView(content.data(), qsizetype(content.size())))
            .category;
    }
    // Reads the tree file from the profile's data directory, so tests check what was saved and not
    // only what the widget shows. A read error is reported, and the tree read so far is still
    // returned.
    CategoryTree treeFile() {
        const TreeFileResult read = readCategoryTreeFile(profile.dataFile(kCategoryTreeFileName));
        EXPECT_TRUE(read.ok()) << read.error.toStdString();
        return read.tree;
    }
    // Clip keys in the list's display order, so order assertions also check the sort.
    QStringList listedKeys() {
        QStringList keys;
        for (int r = 0; r < clipList(*w)->rowCount(); ++r)
            keys.append(clipList(*w)->row(r).clipKey);
        return keys;
    }
    int itemCount() {
        int count = 0;
        for (QTreeWidgetItemIterator it(etCategories(*w)); *it; ++it)
            ++count;
        return count;
    }
    // Adds one for each item whose icon equals the number; the comparison's bool counts as 0 or 1.
    int itemsWithIcon(int number) {
        int count = 0;
        for (QTreeWidgetItemIterator it(etCategories(*w)); *it; ++it)
            count += icon(*it) == number;
        return count;
    }

    test::TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
    std::unique_ptr<TfrmMain> w;
    // Keys already returned by newCategory.
    QSet<QString> known_;
};

// Two clips go into Work and one into the first category. Only the two in Work may be listed,
// newest key first, so ...002 comes before ...001. Panel 1 must keep its text, panel 2 gets the
// category name with its count ("Work - 2 items" with trailing spaces), and shownItemIndex -1
// means no clip is shown.
TEST_F(CategoryTreeTest, SelectingACategoryFillsTheListAndRestoresTheStatusText) {
    const QString work = newCategory(root(), QStringLiteral("Work"));
    addClip(QStringLiteral("20990101120000000001"), work);
    addClip(QStringLiteral("20990101120000000002"), work);
    addClip(QStringLiteral("20990101120000000003"), kFirstCategory);
    w->setStatusPanelText(1, QStringLiteral("before"));

    // Selecting the item is what fills the list; no separate refresh is called.
    etCategories(*w)->setCurrentItem(item(work));

    EXPECT_EQ(w->currentCategoryKey(), work);
    EXPECT_EQ(listedKeys(), (QStringList{QStringLiteral("20990101120000000002"),
                                         QStringLiteral("20990101120000000001")}));
    EXPECT_EQ(w->statusPanelText(1), QStringLiteral("before"));
    EXPECT_EQ(w->statusPanelText(2), QStringLiteral("Work - 2 items     "));
    EXPECT_EQ(w->shownItemIndex(), -1);
}

// The first answer has 39 characters and draws kCategoryNameTooLongMessage while the dialog stays
// open. The second answer has 38 characters and is accepted. The new child's text(2) holds the
// parent key's first six characters, and the child appears in the saved tree under the parent.
TEST_F(CategoryTreeTest, NewCategoryRefusesALongNameThenGoesUnderTheSelectionAndIntoTheTreeFile) {
    const QString parent = newCategory(root(), QStringLiteral("Projects"));
    etCategories(*w)->setCurrentItem(item(parent));
    triggerWithNames(action(*w, "mnuNewCategory"),
                     {QString(39, QLatin1Char('x')), QString(38, QLatin1Char('y'))});

    EXPECT_EQ(messages.messages(), QStringList{kCategoryNameTooLongMessage});
    QTreeWidgetItem* parentItem = item(parent);
    ASSERT_EQ(parentItem->childCount(), 1);
    QTreeWidgetItem* child = parentItem->child(0);
    EXPECT_EQ(child->text(0), QString(38, QLatin1Char('y')));
    // text(2) is the parent's first six characters, which ties the child's key to its parent.
    EXPECT_EQ(child->text(2), parent.left(6));
    EXPECT_EQ(icon(child), kIconCategory);
    // find takes the whole key, so this checks that the new child was saved, not just that a node
    // with its name exists.
    const CategoryNode* saved = treeFile().find(keyOf(child));
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(treeFile().find(parent)->children.size(), 0u);
}

// A is selected, so A is the category being dragged. Its child Sub and its clips must move with
// it.
TEST_F(CategoryTreeTest, CategoryDroppedOnAnotherMovesWithItsClipsAndTheListFollows) {
    const QString a = newCategory(root(), QStringLiteral("A"));
    const QString b = newCategory(root(), QStringLiteral("B"));
    const QString child = newCategory(item(a), QStringLiteral("Sub"));
    addClip(QStringLiteral("20990101120000000001"), a);
    addClip(QStringLiteral("20990101120000000002"), child);
    etCategories(*w)->setCurrentItem(item(a));

    struct Target {
        const char* what;
        QTreeWidgetItem* target;
        bool accepted;
    };
    // Drag-over must refuse A itself, the root it already sits under, its own child, the Trash and
    // empty space, and accept only the sibling B.
    const Target targets[] = {
        {"itself", item(a), false},        {"its parent", root(), false},
        {"its child", item(child), false}, {"the Trash", item(kTrashCategoryKey), false},
        {"nothing", nullptr, false},       {"a sibling", item(b), true},
    };
    for (const Target& t : targets)
        EXPECT_EQ(w->etCategoriesDragOver(t.target), t.accepted) << t.what;

    // Rows dropped from elsewhere are refused, not inserted as copies.
    const int items = itemCount();
    // Rows packed by the tree's own model for the first top-level item are sent through the
    // viewport as enter, move and drop events. The drop must be refused and leave the item count
    // as it was.
    std::unique_ptr<QMimeData> rows(
        etCategories(*w)->model()->mimeData({etCategories(*w)->model()->index(0, 0)}));
    const QPoint at = etCategories(*w)->visualItemRect(item(b)).center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, rows.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(etCategories(*w)->viewport(), &enter);
    QDragMoveEvent over(at, Qt::CopyAction | Qt::MoveAction, rows.get(), Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(etCategories(*w)->viewport(), &over);
    QDropEvent foreign(QPointF(at), Qt::CopyAction | Qt::MoveAction, rows.get(), Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(etCategories(*w)->viewport(), &foreign);
    EXPECT_FALSE(foreign.isAccepted());
    EXPECT_EQ(itemCount(), items);

    w->setStatusPanelText(1, QStringLiteral("before"));
    // A dropped on B. Because a key carries its parent's id, A and Sub get new keys, so their old
    // keys find nothing afterwards.
    ASSERT_TRUE(w->etCategoriesDragDrop(item(b)));

    EXPECT_EQ(item(a), nullptr);
    EXPECT_EQ(item(child), nullptr);
    QTreeWidgetItem* bItem = item(b);
    ASSERT_EQ(bItem->childCount(), 1);
    QTreeWidgetItem* moved = bItem->child(0);
    EXPECT_EQ(moved->text(0), QStringLiteral("A"));
    // The moved category's text(2) is now B's first six characters.
    EXPECT_EQ(moved->text(2), b.left(6));
    ASSERT_EQ(moved->childCount(), 1);
    const QString movedKey = keyOf(moved);
    const QString movedChild = keyOf(moved->child(0));
    // The clips' detail records now name the new keys, for A's clip and for Sub's clip alike.
    EXPECT_EQ(categoryOfClip(QStringLiteral("20990101120000000001")), movedKey);
    EXPECT_EQ(categoryOfClip(QStringLiteral("20990101120000000002")), movedChild);
    // The list shows the category at its new place.
    EXPECT_EQ(etCategories(*w)->currentItem(), moved);
    EXPECT_EQ(w->currentCategoryKey(), movedKey);
    EXPECT_EQ(listedKeys(), QStringList{QStringLiteral("20990101120000000001")});
    EXPECT_EQ(w->statusPanelText(1), QStringLiteral("before"));
    // The list must have left its clip-dragging state once the category drop is over.
    EXPECT_FALSE(w->draggingClips());
    // The tree file holds the new structure.
    const CategoryTree saved = treeFile();
    EXPECT_EQ(saved.find(a), nullptr);
    ASSERT_NE(saved.find(b), nullptr);
    ASSERT_EQ(saved.find(b)->children.size(), 1u);
    // The saved tree no longer has A under the root, and B holds exactly one child, whose key is
    // the moved one.
    EXPECT_EQ(saved.find(b)->children.front().key(), movedKey);
}

// For each selection the menu action and its popup twin must agree. The root and the Trash allow
// no category command. Only the default category shows "Set Default" checked. Properties follows
// the rename state.
TEST_F(CategoryTreeTest, CommandsFollowTheSelectionAndTheDefaultKeepsOneIcon) {
    const QString work = newCategory(root(), QStringLiteral("Work"));
    struct Case {
        const char* what;
        QString key;
        bool setDefault, checked, rename, remove;
    };
    // Columns in order: setDefault enabled, setDefault checked, rename enabled, delete enabled.
    const Case cases[] = {
        {"root", kRootCategoryKey, false, false, false, false},
        {"Trash", kTrashCategoryKey, false, false, false, false},
        {"default", kFirstCategory, true, true, true, true},
        {"other", work, true, false, true, true},
    };
    for (const Case& c : cases) {
        etCategories(*w)->setCurrentItem(item(c.key));
        for (QAction* a : {action(*w, "mnuSetDefault"), action(*w, "popSetDefault")}) {
            EXPECT_EQ(a->isEnabled(), c.setDefault) << c.what;
            EXPECT_EQ(a->isChecked(), c.checked) << c.what;
        }
        for (QAction* a : {action(*w, "mnuRenameCategory"), action(*w, "popRenameCategory")})
            EXPECT_EQ(a->isEnabled(), c.rename) << c.what;
        for (QAction* a : {action(*w, "mnuDeleteCategory"), action(*w, "popDeleteCategory")})
            EXPECT_EQ(a->isEnabled(), c.remove) << c.what;
        // Purge rules belong to real categories.
        for (QAction* a : {action(*w, "mnuCatProperties"), action(*w, "popCatProperties")})
            EXPECT_EQ(a->isEnabled(), c.rename) << c.what;
    }

    etCategories(*w)->setCurrentItem(item(work));
    // Making Work the default writes "DefCat" to the settings and moves the default icon. Exactly
    // one item keeps that icon, and the root keeps its own.
    action(*w, "mnuSetDefault")->trigger();
    EXPECT_EQ(w->defaultCategoryKey(), work);
    EXPECT_EQ(settings.readString(QStringLiteral("DefCat")), work);
    EXPECT_EQ(itemsWithIcon(kIconDefaultCategory), 1);
    EXPECT_EQ(icon(item(work)), kIconDefaultCategory);
    EXPECT_EQ(icon(root()), kIconRoot);
    EXPECT_TRUE(action(*w, "mnuSetDefault")->isChecked());

    // The default cannot be deleted; the former default, holding the welcome clip, can.
    action(*w, "mnuDeleteCategory")->trigger();
    EXPECT_EQ(messages.messages(), QStringList{kCategoryIsDefaultMessage});
    EXPECT_NE(item(work), nullptr);
    etCategories(*w)->setCurrentItem(item(kFirstCategory));
    // The Yes answer is scripted before the delete asks its question.
    messages.answerYesNo(true);
    action(*w, "mnuDeleteCategory")->trigger();
    EXPECT_EQ(item(kFirstCategory), nullptr);
    // After the delete nothing is selected, so the list is empty and the rename commands are
    // disabled.
    EXPECT_EQ(etCategories(*w)->currentItem(), nullptr);
    EXPECT_EQ(clipList(*w)->rowCount(), 0);
    EXPECT_EQ(treeFile().find(kFirstCategory), nullptr);
    EXPECT_FALSE(action(*w, "mnuRenameCategory")->isEnabled());
}

// A rename keeps the key's first twelve characters, text(1) and text(2), and replaces only the
// name part. So the key changes with the name.
TEST_F(CategoryTreeTest, RenameShowsTheNewNameAndTheListKeepsItsCategory) {
    const QString work = newCategory(root(), QStringLiteral("Work"));
    addClip(QStringLiteral("20990101120000000001"), work);
    etCategories(*w)->setCurrentItem(item(work));
    triggerWithNames(action(*w, "mnuRenameCategory"), {QStringLiteral("Job")});
    // The expected key is built the same way the rename builds it: the first twelve characters
    // plus the new name.
    const QString job = work.left(12) + QStringLiteral("Job");
    EXPECT_NE(item(job), nullptr);

    // F2 released in the tree renames too.
    runWithNames(
        [this] {
            // The rename starts on the key's release, not on its press.
            QKeyEvent f2(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
            QApplication::sendEvent(etCategories(*w), &f2);
        },
        {QStringLiteral("Job two")});
    const QString jobTwo = work.left(12) + QStringLiteral("Job two");

    ASSERT_NE(item(jobTwo), nullptr);
    EXPECT_EQ(item(job), nullptr);
    // After the second rename the selection, the clip's record, the list and the saved tree all
    // use the new key.
    EXPECT_EQ(w->currentCategoryKey(), jobTwo);
    EXPECT_EQ(categoryOfClip(QStringLiteral("20990101120000000001")), jobTwo);
    EXPECT_EQ(listedKeys(), QStringList{QStringLiteral("20990101120000000001")});
    EXPECT_NE(treeFile().find(jobTwo), nullptr);
}

// The welcome clip sits in the first category while Work is selected and empty. Moving it through
// the chooser must therefore make it appear in the shown list.
TEST_F(CategoryTreeTest, TrayChooserMovesTheNewestClipOrSetsTheDefault) {
    const QString work = newCategory(root(), QStringLiteral("Work"));
    addClip(QStringLiteral("20990101120000000001"), kFirstCategory);
    etCategories(*w)->setCurrentItem(item(work));
    ASSERT_TRUE(listedKeys().isEmpty());

    // Only one chooser may be open, so asking for the Set Default chooser while this one exists
    // returns nullptr.
    TfrmMoveClip* chooser = w->MoveClip1Click();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(w->SetDefaultCategory1Click(), nullptr); // only one at a time
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Move Last Clip to ..."));
    EXPECT_EQ(chooser->size(), QSize(150, 155));
    chooser->show();
    QTreeWidgetItem* target = nullptr;
    for (QTreeWidgetItemIterator it(chooser->etCategories); *it; ++it)
        if (keyOf(*it) == work)
            target = *it;
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(chooser->etCategories->topLevelItem(0)->isExpanded());
    // Double-clicking an item in the chooser performs the chooser's command on that category.
    chooser->etCategoriesDblClick(target);

    EXPECT_EQ(categoryOfClip(QStringLiteral("20990101120000000001")), work);
    EXPECT_EQ(listedKeys(), QStringList{QStringLiteral("20990101120000000001")});
    // The chooser is released with a deferred delete. Running those events lets the window drop
    // its pointer to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->moveClipChooser(), nullptr);

    // A new chooser can be opened now that the first one is gone.
    chooser = w->SetDefaultCategory1Click();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Set Default Category"));
    chooser->show();
    // target is looked up again in the new chooser's tree, since the old pointer belonged to the
    // deleted one.
    for (QTreeWidgetItemIterator it(chooser->etCategories); *it; ++it)
        if (keyOf(*it) == work)
            target = *it;
    chooser->etCategoriesDblClick(target);
    EXPECT_EQ(w->defaultCategoryKey(), work);
    EXPECT_EQ(settings.readString(QStringLiteral("DefCat")), work);
    EXPECT_EQ(itemsWithIcon(kIconDefaultCategory), 1);
    EXPECT_EQ(icon(item(work)), kIconDefaultCategory);
    // Setting the default through the tray leaves the current selection on Work.
    EXPECT_EQ(w->currentCategoryKey(), work);
}

// The four categories are created and then A and B are collapsed, so any expansion seen later
// comes from selecting them.
TEST_F(CategoryTreeTest, AutoExpandOpensTheSelectedCategoryAndClosesTheOneLeft) {
    const QString a = newCategory(root(), QStringLiteral("A"));
    const QString b = newCategory(root(), QStringLiteral("B"));
    newCategory(item(a), QStringLiteral("A1"));
    newCategory(item(b), QStringLiteral("B1"));
    item(a)->setExpanded(false);
    item(b)->setExpanded(false);
    // With AutoExpand on, selecting a category expands it and collapses the one left, while the
    // root stays open.
    w->applyAutoExpand(true);

    etCategories(*w)->setCurrentItem(item(a));
    EXPECT_TRUE(item(a)->isExpanded());
    etCategories(*w)->setCurrentItem(item(b));
    EXPECT_FALSE(item(a)->isExpanded());
    EXPECT_TRUE(item(b)->isExpanded());
    EXPECT_TRUE(root()->isExpanded());

    // With AutoExpand off, selecting A again leaves it collapsed.
    w->applyAutoExpand(false);
    etCategories(*w)->setCurrentItem(item(a));
    EXPECT_FALSE(item(a)->isExpanded());
}

} // namespace
} // namespace scrapwell

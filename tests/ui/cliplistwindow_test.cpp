// The clip list in the real main window on the offscreen platform: selection and the commands
// it enables, header clicks, the Delete key, the Trash, dropping clips on the tree, the new
// manual entry, the hotkey filter and links.

#include "content/imagecache.h"
#include "data/datastores.h"
#include "fakedesktop.h"
#include "platform/fake/fakeurllauncher.h"
#include "rules/rules.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/clipcommands.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using namespace test::parts;

// Category keys as stored in each clip's detail record; the tests compare categoryOf results
// against them after clips move.
const QString kDefault = QStringLiteral("000001000000Scrapwell");
const QString kWork = QStringLiteral("000002000000Work");
// Clip keys. Key order (beta, Alpha, gamma) differs from both name order and size order, so each
// header sort visibly changes the freshly listed order of gamma, Alpha, beta.
const char* const kBeta = "20260101120000100";
const char* const kAlpha = "20260102120000100";
const char* const kGamma = "20260103120000100";

// Prepares a data directory with a Work category holding three clips, then lets each test start
// the main window on it. The writer counts every clipboard write, which the copy, cut and viewer
// tests check.
class ClipListWindowTest : public ::testing::Test, protected test::FakeDesktop {
protected:
    // The stores are opened only after the first window has been destroyed. They are closed again
    // before any test starts its own window on the same directory.
    void SetUp() override {
        desktop.clipboardWriter = &writer;
        // The first run makes the data directory, the default category and the welcome clip.
        start().reset();
        DataStores stores;
        ASSERT_TRUE(stores.open(profile.dataDir()).ok);
        // The Work category is added with the value kNoPurgeCode followed by kWork. The tree file
        // is removed afterwards so the next start picks the new category up.
        stores.Categories.AddItem(std::string(4, '\0'), (kNoPurgeCode + kWork).toStdString());
        // The sizes "100", "20" and "3" order as 3, 20, 100 by number but as "100", "20", "3" by
        // text, so the size sort shows which comparison it uses. Only gamma has an address, which
        // the link tests click.
        addClip(stores, kBeta, "beta", "100", "Text", "");
        addClip(stores, kAlpha, "Alpha", "20", "Bitmap", "");
        addClip(stores, kGamma, "gamma", "3", "Text", "https://example.org/g");
        // Only Alpha gets a hotkey. The Delete test checks that the hotkey is dropped, and the
        // hotkey filter lists only Alpha.
        stores.HotKeys.AddItem("hotkey", kAlpha);
        stores.closeAll();
        // The tree is built again from the records, with the new category.
        QFile::remove(profile.dataFile(kCategoryTreeFileName));
    }
    // Writes one clip into the Work category with a fixed date and window caption. Its body is
    // "text of " plus the name, which the tests look for in the editor and on the clipboard.
    static void addClip(DataStores& stores, const char* key, const char* name, const char* size,
                        const char* type, const char* url) {
        const DetailRecord r{kWork,
                             QString::fromLatin1(name),
                             QString::fromLatin1(size),
                             QStringLiteral("01/02/2026 10:00:00"),
                             QStringLiteral("Editor"),
                             QString::fromLatin1(type),
                             QString::fromLatin1(url)};
        test::addClip(stores, key, r, QByteArray("text of ") + name);
    }
    // Builds the window with this fixture's settings, scripted messages, fake desktop and URL
    // launcher, and returns it unshown. A failed startup is reported with every message the window
    // sent, joined by '|'.
    std::unique_ptr<TfrmMain> start() {
        auto w = std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop, nullptr, &launcher});
        EXPECT_FALSE(w->startupFailed()) << messages.messages().join('|').toStdString();
        return w;
    }
    // The window, shown, listing the Work category.
    std::unique_ptr<TfrmMain> startInWork() {
        auto w = start();
        w->show();
        selectCategory(*w, QStringLiteral("Work"));
        return w;
    }
    // Searches the whole category tree for an exact caption match and returns the first hit, or
    // nullptr when nothing matches.
    static QTreeWidgetItem* treeItem(TfrmMain& w, const QString& name) {
        const auto items = etCategories(w)->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    // Making the item current is what switches the clip list to that category. A missing item
    // fails the test here, but the fatal failure returns only from this helper.
    static void selectCategory(TfrmMain& w, const QString& name) {
        QTreeWidgetItem* item = treeItem(w, name);
        ASSERT_TRUE(item) << name.toStdString();
        etCategories(w)->setCurrentItem(item);
    }
    // Reads the clip keys in the list's current row order through the model, so the hidden key
    // column does not matter.
    static QStringList listedKeys(TfrmMain& w) {
        QStringList keys;
        for (int i = 0; i < clipList(w)->rowCount(); ++i)
            keys.append(clipList(w)->clipKey(i));
        return keys;
    }
    // Returns the text of column c in each row, top to bottom, as packedRow gives it.
    static QStringList column(TfrmMain& w, int c) {
        QStringList texts;
        for (int i = 0; i < clipList(w)->rowCount(); ++i)
            texts.append(clipList(w)->packedRow(i).text(c));
        return texts;
    }
    // visualRect is in viewport coordinates, so the click goes to the viewport at the cell's
    // centre. Passing Qt::ControlModifier adds the row to the selection instead of replacing it.
    static void clickRow(TfrmMain& w, int row, int col = 0,
                         Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QRect cell = lstDetails(w)->visualRect(clipList(w)->index(row, col));
        QTest::mouseClick(lstDetails(w)->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    // Clicks 5 pixels inside the left edge of the section and 5 pixels down, in the header's
    // viewport coordinates.
    static void clickHeader(TfrmMain& w, int section) {
        QHeaderView* header = lstDetails(w)->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, 5));
    }
    // Reads the clip's detail record through the running window's stores, so it sees what the
    // window has written; w_ must already be set. An unknown key gives an empty string.
    QString categoryOf(const char* key) {
        DataStores& s = w_->stores();
        if (!s.Details.LocateKey(key))
            return {};
        std::string content;
        s.Details.ReadItem(content);
        return parseDetailRecord(QByteArrayView(content.data(), qsizetype(content.size())))
            .category;
    }

    test::TestProfile profile;
    QSettingsBackend settings;
    // Supplies scripted answers to the window's questions and records each message it shows.
    ScriptedUserMessages messages;
    // Records each URL the window asks to open instead of opening it.
    FakeUrlLauncher launcher;
    std::unique_ptr<TfrmMain> w_;
};

TEST_F(ClipListWindowTest, SelectionShowsTheClipAndEnablesTheClipCommands) {
    w_ = startInWork();
    TfrmMain& w = *w_;
    // A fresh list runs gamma, Alpha, beta: reverse key order, not name order.
    EXPECT_EQ(listedKeys(w), (QStringList{kGamma, kAlpha, kBeta}));
    EXPECT_EQ(w.statusPanelText(2), QStringLiteral("Work - 3 items     "));
    EXPECT_TRUE(lstDetails(w)->isColumnHidden(kClipKeyColumn));

    lstDetails(w)->clearSelection();
    EXPECT_FALSE(action(w, "mnuDelete")->isEnabled());
    EXPECT_FALSE(action(w, "mnuCut")->isEnabled());

    // Row 2 is beta. Clicking it shows beta's text and sets the shown index to that row.
    clickRow(w, 2);
    EXPECT_EQ(w.shownClipKey(), QString::fromLatin1(kBeta));
    EXPECT_EQ(w.shownItemIndex(), 2);
    EXPECT_TRUE(EditView(w)->toPlainText().contains(QStringLiteral("text of beta")));
    EXPECT_TRUE(action(w, "mnuDelete")->isEnabled());
    EXPECT_TRUE(action(w, "popDelete")->isEnabled());
    EXPECT_TRUE(action(w, "mnuCut")->isEnabled());
    EXPECT_TRUE(action(w, "mnuFilterSelected")->isEnabled());
    EXPECT_TRUE(action(w, "mnuEmail")->isEnabled());

    lstDetails(w)->clearSelection();
    EXPECT_FALSE(action(w, "mnuDelete")->isEnabled());
    EXPECT_FALSE(action(w, "mnuFilterSelected")->isEnabled());
}

TEST_F(ClipListWindowTest, StepKeysShowTheClipAndEnterRunsTheDoubleClickAction) {
    // Written before the window is built, so the setting is in place when the window starts.
    settings.writeString(QStringLiteral("DblClick"), QStringLiteral("2"));
    w_ = startInWork();
    TfrmMain& w = *w_;
    clickRow(w, 0);
    // End, Up and Home each move the selection and show the clip with no click. End reaches row 2
    // (beta), Up reaches row 1 (Alpha) and Home reaches row 0 (gamma).
    QTest::keyClick(lstDetails(w), Qt::Key_End);
    EXPECT_EQ(w.selectedClipRow(), 2);
    EXPECT_EQ(w.shownClipKey(), QString::fromLatin1(kBeta));
    QTest::keyClick(lstDetails(w), Qt::Key_Up);
    EXPECT_EQ(w.shownClipKey(), QString::fromLatin1(kAlpha));

    QTest::keyClick(lstDetails(w), Qt::Key_Home);
    EXPECT_EQ(w.shownClipKey(), QString::fromLatin1(kGamma));

    // "DblClick" 2 copies the clip, by Enter and by double click.
    EXPECT_EQ(writer.writeCount(), 0);
    QTest::keyClick(lstDetails(w), Qt::Key_Return);
    ASSERT_EQ(writer.writeCount(), 1);
    EXPECT_TRUE(writer.last()->text().contains(QStringLiteral("text of gamma")));
    // The single click selects beta first, so the double click copies beta rather than gamma,
    // which Enter copied.
    const QRect cell = lstDetails(w)->visualRect(clipList(w)->index(2, 0));
    QTest::mouseClick(lstDetails(w)->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(lstDetails(w)->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(writer.writeCount(), 2);
    ASSERT_TRUE(writer.last());
    EXPECT_TRUE(writer.last()->text().contains(QStringLiteral("text of beta")));
}

TEST_F(ClipListWindowTest, CutCopiesTheClipAndMovesItToTheTrash) {
    w_ = startInWork();
    TfrmMain& w = *w_;
    clickRow(w, 2);
    lstDetails(w)->setFocus();
    // Cut writes the clip to the clipboard once and then moves beta to the Trash category, so its
    // row leaves the list.
    action(w, "mnuCut")->trigger();
    EXPECT_EQ(writer.writeCount(), 1);
    EXPECT_EQ(listedKeys(w), (QStringList{kGamma, kAlpha}));
    EXPECT_EQ(categoryOf(kBeta), kTrashCategoryKey);
}

TEST_F(ClipListWindowTest, HeaderClicksSortAndTurnTheOrderRound) {
    w_ = startInWork();
    TfrmMain& w = *w_;
    clickRow(w, 0);
    // The initial sort column is "Name": a first click on it sorts descending.
    clickHeader(w, kNameColumn);
    EXPECT_TRUE(w.sortDescending());
    // Descending by name gives gamma, beta, Alpha. The shown index is -1 after the reorder.
    EXPECT_EQ(column(w, kNameColumn), (QStringList{"gamma", "beta", "Alpha"}));
    EXPECT_EQ(w.shownItemIndex(), -1);
    // The selection stays with its clip.
    EXPECT_EQ(clipList(w)->clipKey(w.selectedClipRow()), QString::fromLatin1(kGamma));
    // Another column keeps the direction; sizes compare as numbers.
    clickHeader(w, kSizeColumn);
    // Descending by number gives 100, 20, 3, where a text sort would give 3, 20, 100. A second
    // click on the same section turns it to ascending.
    EXPECT_EQ(column(w, kSizeColumn), (QStringList{"100", "20", "3"}));
    clickHeader(w, kSizeColumn);
    EXPECT_EQ(column(w, kSizeColumn), (QStringList{"3", "20", "100"}));
    EXPECT_EQ(lstDetails(w)->horizontalHeader()->sortIndicatorSection(), kSizeColumn);
    EXPECT_EQ(lstDetails(w)->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(ClipListWindowTest, DeleteKeyMovesClipsToTheTrashAndSelectsTheNextRow) {
    w_ = startInWork();
    TfrmMain& w = *w_;
    // capture() is checked before use. LastCapturedText is filled so the test can see Delete clear
    // it.
    ASSERT_TRUE(w.capture());
    w.capture()->LastCapturedText = QStringLiteral("copied before");
    EXPECT_FALSE(action(w, "mnuEmptyTrash")->isEnabled());

    clickRow(w, 1); // Alpha, with a hotkey
    // Moving Alpha to the Trash removes its hotkey but keeps its clip data; only the category in
    // its detail record changes to the Trash key.
    QTest::keyClick(lstDetails(w), Qt::Key_Delete);
    EXPECT_EQ(listedKeys(w), (QStringList{kGamma, kBeta}));
    EXPECT_EQ(categoryOf(kAlpha), kTrashCategoryKey);
    EXPECT_FALSE(w.stores().HotKeys.LocateKey(kAlpha));
    EXPECT_TRUE(w.stores().ClipData.LocateKey(kAlpha));
    EXPECT_TRUE(w.capture()->LastCapturedText.isEmpty());
    EXPECT_TRUE(action(w, "mnuEmptyTrash")->isEnabled());
    EXPECT_EQ(w.statusPanelText(2), QStringLiteral("Work - 2 items     "));
    // The row that took its place is selected and shown.
    EXPECT_EQ(w.selectedClipRow(), 1);
    EXPECT_EQ(w.shownClipKey(), QString::fromLatin1(kBeta));
    EXPECT_EQ(w.shownItemIndex(), -1);

    // Deleting the last row selects row 0; deleting every row leaves nothing selected.
    QTest::keyClick(lstDetails(w), Qt::Key_Delete);
    EXPECT_EQ(listedKeys(w), QStringList{kGamma});
    EXPECT_EQ(w.selectedClipRow(), 0);
    // The menu command deletes the same way the Delete key does, here removing gamma, the last
    // row.
    action(w, "mnuDelete")->trigger();
    EXPECT_EQ(clipList(w)->rowCount(), 0);
    EXPECT_EQ(w.selectedClipRow(), -1);
    EXPECT_EQ(categoryOf(kGamma), kTrashCategoryKey);
}

TEST_F(ClipListWindowTest, InsideTheTrashDeletesForGoodAndEmptyTrashAsksFirst) {
    w_ = startInWork();
    TfrmMain& w = *w_;
    // Select All followed by the popup's delete moves all three Work clips to the Trash, which
    // then lists exactly those three.
    w.SelectAll1Click();
    w.popDetDelClick();
    selectCategory(w, QStringLiteral("Trash"));
    ASSERT_EQ(w.currentCategoryKey(), kTrashCategoryKey);
    EXPECT_EQ(clipList(w)->rowCount(), 3);
    EXPECT_TRUE(action(w, "mnuEmptyTrash")->isEnabled());

    clickRow(w, 0);
    const QString first = clipList(w)->clipKey(0);
    // Inside the Trash, delete removes both the detail record and the clip data rather than moving
    // the clip.
    action(w, "mnuDelete")->trigger();
    const std::string key = first.toStdString();
    EXPECT_FALSE(w.stores().Details.LocateKey(key));
    EXPECT_FALSE(w.stores().ClipData.LocateKey(key));
    EXPECT_EQ(clipList(w)->rowCount(), 2);

    // A "no" answer to the confirmation leaves both clips listed, and the question shown must be
    // kEmptyTrashQuestion.
    messages.answerYesNo(false);
    action(w, "mnuEmptyTrash")->trigger();
    EXPECT_EQ(clipList(w)->rowCount(), 2);
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.shown().last().text, kEmptyTrashQuestion);

    messages.answerYesNo(true);
    action(w, "mnuEmptyTrash")->trigger();
    EXPECT_EQ(clipList(w)->rowCount(), 0);
    EXPECT_FALSE(action(w, "mnuEmptyTrash")->isEnabled());
    // Only the clip made by the first run survives, since it was never in the Trash.
    EXPECT_EQ(w.stores().Details.ItemCount(), 1); // the welcome clip
}

TEST_F(ClipListWindowTest, ClipsDroppedOnAnotherCategoryMoveThere) {
    w_ = startInWork();
    TfrmMain& w = *w_;
    clickRow(w, 0);
    // Ctrl-click adds row 2 to row 0, so gamma and beta are selected.
    clickRow(w, 2, 0, Qt::ControlModifier);
    ASSERT_EQ(w.selectedClipRows(), (std::vector<int>{0, 2}));

    // Pressing and moving past the drag threshold starts a drag; without a drop target it
    // ends at once and leaves the list as it was.
    const QPoint from = lstDetails(w)->visualRect(clipList(w)->index(0, 0)).center();
    QTest::mousePress(lstDetails(w)->viewport(), Qt::LeftButton, {}, from);
    // The move is built by hand so it carries the left button as held, 40 pixels right and down
    // from the press.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(40, 40)),
                     lstDetails(w)->viewport()->mapToGlobal(QPointF(from + QPoint(40, 40))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lstDetails(w)->viewport(), &move);
    // Once the drag has ended, no drag is running, no clip is shown, the list is back to row
    // selection and all rows remain.
    EXPECT_FALSE(w.draggingClips());
    EXPECT_EQ(w.shownItemIndex(), -1);
    EXPECT_EQ(lstDetails(w)->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(clipList(w)->rowCount(), 3);

    // A drag over the tree from outside: entering, moving to an item, dropping there.
    QMimeData mime;
    // The keys go one per line: gamma and beta, the same two clips that are selected.
    mime.setData(kClipKeysMime, QByteArray(kGamma) + "\n" + kBeta);
    QWidget* tree = etCategories(w)->viewport();
    struct Outcome {
        bool over;
        bool dropped;
    };
    // Sends enter, move and drop at the centre of the item in the tree viewport and reports
    // whether the move and the drop were accepted. The enter must be accepted for every item.
    const auto dragTo = [&](QTreeWidgetItem* item) {
        const QPoint at = etCategories(w)->visualItemRect(item).center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent over(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree, &over);
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree, &drop);
        return Outcome{over.isAccepted(), drop.isAccepted()};
    };
    // The first top-level item is the root, and its child 0 is the default category.
    QTreeWidgetItem* root = etCategories(w)->topLevelItem(0);
    // Refused on the listed category and on the root.
    for (QTreeWidgetItem* item : {treeItem(w, QStringLiteral("Work")), root}) {
        const Outcome o = dragTo(item);
        EXPECT_FALSE(o.over) << item->text(0).toStdString();
        EXPECT_FALSE(o.dropped) << item->text(0).toStdString();
    }
    // Refused drops change nothing: all three rows stay listed.
    EXPECT_EQ(clipList(w)->rowCount(), 3);

    // The default category (named like the root, below it).
    ASSERT_EQ(root->child(0)->text(1), QStringLiteral("000001"));
    // Dropping on the default category moves gamma and beta. Alpha, which is not among the dropped
    // keys, stays in Work and listed, and the status count falls to 1.
    const Outcome o = dragTo(root->child(0));
    EXPECT_TRUE(o.over);
    EXPECT_TRUE(o.dropped);
    EXPECT_EQ(listedKeys(w), QStringList{kAlpha});
    EXPECT_EQ(categoryOf(kGamma), kDefault);
    EXPECT_EQ(categoryOf(kBeta), kDefault);
    EXPECT_EQ(categoryOf(kAlpha), kWork);
    EXPECT_EQ(w.statusPanelText(2), QStringLiteral("Work - 1 items     "));
    // Dropped clips keep their hotkeys, and the tree still shows the listed category.
    EXPECT_EQ(w.currentCategoryKey(), kWork);
}

// Variant fixture whose tests take a clip off the list while it is shown as a picture. Each one
// then checks that the viewer keeps nothing of it.
class RemovingTheShownPicture : public ClipListWindowTest {
protected:
    // Leaves only the picture in the list, shown in the image pane.
    void showOnlyThePicture() {
        {
            // Alpha's clip data is replaced with a 4 by 3 bitmap before the window starts. The
            // stores are closed at the end of this block, before startInWork opens the window.
            DataStores stores;
            ASSERT_TRUE(stores.open(profile.dataDir()).ok);
            QImage picture(4, 3, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            ImageCache cache;
            cache.setImage(picture);
            const QByteArray bmp = cache.toBmp();
            ASSERT_TRUE(stores.ClipData.LocateKey(kAlpha));
            stores.ClipData.ReplaceItem(std::string_view(bmp.constData(), std::size_t(bmp.size())));
            stores.closeAll();
        }
        w_ = startInWork();
        TfrmMain& w = *w_;
        // Each clip's row is looked up again, because deleting one shifts the rows below it.
        for (const char* other : {kGamma, kBeta}) {
            clickRow(w, int(listedKeys(w).indexOf(QString::fromLatin1(other))));
            w.popDetDelClick();
        }
        ASSERT_EQ(listedKeys(w), QStringList{kAlpha});
        // Alpha's type is Bitmap, so showing it must switch to the image pane with a loaded image.
        clickRow(w, 0);
        ASSERT_TRUE(ImageView(w)->isVisibleTo(&w));
        ASSERT_FALSE(w.shownImage().isNull());
    }
    // Checks the state once the only listed clip is gone: the editor is back in place and empty,
    // and no image is held.
    void expectNoClipShown() {
        TfrmMain& w = *w_;
        ASSERT_EQ(clipList(w)->rowCount(), 0);
        EXPECT_FALSE(ImageView(w)->isVisibleTo(&w));
        EXPECT_TRUE(EditView(w)->isVisibleTo(&w));
        EXPECT_TRUE(EditView(w)->toPlainText().isEmpty());
        EXPECT_TRUE(w.shownImage().isNull());
        // The viewer's copy finds nothing of the removed clip.
        const int writes = writer.writeCount();
        // Triggering the viewer's copy must not write to the clipboard.
        action(w, "vpCopy")->trigger();
        EXPECT_EQ(writer.writeCount(), writes);
    }
};

TEST_F(RemovingTheShownPicture, ByDeletingItLeavesAnEmptyEditor) {
    ASSERT_NO_FATAL_FAILURE(showOnlyThePicture());
    // Deletes the clip that is both selected and shown, moving it to the Trash.
    w_->popDetDelClick();
    expectNoClipShown();
}

TEST_F(RemovingTheShownPicture, ByDroppingItOnAnotherCategoryLeavesAnEmptyEditor) {
    ASSERT_NO_FATAL_FAILURE(showOnlyThePicture());
    TfrmMain& w = *w_;
    // Takes the default category as the drop target; dropping the single Alpha key there moves the
    // clip out of Work.
    QTreeWidgetItem* home = etCategories(w)->topLevelItem(0)->child(0);
    const QPoint at = etCategories(w)->visualItemRect(home).center();
    QMimeData mime;
    mime.setData(kClipKeysMime, kAlpha);
    QWidget* tree = etCategories(w)->viewport();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree, &enter);
    QDragMoveEvent over(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree, &over);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree, &drop);
    ASSERT_TRUE(drop.isAccepted());
    expectNoClipShown();
}

TEST_F(ClipListWindowTest, NewManualEntryIsAClipOnTopOfTheList) {
    w_ = startInWork();
    TfrmMain& w = *w_;
    // A null answer stands for a cancelled name prompt, so no clip is made.
    messages.answerText(std::nullopt);
    action(w, "mnuNew")->trigger();
    EXPECT_EQ(clipList(w)->rowCount(), 3);

    messages.answerText(QStringLiteral("Shopping list"));
    action(w, "mnuNew")->trigger();
    ASSERT_EQ(clipList(w)->rowCount(), 4);
    // The new clip is row 0 with size "0", window "Scrapwell" and type Text. It lands in the
    // listed category and is selected and shown, with its placeholder text fully selected.
    const ClipListRow row = clipList(w)->row(0);
    EXPECT_EQ(row.caption, QStringLiteral("Shopping list"));
    EXPECT_EQ(row.size, QStringLiteral("0"));
    EXPECT_EQ(row.window, QStringLiteral("Scrapwell"));
    EXPECT_EQ(row.type, QStringLiteral("Text"));
    EXPECT_EQ(w.selectedClipRow(), 0);
    EXPECT_EQ(w.shownClipKey(), row.clipKey);
    EXPECT_EQ(EditView(w)->toPlainText(), kNewEntryText);
    EXPECT_EQ(EditView(w)->textCursor().selectedText(), kNewEntryText);
    EXPECT_EQ(categoryOf(row.clipKey.toLatin1().constData()), kWork);
    // The name prompt is the last message shown, with "Scrapwell" as its caption.
    const QList<ScriptedUserMessages::Shown>& shown = messages.shown();
    ASSERT_GE(shown.size(), 1);
    EXPECT_EQ(shown.last().text, kNewEntryPrompt);
    EXPECT_EQ(shown.last().caption, QStringLiteral("Scrapwell"));
}

TEST_F(ClipListWindowTest, FilterSelectedClipsTakesTheMovedRowsOffTheList) {
    w_ = startInWork();
    TfrmMain& w = *w_;
    // Clips whose name contains "a" go to the default category.
    RuleRecord rule;
    rule.field1 = kFieldName;
    rule.op1 = kOpContains;
    rule.value1 = QStringLiteral("a");
    rule.targetCategory = kDefault;
    const QByteArray bytes = serializeRuleRecord(rule);
    w.stores().Rules.AddItem(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                             "names with a");
    // The rule's name is also written to the rule order file in the window's data directory.
    ASSERT_TRUE(writeRuleOrder(w.dataDir(), {QStringLiteral("names with a")}));
    // Rows 0 and 2 are gamma and beta. Alpha also contains an "a" but is not selected, so it must
    // stay.
    clickRow(w, 0);
    clickRow(w, 2, 0, Qt::ControlModifier);
    action(w, "mnuFilterSelected")->trigger();
    // Moves into the default category are left out, as for captured clips.
    EXPECT_EQ(clipList(w)->rowCount(), 3);

    // LocateKey positions the Rules store on the rule, so ReplaceItem overwrites it with a Trash
    // target.
    w.stores().Rules.LocateKey("names with a");
    rule.targetCategory = kTrashCategoryKey;
    const QByteArray toTrash = serializeRuleRecord(rule);
    w.stores().Rules.ReplaceItem(
        std::string_view(toTrash.constData(), std::size_t(toTrash.size())));
    action(w, "mnuFilterSelected")->trigger();
    // gamma and beta were selected; both names hold an "a".
    EXPECT_EQ(listedKeys(w), QStringList{kAlpha});
    EXPECT_EQ(categoryOf(kGamma), kTrashCategoryKey);
    EXPECT_EQ(categoryOf(kBeta), kTrashCategoryKey);
    EXPECT_EQ(w.statusPanelText(2), QStringLiteral("Work - 1 items     "));
}

TEST_F(ClipListWindowTest, HotKeyItemsOnlyRefillsTheList) {
    w_ = startInWork();
    TfrmMain& w = *w_;
    // With the item checked, the list shows only clips that have a hotkey, here Alpha alone, and
    // the status count follows. Unchecking it brings back all three.
    action(w, "mnuHKs")->trigger();
    EXPECT_TRUE(action(w, "mnuHKs")->isChecked());
    EXPECT_EQ(listedKeys(w), QStringList{kAlpha});
    EXPECT_EQ(w.statusPanelText(2), QStringLiteral("Work - 1 items     "));
    action(w, "mnuHKs")->trigger();
    EXPECT_EQ(clipList(w)->rowCount(), 3);
}

TEST_F(ClipListWindowTest, AddressesInCellsOpenWhenClicked) {
    w_ = startInWork();
    TfrmMain& w = *w_;
    // A click outside the address column opens nothing, while a click in it opens gamma's address
    // through the launcher.
    clickRow(w, 0, kNameColumn);
    EXPECT_TRUE(launcher.opened().isEmpty());
    clickRow(w, 0, kUrlColumn);
    ASSERT_EQ(launcher.opened().size(), 1);
    EXPECT_EQ(launcher.opened()[0], QUrl(QStringLiteral("https://example.org/g")));

    // "Launch URL on Select": selecting the clip opens its address.
    action(w, "mnuLaunchOnSelect")->setChecked(true);
    // Row 1 (Alpha) has no address, so only selecting row 0 (gamma) again opens a URL, making two
    // in all.
    clickRow(w, 1);
    clickRow(w, 0);
    EXPECT_EQ(launcher.opened().size(), 2);
}

TEST_F(ClipListWindowTest, DisableURLsLeavesCellsUnclickable) {
    // Written before the window starts. With it set, a click in the address column opens nothing.
    settings.writeString(QStringLiteral("DisableURLs"), QStringLiteral("1"));
    w_ = startInWork();
    clickRow(*w_, 0, kUrlColumn);
    EXPECT_TRUE(launcher.opened().isEmpty());
}

} // namespace
} // namespace scrapwell

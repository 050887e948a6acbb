// Searching clips, find and replace within the clip and case conversion, against the main
// window's real stores and widgets.

#include "content/showntext.h"
#include "model/detailrecord.h"
#include "model/note.h"
#include "platform/fake/fakeurllauncher.h"
#include "scriptedmessages.h"
#include "search/clipsearch.h"
#include "search/quickfilter.h"
#include "search/textcase.h"
#include "search/textmatch.h"
#include "search/widgets/filterbox.h"
#include "search/widgets/findclips.h"
#include "search/widgets/findreplacedialog.h"
#include "search/widgets/searchcommands.h"
#include "settings/settingsbackend.h"
#include "shownwindow.h"
#include "store/qdb.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

namespace scrapwell {
namespace {

using namespace test::parts;

// Clips are stored in this category by default. The find test asserts it is the selected category
// once the window is shown, so clips stored in kOther lie outside the current category.
const QString kCategory = QStringLiteral("000001000000Scrapwell");
const QString kOther = QStringLiteral("000002000000Other");

// ---- The window ----

class SearchTest : public test::ShownMainWindowTest {
protected:
    // The base class shows the main window at (40, 30). The ASSERT here ends the test when no
    // ClipSearchCommands child exists, so every test body may use commands without checking for
    // null.
    void SetUp() override {
        ShownMainWindowTest::showWindow({40, 30});
        commands = w->findChild<ClipSearchCommands*>();
        ASSERT_NE(commands, nullptr);
    }

    // Maps the helper's arguments onto storeClip's record order: the note goes before the empty
    // field, then category, window and url. Category defaults to kCategory, and the other optional
    // fields default to empty strings.
    void store(const char* key, const char* type, const QByteArray& data,
               const QString& category = kCategory, const QString& window = QString(),
               const QString& url = QString(), const QString& note = QString()) {
        storeClip({key, type, data, note, {}, category, window, url});
    }
    QStringList listedKeys() {
        // Reads the keys of the rows the list currently shows, top to bottom. Rows hidden by the
        // quick filter are therefore not included.
        QStringList out;
        for (int i = 0; i < clipList(*w)->rowCount(); ++i)
            out << clipList(*w)->clipKey(i);
        return out;
    }
    void select(const char* key) {
        // An ASSERT inside a void helper returns only from the helper, so on a missing key the
        // test is marked failed but the caller carries on. The row is selected with ClearAndSelect
        // | Rows, and resetShownItem runs before lstDetailsClick is called.
        const int row = clipList(*w)->findClip(QString::fromLatin1(key));
        ASSERT_GE(row, 0) << key;
        lstDetails(*w)->selectionModel()->select(clipList(*w)->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
        w->resetShownItem();
        w->lstDetailsClick();
    }
    TfrmFind* openSearch() {
        // EXPECT rather than ASSERT: a disabled action is reported, but the trigger is still
        // tried. The return value is whatever dialog the commands object holds afterwards, null if
        // none opened.
        EXPECT_TRUE(action(*w, "mnuSearch")->isEnabled());
        action(*w, "mnuSearch")->trigger();
        return commands->findDialog();
    }
    // The stored text of a clip as the editor shows it.
    QString storedText(const char* key) {
        // Reads the clip's bytes straight from ClipData and converts them with clipShownText, so
        // the result is what the store holds, not what the editor shows. A missing key yields a
        // marker string, so comparisons fail with a readable value.
        DataStores& s = w->stores();
        std::string data;
        if (!s.ClipData.LocateKey(key))
            return QStringLiteral("<no content>");
        s.ClipData.ReadItem(data);
        return clipShownText(QByteArray::fromStdString(data));
    }
    // A copied text arrives as the capture stores it (with the page's HTML in its comments
    // when html is given): its row goes on top and is shown.
    void captureText(const QString& text, const QString& html = {}) {
        // The edit cache is given the text before AddClip, as a capture would have it. The second
        // argument is the text's length as a decimal string; for example, "copied meanwhile" has
        // 16 characters and gives "16".
        w->clipCreator().editCache().setText(text);
        w->clipCreator().AddClip(text, QString::number(text.size()), false, html, kCategory, {},
                                 QStringLiteral("Text"), QStringLiteral("Editor"));
    }
    int shownMessages(const QString& text) {
        // Counts exact matches among every message shown since the last messages.clear(). Calls
        // within one test therefore see messages from earlier steps too.
        int n = 0;
        for (const auto& m : messages.shown())
            n += m.text == text ? 1 : 0;
        return n;
    }

    // Set in SetUp and owned by the window.
    ClipSearchCommands* commands = nullptr;
};

TEST_F(SearchTest, FindDialogListsResultsAndKeepsOpenWithoutAny) {
    // Clip 1 is in the current category and has the note "gamma". Clip 2 is in kOther.
    store("20260101100000001", "Text", "alpha beta", kCategory, {}, {}, QStringLiteral("gamma"));
    store("20260101100000002", "Text", "beta only", kOther);
    ASSERT_EQ(w->selectedCategoryKey(), kCategory);

    // While the find dialog is open it sits 15, 90 from the frame's top-left corner and the window
    // is in a bulk operation.
    TfrmFind* find = openSearch();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(find->pos(), w->frameGeometry().topLeft() + QPoint(15, 90));
    EXPECT_TRUE(w->bulkOperation());

    // A search with no hits shows one message, keeps the dialog open, empties the list and writes
    // the zero-results text to status panel 2.
    find->txtSearch->setText(QStringLiteral("nowhere"));
    find->btnFind->click();
    EXPECT_EQ(shownMessages(kNoSearchResultsMessage), 1);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(clipList(*w)->rowCount(), 0);
    EXPECT_EQ(w->statusPanelText(2), searchResultsText(0));

    // "BETA" finds lowercase "beta", so the search ignores case. Radio button 1 widens the scope
    // so that the kOther clip is found too. Rows come newest key first.
    find->txtSearch->setText(QStringLiteral("BETA"));
    find->rgCategories->button(1)->click();
    find->btnFind->click();
    EXPECT_EQ(listedKeys(), (QStringList{"20260101100000002", "20260101100000001"}));
    EXPECT_EQ(w->statusPanelText(2), QStringLiteral("Search Results - 2 items        "));
    // Processing events lets the dialog's deferred deletion happen. Only after that do
    // findDialog() and bulkOperation() read as closed.
    QApplication::processEvents();
    EXPECT_EQ(commands->findDialog(), nullptr);
    EXPECT_FALSE(w->bulkOperation());
    // The rows are ordinary rows: selecting one shows the clip.
    select("20260101100000002");
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("beta only"));

    // Comments, current category: ends on the "Comments" tab.
    find = openSearch();
    // A new dialog searches the current category again. Only clip 1 has "gamma", in its note, and
    // a Comments search switches the viewer to tab 1.
    find->txtSearch->setText(QStringLiteral("gamma"));
    find->rgSearch->button(int(SearchField::Comments))->click();
    find->btnFind->click();
    EXPECT_EQ(listedKeys(), QStringList{"20260101100000001"});
    EXPECT_EQ(tc1(*w)->currentIndex(), 1);
    EXPECT_TRUE(memoComments(*w)->isVisible());
}

TEST_F(SearchTest, CancelDuringASearchStopsIt) {
    // arg(i) appends one digit, which gives keys ...001 to ...005.
    for (int i = 1; i <= 5; ++i)
        store(qPrintable(QStringLiteral("2026010110000000%1").arg(i)), "Text", "hit");
    TfrmFind* find = openSearch();
    ASSERT_NE(find, nullptr);
    // setSearching(true) stands for a search in progress. In that state Cancel only sets the stop
    // request and leaves the dialog visible.
    find->setSearching(true);
    find->btnCancel->click(); // while searching: a stop request, not a close
    EXPECT_TRUE(find->stopRequested());
    EXPECT_TRUE(find->isVisible());
    find->setSearching(false);
    // Once the search is no longer running, the same button closes the dialog, and processEvents
    // completes its deletion.
    find->btnCancel->click();
    QApplication::processEvents();
    EXPECT_EQ(commands->findDialog(), nullptr);
    EXPECT_FALSE(w->bulkOperation());
}

TEST_F(SearchTest, CaseCommandsConvertTheSelectionOrTheWholeText) {
    store("20260101100000001", "Text", "hello wORLD o'neil");
    w->FillClipList();
    select("20260101100000001");
    EXPECT_TRUE(menu(*w, "mnuChangeCase")->menuAction()->isEnabled());
    EXPECT_TRUE(action(*w, "mnuToggleCase")->isEnabled());
    QTextCursor c = EditView(*w)->textCursor();
    // Positions 6 to 11 select "wORLD". Toggling inverts each letter's case, which gives "World".
    c.setPosition(6);
    c.setPosition(11, QTextCursor::KeepAnchor);
    EditView(*w)->setTextCursor(c);
    action(*w, "mnuToggleCase")->trigger();
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("hello World o'neil"));
    c.clearSelection();
    EditView(*w)->setTextCursor(c);
    // With no selection, mixed case applies to the whole text. It capitalises each word, including
    // the letter after an apostrophe: o'neil becomes O'Neil.
    action(*w, "vpMixedCase")->trigger();
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("Hello World O'Neil"));
    // Starting from the Comments tab, Upper Case switches back to the Clip tab (index 0) and
    // converts the clip's text.
    tc1(*w)->setCurrentIndex(1);
    w->tc1Change();
    action(*w, "mnuUpperCase")->trigger();
    EXPECT_EQ(tc1(*w)->currentIndex(), 0);
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("HELLO WORLD O'NEIL"));
}

TEST_F(SearchTest, FindAndReplaceWithinTheClip) {
    store("20260101100000001", "Text", "cat dog cat bird cat");
    w->FillClipList();
    select("20260101100000001");
    ASSERT_TRUE(action(*w, "mnuFindWithin")->isEnabled());
    ASSERT_TRUE(action(*w, "mnuReplaceWithin")->isEnabled());

    action(*w, "mnuFindWithin")->trigger();
    TfrmFindText* find = commands->findTextDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->pos(), w->frameGeometry().topLeft() + QPoint(15, 90));
    QTextCursor c = EditView(*w)->textCursor();
    // The caret starts at the end, so the first Find Next runs past the last match. It shows the
    // end-of-document message and puts the caret at 0.
    c.movePosition(QTextCursor::End);
    EditView(*w)->setTextCursor(c);
    find->findText->setText(QStringLiteral("cat"));
    find->btnFindNext->click();
    EXPECT_EQ(shownMessages(kEndOfDocumentMessage), 1);
    EXPECT_EQ(EditView(*w)->textCursor().position(), 0);
    find->btnFindNext->click();
    EXPECT_EQ(EditView(*w)->textCursor().selectionStart(), 0);
    // The third press finds the second "cat" at 8, after "cat dog " (8 characters).
    find->btnFindNext->click();
    EXPECT_EQ(EditView(*w)->textCursor().selectionStart(), 8);
    find->close();

    // Replace all with a replacement that holds the find text: ends, with one message.
    EditView(*w)->setTextCursor(c = QTextCursor(EditView(*w)->document()));
    // The replacement contains the find text. Replace-all still does exactly three replacements,
    // then shows one end message.
    action(*w, "mnuReplaceWithin")->trigger();
    TfrmFindText* replace = commands->replaceTextDialog();
    ASSERT_NE(replace, nullptr);
    replace->findText->setText(QStringLiteral("cat"));
    replace->replaceText->setText(QStringLiteral("cats"));
    messages.clear();
    replace->btnReplaceAll->click();
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("cats dog cats bird cats"));
    EXPECT_EQ(shownMessages(kEndOfDocumentMessage), 1);

    // Closing the dialog while replace-all runs stops it after the current replacement.
    c = EditView(*w)->textCursor();
    // The zero-delay timer fires when replace-all lets events run. By then the selected first "x"
    // has been replaced, so only one "y" appears, and closing the dialog stops the rest.
    c.select(QTextCursor::Document);
    c.insertText(QStringLiteral("x x x x"));
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    EditView(*w)->setTextCursor(c);
    replace->findText->setText(QStringLiteral("x"));
    replace->replaceText->setText(QStringLiteral("y"));
    QTimer::singleShot(0, replace, [replace] { replace->close(); });
    replace->btnReplaceAll->click();
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("y x x x"));
    EXPECT_FALSE(commands->ReplaceRunning);

    // A capture showing its clip while replace-all runs ends it there: the clip replaced in
    // keeps what was replaced, the captured clip is left as it came.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The closed dialog was deleted when deferred deletes were flushed just before this, so a
    // fresh one is needed.
    ASSERT_EQ(commands->replaceTextDialog(), nullptr);
    store("20260101100000002", "Text", "x x x x");
    w->FillClipList();
    select("20260101100000002");
    action(*w, "mnuReplaceWithin")->trigger();
    replace = commands->replaceTextDialog();
    ASSERT_NE(replace, nullptr);
    replace->findText->setText(QStringLiteral("x"));
    replace->replaceText->setText(QStringLiteral("y"));
    c = EditView(*w)->textCursor();
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    EditView(*w)->setTextCursor(c);
    // The capture is queued to run inside replace-all. It replaces the shown text, and its own "x"
    // is left untouched.
    QTimer::singleShot(0, w.get(), [this] { captureText(QStringLiteral("x marks the spot")); });
    replace->btnReplaceAll->click();
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("x marks the spot"));
    // Clip 2 keeps the one replacement made before the capture arrived.
    EXPECT_EQ(storedText("20260101100000002"), QStringLiteral("y x x x"));
}

// Text is stored as rich text: showing such a clip puts the caret at the top, so the first
// find and the first replace-all start there.
TEST_F(SearchTest, FindAndReplaceStartAtTheTopOfAShownRichTextClip) {
    // In this RTF, \par becomes a newline and the bold "cat" is still a match. Two identical clips
    // let find and replace each start on a freshly shown clip.
    const QByteArray rtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 cat dog {\\b cat} "
                         "bird\\par cat}");
    store("20260101100000001", "Text", rtf);
    store("20260101100000002", "Text", rtf);
    w->FillClipList();
    select("20260101100000001");
    ASSERT_EQ(EditView(*w)->toPlainText(), QStringLiteral("cat dog cat bird\ncat"));
    EXPECT_EQ(EditView(*w)->textCursor().position(), 0);

    action(*w, "mnuFindWithin")->trigger();
    TfrmFindText* find = commands->findTextDialog();
    ASSERT_NE(find, nullptr);
    find->findText->setText(QStringLiteral("cat"));
    find->btnFindNext->click();
    // No end message this time: from caret 0 the first press selects the first "cat" directly,
    // unlike the previous test.
    EXPECT_EQ(shownMessages(kEndOfDocumentMessage), 0);
    EXPECT_EQ(EditView(*w)->textCursor().selectionStart(), 0);
    EXPECT_EQ(EditView(*w)->textCursor().selectedText(), QStringLiteral("cat"));
    find->close();

    select("20260101100000002");
    action(*w, "mnuReplaceWithin")->trigger();
    TfrmFindText* replace = commands->replaceTextDialog();
    ASSERT_NE(replace, nullptr);
    replace->findText->setText(QStringLiteral("cat"));
    replace->replaceText->setText(QStringLiteral("cow"));
    // Replace-all from the top reaches all three matches, across the bold run and the paragraph
    // break. It ends with one message.
    replace->btnReplaceAll->click();
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("cow dog cow bird\ncow"));
    EXPECT_EQ(shownMessages(kEndOfDocumentMessage), 1);
}

// A command that changes the shown text edits the clip, wherever the focus is: the edit
// reaches the store when a capture shows its new clip or the clip is shown again.
TEST_F(SearchTest, EditsMadeByCommandsAreKeptWhenTheShownTextIsReplaced) {
    const auto replaceWith = [this](bool all) {
        // An ASSERT inside the lambda returns only from the lambda. Focus is moved into the dialog
        // so that the edit happens while the editor lacks focus.
        action(*w, "mnuReplaceWithin")->trigger();
        TfrmFindText* replace = commands->replaceTextDialog();
        ASSERT_NE(replace, nullptr);
        // The focus is in the dialog while it replaces.
        QApplication::setActiveWindow(replace);
        replace->findText->setFocus();
        QApplication::processEvents();
        ASSERT_FALSE(EditView(*w)->hasFocus());
        replace->findText->setText(QStringLiteral("cat"));
        replace->replaceText->setText(QStringLiteral("cow"));
        (all ? replace->btnReplaceAll : replace->btnReplace)->click();
    };
    const struct {
        // Three commands crossed with two events give six cases, each on a clip of its own.
        const char* command;
        std::function<void()> edit;
        QString edited;
    } commandsCases[] = {
        {"Replace All", [&] { replaceWith(true); }, QStringLiteral("cow dog cow")},
        // The first press finds the first match, the second replaces it.
        {"Replace",
         [&] {
             replaceWith(false);
             replaceWith(false);
         },
         QStringLiteral("cow dog cat")},
        {"Upper Case", [this] { action(*w, "mnuUpperCase")->trigger(); },
         QStringLiteral("CAT DOG CAT")},
    };
    const struct {
        const char* event;
        bool capture; // else the "Clip" tab is clicked, which shows the clip again
    } events[] = {{"capture", true}, {"Clip tab", false}};
    // n is shared across all cases, so the keys run ...001 to ...006 and each case stores a new
    // clip.
    int n = 0;
    for (const auto& c : commandsCases)
        for (const auto& e : events) {
            SCOPED_TRACE(std::string(c.command) + " / " + e.event);
            const QByteArray key = "2026010110000000" + QByteArray::number(++n);
            store(key.constData(), "Text", "{\\rtf1\\ansi cat dog cat}");
            w->FillClipList();
            select(key.constData());
            // The list holds the focus before the edit, so the command cannot depend on the editor
            // having it.
            lstDetails(*w)->setFocus();
            c.edit();
            ASSERT_EQ(EditView(*w)->toPlainText(), c.edited);
            // The replace dialog, where it was used, keeps the focus.
            if (commands->replaceTextDialog())
                EXPECT_FALSE(EditView(*w)->hasFocus());
            if (e.capture) {
                captureText(QStringLiteral("copied meanwhile"));
                EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("copied meanwhile"));
            } else {
                // Switching to Comments and back with tc1Change(true) shows the clip again from
                // the store. The stored text then has to match the edit.
                tc1(*w)->setCurrentIndex(int(ViewerTab::Comments));
                w->tc1Change(true);
                tc1(*w)->setCurrentIndex(int(ViewerTab::Clip));
                w->tc1Change(true);
                EXPECT_EQ(EditView(*w)->toPlainText(), c.edited);
            }
            // In both branches the store must already hold the edited text.
            EXPECT_EQ(storedText(key.constData()), c.edited);
            // Flushing deferred deletes removes the closed dialog, so the next case's trigger
            // opens a fresh one. The main window is then made active again.
            if (auto* replace = commands->replaceTextDialog()) {
                replace->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            QApplication::setActiveWindow(w.get());
        }
}

// Events run between the records a search visits; a capture then adds the newest clip and
// makes it current in every store, or clips go away. The search visits each clip it began with
// once, those still there.
TEST_F(SearchTest, WhatEventsDoWhileTheSearchLetsThemRunDoesNotMisleadIt) {
    const auto key = [](int i) { return QStringLiteral("2026010110000000%1").arg(i); };
    // Removes the key from each of the three stores that holds it. Stores without the key are left
    // alone.
    const auto removeClip = [this](const QString& k) {
        DataStores& s = w->stores();
        for (qdb::TQDB* store : {&s.Details, &s.ClipData, &s.NoteData})
            if (store->LocateKey(k.toStdString()))
                store->RemoveItem();
    };
    const struct {
        const char* event;
        bool capture; // else the clip visited last and one still ahead are deleted
    } events[] = {{"capture", true}, {"deletion", false}};
    const struct {
        SearchField field;
        const char* text;
    } cases[] = {{SearchField::Text, "match"},
                 {SearchField::Name, "clip "},
                 {SearchField::Comments, "remark"}};
    for (const auto& e : events)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(e.event) + " / " + c.text);
            // Each round restores any of clips 1 to 6 that a deletion removed, so every case
            // starts from the same six clips in kOther.
            for (int i = 1; i <= 6; ++i)
                if (!w->stores().Details.LocateKey(key(i).toStdString()))
                    store(qPrintable(key(i)), "Text", "match", kOther, {}, {},
                          QStringLiteral("remark"));
            bool done = false;
            DataStores& s = w->stores();
            QStringList foundKeys;
            // The search is scoped to kOther, while captureText stores into kCategory, so the
            // captured clip is never among the expected keys. The progress callback always returns
            // true, so the search is never asked to stop.
            const ClipSearchResult r = searchClips(
                s.Details, s.ClipData, s.NoteData,
                {QString::fromLatin1(c.text), c.field, false, kOther},
                [&](std::string_view clipKey, std::string_view) {
                    foundKeys << QString::fromUtf8(clipKey.data(), qsizetype(clipKey.size()));
                },
                [&](int, std::size_t found) {
                    // Once the two newest clips are found.
                    if (found == 2 && !done) {
                        done = true;
                        if (e.capture) {
                            captureText(QStringLiteral("copied meanwhile"),
                                        QStringLiteral("<p>copied meanwhile</p>"));
                        } else {
                            removeClip(key(5));
                            removeClip(key(3));
                        }
                    }
                    return true;
                });
            const QStringList expected =
                e.capture ? QStringList{key(6), key(5), key(4), key(3), key(2), key(1)}
                          : QStringList{key(6), key(5), key(4), key(2), key(1)};
            EXPECT_EQ(foundKeys, expected) << foundKeys.join(u' ').toStdString();
            // No progress callback returned false, so the search runs to the end.
            EXPECT_FALSE(r.stopped);
        }
}

TEST_F(SearchTest, ReplaceDialogStartsWithTheSelectedText) {
    store("20260101100000001", "Text", "some words here");
    w->FillClipList();
    select("20260101100000001");
    QTextCursor c = EditView(*w)->textCursor();
    // Positions 5 to 10 select "words", which the replace dialog takes as its find text.
    c.setPosition(5);
    c.setPosition(10, QTextCursor::KeepAnchor);
    EditView(*w)->setTextCursor(c);
    action(*w, "mnuReplaceWithin")->trigger();
    ASSERT_NE(commands->replaceTextDialog(), nullptr);
    EXPECT_EQ(commands->replaceTextDialog()->findText->text(), QStringLiteral("words"));
}

// ---- The quick filter ----

PackedClipRow filterRow(const char16_t* name, const char16_t* window, const char16_t* url,
                        const char* key) {
    // Every row has type "Text". The key is the only other field apart from the three text fields
    // the filter can match.
    ClipListRow r;
    r.caption = QString::fromUtf16(name);
    r.window = QString::fromUtf16(window);
    r.url = QString::fromUtf16(url);
    r.type = QStringLiteral("Text");
    r.clipKey = QString::fromLatin1(key);
    return PackedClipRow(r);
}

TEST(QuickFilter, ModelKeepsTheHiddenRowsThroughChanges) {
    ClipListModel model;
    std::vector<PackedClipRow> rows;
    // Keys run 3, 2, 1 from the top, newest first.
    rows.push_back(filterRow(u"apple", u"", u"", "3"));
    rows.push_back(filterRow(u"banana", u"", u"", "2"));
    rows.push_back(filterRow(u"apricot", u"", u"", "1"));
    model.setPackedRows(std::move(rows));
    const auto keys = [&model] {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out << model.clipKey(i);
        return out;
    };
    // "AP" matches apple and apricot regardless of case, and hides banana.
    model.setFilter(QuickFilter(QStringLiteral("AP")));
    EXPECT_EQ(keys(), (QStringList{"3", "1"}));
    // Index 0 is the first visible row, apple, and it is removed from the full row set too.
    model.removeRowsAt({0}); // apple goes for good
    ClipListRow fresh;
    fresh.caption = QStringLiteral("cherry");
    fresh.clipKey = QStringLiteral("4");
    // cherry has no "ap" yet is shown on top. When the filter later changes to "a", cherry drops
    // out, and apple stays gone once the filter is cleared.
    model.insertTopRow(fresh); // a capture shows on top, filtered or not
    EXPECT_EQ(keys(), (QStringList{"4", "1"}));
    model.setFilter(QuickFilter(QStringLiteral("a")));
    EXPECT_EQ(keys(), (QStringList{"2", "1"}));
    model.setFilter(QuickFilter());
    EXPECT_EQ(keys(), (QStringList{"4", "2", "1"}));

    // "x" hides every row. Replacing the rows clears the filter and emits filterCleared exactly
    // once.
    QSignalSpy cleared(&model, &ClipListModel::filterCleared);
    model.setFilter(QuickFilter(QStringLiteral("x")));
    EXPECT_EQ(model.rowCount(), 0);
    model.setPackedRows({});
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(model.filter().isEmpty());
}

TEST_F(SearchTest, FilterBoxNarrowsTheListAndEscapeOrANewListClearsIt) {
    // Window names Mail, Terminal and Mailer let the box match on the window field.
    store("20260101100000001", "Text", "a", kCategory, QStringLiteral("Mail"));
    store("20260101100000002", "Text", "b", kCategory, QStringLiteral("Terminal"));
    store("20260101100000003", "Text", "c", kCategory, QStringLiteral("Mailer"));
    w->FillClipList();
    const int all = clipList(*w)->rowCount(); // the welcome clip besides these
    auto* box = w->findChild<ClipFilterBox*>();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    // "mAIL" matches Mail and Mailer regardless of case. They are listed newest first.
    QTest::keyClicks(box, QStringLiteral("mAIL"));
    EXPECT_EQ(listedKeys(), (QStringList{"20260101100000003", "20260101100000001"}));
    select("20260101100000001");
    EXPECT_EQ(w->shownClipKey(), QStringLiteral("20260101100000001"));
    // Escape empties the box, which brings back every row, including the welcome clip counted in
    // all.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(clipList(*w)->rowCount(), all);

    QTest::keyClicks(box, QStringLiteral("term"));
    EXPECT_EQ(clipList(*w)->rowCount(), 1);
    // Refilling the list clears the typed filter as well as its text.
    w->FillClipList(); // as selecting a category does
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(clipList(*w)->rowCount(), all);
}

} // namespace
} // namespace scrapwell

// The clip viewer and editor against real stores and real widgets: every clip type in its
// pane, edits and comments saved on leaving, reformat and its undo copy, image scaling, paste,
// addresses in the text, the edit bar and the spell check with a real dictionary.

#include "content/imagecache.h"
#include "content/reformat.h"
#include "content/rtfreader.h"
#include "internet/widgets/webpane.h"
#include "model/detailrecord.h"
#include "model/note.h"
#include "platform/fake/fakeurllauncher.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "shownwindow.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"
#include "ui/editbar.h"
#include "ui/lazytextlayout.h"
#include "ui/main.h"
#include "ui/spellcheck.h"
#include "ui/spellcheckdialog.h"
#include "ui/viewerlogic.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextList>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace scrapwell {
namespace {

using namespace test::parts;

using test::bmpOf;

const QString kCategory = QStringLiteral("000001000000Scrapwell");

using StoredClip = test::TestClip;

// A solid dark cyan picture of the given size; the tests check only its dimensions, so any fill
// colour would serve.
QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// Scans the installed dictionaries in the default folders for one named en_US; the spell tests
// that need a real dictionary skip themselves when this is false instead of failing.
bool enUsInstalled() {
    const auto all = installedDictionaries(defaultDictionaryFolders());
    return std::any_of(all.begin(), all.end(),
                       [](const SpellDictionary& d) { return d.name == QLatin1String("en_US"); });
}

// Each test gets a freshly shown main window on its own profile from the base class's SetUp. The
// helpers below write clips straight into the stores and read the stores back, so every check sees
// what was really saved.
class ViewerTest : public test::ShownMainWindowTest {
protected:
    // Plain forwarding to the base class's storeClip; the defaults of TestClip (name, window,
    // category) apply.
    void store(const StoredClip& clip) { storeClip(clip); }
    // Records go into the stores first and FillClipList then rebuilds the list from them; select
    // finds rows only in that list, so clips stored after this call stay out of reach until the
    // list is filled again.
    void fill(std::initializer_list<StoredClip> clips) {
        for (const StoredClip& c : clips)
            store(c);
        w->FillClipList();
    }
    // Negative when the list holds no clip with this key; select asserts against that.
    int rowOf(const char* key) { return clipList(*w)->findClip(QString::fromLatin1(key)); }
    // Unlike the base class's selectClips, which adds rows to the selection, ClearAndSelect leaves
    // this row as the only one selected. resetShownItem runs before lstDetailsClick, in the same
    // order as selectClips, so the window shows the row as a click would.
    void select(const char* key) {
        const int row = rowOf(key);
        // An ASSERT inside a helper returns from the helper only; the calling test goes on and
        // reports the failure at the end.
        ASSERT_GE(row, 0) << key;
        lstDetails(*w)->selectionModel()->select(clipList(*w)->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
        w->resetShownItem();
        w->lstDetailsClick();
    }
    // LocateKey moves the store to the key and ReadItem reads the record there. A missing key and
    // an empty record both give an empty array, so tests that must tell them apart also call
    // LocateKey.
    QByteArray item(qdb::TQDB& db, const char* key) {
        std::string out;
        if (!db.LocateKey(key))
            return {};
        db.ReadItem(out);
        return QByteArray(out.data(), qsizetype(out.size()));
    }
    // RTF is tried first and its plain text returned; when readRtf fails, the bytes are taken as
    // UTF-8. This lets Text and RTF clips be compared by their visible text alike.
    QString clipText(const char* key) {
        QTextDocument doc;
        const QByteArray data = item(w->stores().ClipData, key);
        if (!readRtf(data, doc))
            return QString::fromUtf8(data);
        return doc.toPlainText();
    }
    DetailRecord detail(const char* key) {
        // The Details record of the key, parsed into its fields; a missing key parses an empty
        // array.
        return parseDetailRecord(item(w->stores().Details, key));
    }
    // Replaces the editor's text the way the user does: select all, type.
    void type(const QString& text) {
        // Selecting the whole document and inserting makes one replacement, the same edit a user's
        // select-all and typing make. An empty string empties the editor.
        QTextCursor c(EditView(*w)->document());
        c.select(QTextCursor::Document);
        c.insertText(text);
    }
    // Focus goes into the editor first, and the window must register it, because only leaving a
    // focused editor takes the save path under test. processEvents lets the window handle each
    // focus change before the next step.
    void leaveEditorToList() {
        EditView(*w)->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(w->editorFocused());
        lstDetails(*w)->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
};

// One clip of each stored type, shown in turn. The Drop F clip holds a path and shows as text; the
// bitmap shows in the image pane.
TEST_F(ViewerTest, EveryClipTypeShowsInItsPaneWithItsComments) {
    // The bold group holds "bold" and the rest " words", so the editor's plain text is "bold
    // words".
    const QString rtf = QStringLiteral("{\\rtf1\\ansi {\\b bold} words\\par}");
    fill({{"20260101120000001", "Text", "plain words", QStringLiteral("a note")},
          {"20260101120000002", "RTF", rtf.toLatin1(), {}},
          {"20260101120000003", "Bitmap", bmpOf(picture(40, 30)), QStringLiteral("pic note")},
          {"20260101120000004", "Drop F", "/etc/hostname", {}}});

    // text says which pane shows the clip, shown is the editor's plain text and comments the text
    // of the comments box.
    struct Expected {
        const char* key;
        bool text;
        QString shown;
        QString comments;
    };
    const Expected cases[] = {
        {"20260101120000001", true, QStringLiteral("plain words"), QStringLiteral("a note")},
        {"20260101120000002", true, QStringLiteral("bold words"), {}},
        {"20260101120000003", false, {}, QStringLiteral("pic note")},
        {"20260101120000004", true, QStringLiteral("/etc/hostname"), {}},
    };
    // Selecting the cases in order also covers showing a clip of one kind right after a clip of
    // another.
    for (const Expected& c : cases) {
        select(c.key);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(w->shownClipKey(), QString::fromLatin1(c.key));
        EXPECT_EQ(w->shownIsText(), c.text);
        // Selecting a clip brings up tab 0, the clip pane; the comments sit on tab 1.
        EXPECT_EQ(tc1(*w)->currentIndex(), 0);
        EXPECT_EQ(EditView(*w)->isVisible(), c.text);
        EXPECT_EQ(ImageView(*w)->isVisible(), !c.text);
        EXPECT_EQ(memoComments(*w)->toPlainText(), c.comments);
        EXPECT_EQ(action(*w, "mnuReformat")->isEnabled(), c.text);
        EXPECT_EQ(action(*w, "mnuPaste")->isEnabled(), c.text);
        EXPECT_EQ(action(*w, "mnuSpellCheck")->isEnabled(), c.text);
        EXPECT_EQ(action(*w, "vpUndo")->isEnabled(), c.text);
        // Case conversion works on text only. View as HTML needs a text clip and the web pane.
        EXPECT_EQ(menu(*w, "mnuChangeCase")->menuAction()->isEnabled(), c.text);
        // TWebPane::available() depends on the build and platform, so the expected state follows
        // it instead of being fixed.
        EXPECT_EQ(action(*w, "vpViewAsHTML")->isEnabled(), c.text && TWebPane::available());
        EXPECT_EQ(action(*w, "mnuViewAsHTML")->isEnabled(), c.text && TWebPane::available());
        if (c.text) {
            EXPECT_EQ(EditView(*w)->toPlainText(), c.shown);
            EXPECT_EQ(w->loadedText(), c.shown);
        } else {
            // The pixmap has the 40 × 30 size of the stored picture, unscaled.
            EXPECT_EQ(ImageViewer(*w)->pixmap().size(), QSize(40, 30));
        }
    }
    // The RTF keeps its formatting in the editor.
    select("20260101120000002");
    QTextCursor probe(EditView(*w)->document());
    // charFormat gives the format of the character before the position: position 2 reads the "o"
    // of "bold".
    probe.setPosition(2);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    // No message box came up for any of the four clips.
    EXPECT_TRUE(messages.shown().isEmpty());
}

// Each clip shows in its own formats from the top: a plain text clip takes nothing of the
// rich text shown before it, wherever the caret was.
TEST_F(ViewerTest, AShownClipStartsAtTheTopWithNothingOfThePreviousClipsFormat) {
    // The second clip is stored as type Text but holds RTF; the editor still reads it as RTF,
    // whose plain text is "all bold".
    fill({{"20260101120000001", "Text", "plain after bold", {}},
          {"20260101120000002", "Text", "{\\rtf1\\ansi {\\b all bold}}", {}}});
    // The second pass puts the caret at the end of the bold text, where typing would take bold,
    // before the next clip is shown.
    for (const bool caretAtEnd : {false, true}) {
        SCOPED_TRACE(caretAtEnd);
        select("20260101120000002");
        ASSERT_EQ(EditView(*w)->toPlainText(), QStringLiteral("all bold"));
        // A newly shown clip puts the caret at position 0.
        EXPECT_EQ(EditView(*w)->textCursor().position(), 0);
        if (caretAtEnd)
            EditView(*w)->moveCursor(QTextCursor::End);
        select("20260101120000001");
        ASSERT_EQ(EditView(*w)->toPlainText(), QStringLiteral("plain after bold"));
        EXPECT_EQ(EditView(*w)->textCursor().position(), 0);
        QTextCursor probe(EditView(*w)->document());
        // Position 3 reads the "a" of "plain"; it must carry none of the bold of the clip shown
        // before.
        probe.setPosition(3);
        EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold);
        // The edit bar's Bold button follows the caret's format, so it must be unchecked here too.
        EXPECT_FALSE(w->editBar()->BoldButton->isChecked());
    }
}

TEST_F(ViewerTest, MissingClipDataIsReportedAndTheCommentsStillLoad) {
    // A null data array makes storeClip write no ClipData record, so the clip has a Details record
    // and a note but no content.
    fill({{"20260101120000001", "Text", QByteArray(), QStringLiteral("only a note")}});
    select("20260101120000001");
    // Exactly one message, with this wording, was shown.
    EXPECT_EQ(messages.messages(), QStringList{QStringLiteral("Error - Cannot Locate Clip Data.")});
    EXPECT_EQ(messages.shown().first().icon, MessageIcon::Error);
    EXPECT_EQ(memoComments(*w)->toPlainText(), QStringLiteral("only a note"));
    // The editor still holds the clip shown before; an edit of it is not this clip's size.
    const DetailRecord before = detail("20260101120000001");
    type(QStringLiteral("edited leftover"));
    w->EditViewExit();
    EXPECT_EQ(detail("20260101120000001"), before);
    // No content record was created for the clip either.
    EXPECT_FALSE(w->stores().ClipData.LocateKey("20260101120000001"));
}

TEST_F(ViewerTest, LeavingTheEditorSavesTheEditIntoTheClipAndItsSize) {
    fill({{"20260101120000001", "Text", "first text", {}}});
    select("20260101120000001");
    // The stored bytes before any edit, compared after a focus change that carries no edit.
    const QByteArray before = item(w->stores().ClipData, "20260101120000001");

    // Leaving without a change writes nothing.
    leaveEditorToList();
    EXPECT_EQ(item(w->stores().ClipData, "20260101120000001"), before);
    // After the focus moves to the list, the window no longer counts the editor as focused.
    EXPECT_FALSE(w->editorFocused());

    // A typed change: focus in, append at the end, then focus out to the list, which is the step
    // that saves.
    EditView(*w)->setFocus(Qt::OtherFocusReason);
    EditView(*w)->moveCursor(QTextCursor::End);
    EditView(*w)->insertPlainText(QStringLiteral(" and more"));
    lstDetails(*w)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();

    EXPECT_EQ(clipText("20260101120000001"), QStringLiteral("first text and more"));
    const QByteArray stored = item(w->stores().ClipData, "20260101120000001");
    const DetailRecord record = detail("20260101120000001");
    // The size field is the decimal byte count of the stored data. storeClip set it from the
    // original data, so it changes along with the saved edit.
    EXPECT_EQ(record.size, QString::number(stored.size()));
    EXPECT_EQ(record.type, QStringLiteral("Text"));
    EXPECT_EQ(record.name, QStringLiteral("clip 20260101120000001"));
    // The list row shows the new size as well, without the list being refilled.
    EXPECT_EQ(clipList(*w)->row(rowOf("20260101120000001")).size, record.size);
    // The record keeps its length and every other field's bytes.
    EXPECT_EQ(item(w->stores().Details, "20260101120000001").size(), kDetailRecordSize);

    // Emptying the editor stores an empty clip.
    type(QString());
    // EditViewExit is called directly here, without a focus change, and still saves the empty
    // text.
    w->EditViewExit();
    EXPECT_EQ(clipText("20260101120000001"), QString());
}

TEST_F(ViewerTest, SaveClipWritesTheEditAndKeepsTheStatusText) {
    fill({{"20260101120000001", "Text", "to save", {}}});
    select("20260101120000001");
    type(QStringLiteral("saved by the button"));
    // Panel 1 holds a value set by the test; saving must not overwrite it.
    w->setStatusPanelText(1, QStringLiteral("busy"));
    // The edit bar's save button writes the edit while the editor is still shown and not left.
    w->editBar()->tbEVSave->trigger();
    EXPECT_EQ(clipText("20260101120000001"), QStringLiteral("saved by the button"));
    EXPECT_EQ(w->statusPanelText(1), QStringLiteral("busy"));
}

TEST_F(ViewerTest, ABitmapClipIsNeverWrittenByLeavingTheEditor) {
    // The exact BMP bytes are kept, so the check can compare the stored record byte for byte.
    const QByteArray bmp = bmpOf(picture(8, 8));
    fill({{"20260101120000001", "Bitmap", bmp, {}}});
    select("20260101120000001");
    // The editor is hidden for a bitmap, but text can still be put into it; leaving must not turn
    // that text into the bitmap's data.
    type(QStringLiteral("stray text"));
    w->EditViewExit();
    EXPECT_EQ(item(w->stores().ClipData, "20260101120000001"), bmp);
}

// The edit belongs to the clip that was shown, whatever the list's selection is when the editor is
// left.
TEST_F(ViewerTest, AnEditAfterTheSelectionWasClearedStillGoesToTheShownClip) {
    fill({{"20260101120000001", "Text", "shown", {}}, {"20260101120000002", "Text", "other", {}}});
    select("20260101120000001");
    type(QStringLiteral("edited"));
    // A capture puts a row on top and deselects every row while the user edits.
    lstDetails(*w)->clearSelection();
    w->EditViewExit();
    EXPECT_EQ(clipText("20260101120000001"), QStringLiteral("edited"));
    // The other clip is untouched; no row was selected when the save ran.
    EXPECT_EQ(clipText("20260101120000002"), QStringLiteral("other"));
}

TEST_F(ViewerTest, TextTypedIntoTheEmptiedEditorOfNoSelectionGoesNowhere) {
    fill({{"20260101120000001", "Text", "keep me", {}}});
    select("20260101120000001");
    // No row selected: the "Clip" tab empties the editor.
    lstDetails(*w)->clearSelection();
    // The tab-change handler runs with no row selected, which empties the editor.
    w->tc1Change(true);
    ASSERT_EQ(EditView(*w)->toPlainText(), QString());
    // Leaving the emptied editor and leaving it again after typing both find no shown clip to
    // write to.
    w->EditViewExit();
    type(QStringLiteral("typed into nothing"));
    w->EditViewExit();
    // The clip shown before the selection was cleared keeps its content.
    EXPECT_EQ(clipText("20260101120000001"), QStringLiteral("keep me"));
}

// select does not move the focus, so the editor is still focused when the next clip replaces it;
// the switch itself must save.
TEST_F(ViewerTest, AnotherClipShownWhileTheEditorHasTheFocusKeepsTheEdit) {
    fill({{"20260101120000001", "Text", "first", {}}, {"20260101120000002", "Text", "second", {}}});
    select("20260101120000001");
    EditView(*w)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(w->editorFocused());
    type(QStringLiteral("first, edited"));
    // A new clip's row selected and shown without the editor being left.
    select("20260101120000002");
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("second"));
    // The first clip got the edit typed just before the switch, and the second clip was not
    // touched.
    EXPECT_EQ(clipText("20260101120000001"), QStringLiteral("first, edited"));
    EXPECT_EQ(clipText("20260101120000002"), QStringLiteral("second"));

    // The same for the comments.
    tc1(*w)->setCurrentIndex(1);
    w->tc1Change(true);
    memoComments(*w)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(memoComments(*w)->hasFocus());
    memoComments(*w)->setPlainText(QStringLiteral("about the second"));
    select("20260101120000001");
    // Notes are stored with CRLF line ends and a final CRLF: "about the second" becomes "about the
    // second\r\n".
    EXPECT_EQ(item(w->stores().NoteData, "20260101120000002"), QByteArray("about the second\r\n"));
    // The second clip's note went to its own key only; the first clip still has no note record.
    EXPECT_FALSE(w->stores().NoteData.LocateKey("20260101120000001"));
}

TEST_F(ViewerTest, TheCloseRequestSavesAnEditInProgressBeforeTheStoresAreBackedUp) {
    fill({{"20260101120000001", "Text", "before", {}}});
    select("20260101120000001");
    EditView(*w)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(EditView(*w)->hasFocus());
    type(QStringLiteral("typed just before quitting"));
    // The close request alone, without the focus change that hiding the window brings.
    w->FormCloseQuery();
    EXPECT_EQ(clipText("20260101120000001"), QStringLiteral("typed just before quitting"));
}

TEST_F(ViewerTest, ADroppedFilesClipNamingAMissingFileBecomesText) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("there.txt"));
    // Opening for writing creates the file empty, so this path names a file that exists.
    QFile(existing).open(QIODevice::WriteOnly);
    fill({{"20260101120000001", "Drop F", existing.toUtf8(), {}},
          {"20260101120000002", "Drop F", existing.toUtf8(), {}}});

    // Still naming existing files: stays a file list.
    select("20260101120000001");
    // Both lines name a file that exists, so the clip keeps type Drop F.
    type(existing + QLatin1Char('\n') + existing + QLatin1Char('\n'));
    w->EditViewExit();
    EXPECT_EQ(detail("20260101120000001").type, QStringLiteral("Drop F"));

    select("20260101120000002");
    // One line names no file, so the saved clip becomes Text.
    type(existing + QStringLiteral("\n/no/such/file"));
    w->EditViewExit();
    EXPECT_EQ(detail("20260101120000002").type, QStringLiteral("Text"));
    // The list row takes the new type and the text icon at once, without the list being refilled.
    const ClipListRow row = clipList(*w)->row(rowOf("20260101120000002"));
    EXPECT_EQ(row.type, QStringLiteral("Text"));
    EXPECT_EQ(row.icon, kIconTextClip);
}

TEST_F(ViewerTest, CommentsAreSavedOnLeavingEvenWhenEmpty) {
    fill({{"20260101120000001", "Text", "body", {}}, {"20260101120000002", "Text", "b", {}}});
    select("20260101120000001");
    tc1(*w)->setCurrentIndex(1);
    w->tc1Change(true);
    memoComments(*w)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    memoComments(*w)->setPlainText(QStringLiteral("line one\nline two"));
    lstDetails(*w)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // "line one\nline two" is stored as "line one\r\nline two\r\n": each line ends with CRLF, the
    // last one too.
    EXPECT_EQ(item(w->stores().NoteData, "20260101120000001"),
              QByteArray("line one\r\nline two\r\n"));

    memoComments(*w)->clear();
    w->memoCommentsExit();
    // An emptied comment still leaves a record, empty but present; item alone could not tell it
    // from a missing one, so LocateKey checks it.
    EXPECT_TRUE(w->stores().NoteData.LocateKey("20260101120000001"));
    EXPECT_EQ(item(w->stores().NoteData, "20260101120000001"), QByteArray());
    // The other clip got no note.
    EXPECT_FALSE(w->stores().NoteData.LocateKey("20260101120000002"));
}

TEST_F(ViewerTest, ReformatKeepsAnOwnerOnlyUndoCopyThatTheViewerUndoRestores) {
    // Reformat collapses doubled spaces and joins the lines: "word  second\r\n third" becomes
    // "word second third".
    fill({{"20260101120000001", "Text", "word  second\r\n third", {}}});
    select("20260101120000001");
    action(*w, "mnuReformat")->trigger();
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("word second third"));
    EXPECT_TRUE(w->reformatUndoAvailable());

    // The undo copy is a file named bak.tmp under the profile's data folder.
    const QString copy = w->reformatUndo().fileName();
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("bak.tmp"));
    EXPECT_TRUE(copy.startsWith(profile.dataHome())) << copy.toStdString();
    // Owner read and write only on the file (0600), and no group or other bits on its folder.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(copy).path()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0077, 0u);

    action(*w, "vpUndo")->trigger();
    // The viewer undo brings the stored text back; the editor shows the CRLF as a plain line
    // break. The copy is deleted once used.
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("word  second\n third"));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(w->reformatUndoAvailable());

    // A typed change after a reformat ends the copy's use: the undo is the editor's own.
    action(*w, "vpReformat")->trigger();
    ASSERT_EQ(EditView(*w)->toPlainText(), QStringLiteral("word second third"));
    EditView(*w)->moveCursor(QTextCursor::End);
    EditView(*w)->insertPlainText(QStringLiteral("!"));
    // Any typed change after a reformat ends the copy's use, so vpUndo then undoes only the typed
    // "!".
    EXPECT_FALSE(w->reformatUndoAvailable());
    action(*w, "vpUndo")->trigger();
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("word second third"));

    // The edit bar's Undo is always the editor's own: it takes back the whole reformat.
    action(*w, "mnuReformat")->trigger();
    ASSERT_TRUE(w->reformatUndoAvailable());
    EditView(*w)->moveCursor(QTextCursor::End);
    EditView(*w)->insertPlainText(QStringLiteral("  end"));
    action(*w, "mnuReformat")->trigger();
    ASSERT_EQ(EditView(*w)->toPlainText(), QStringLiteral("word second third end"));
    w->editBar()->UndoButton->trigger();
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("word second third  end"));

    // The copy goes with the window (shutdown).
    w->close();
    w.reset();
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(ViewerTest, ReformatWithoutAPlaceForTheUndoCopyChangesNothing) {
    fill({{"20260101120000001", "Text", "a  b", {}}});
    select("20260101120000001");
    // The copy's path is known before any reformat, so its folder can be swapped for a plain file
    // first.
    const QString folder = QFileInfo(w->reformatUndo().fileName()).path();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A file where the folder was: the copy cannot be made.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    action(*w, "mnuReformat")->trigger();
    // With no copy made, the text stays as it was, no undo is offered and one error message
    // reports the failure.
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("a  b"));
    EXPECT_FALSE(w->reformatUndoAvailable());
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().icon, MessageIcon::Error);
}

TEST_F(ViewerTest, ImageScalingModes) {
    fill({{"20260101120000001", "Bitmap", bmpOf(picture(400, 300)), {}}});
    select("20260101120000001");
    // Shrinks the window so the image pane is smaller than the 400 × 300 picture, which makes
    // FitDown scale it down.
    w->resize(420, 400);
    QApplication::processEvents();
    ASSERT_TRUE(ImageView(*w)->isVisible());

    w->applyImageScale(ImageScaleMode::Natural);
    EXPECT_FALSE(ImageViewer(*w)->hasScaledContents());
    // Natural shows the picture at its own size, unscaled.
    EXPECT_EQ(ImageViewer(*w)->size(), QSize(400, 300));
    EXPECT_EQ(ImageViewer(*w)->contentsRect(), QRect(0, 0, 400, 300));

    w->applyImageScale(ImageScaleMode::Stretch);
    EXPECT_TRUE(ImageViewer(*w)->hasScaledContents());
    // Stretch makes the label the size of the scroll area's viewport.
    EXPECT_EQ(ImageViewer(*w)->size(), ImageView(*w)->viewport()->size());

    w->applyImageScale(ImageScaleMode::FitDown);
    EXPECT_TRUE(ImageViewer(*w)->hasScaledContents());
    // FitDown places the picture at the rectangle fitImageRect gives for the pane; the assertion
    // makes sure that this rectangle is a reduced one.
    const QRect small = fitImageRect(QSize(400, 300), ImageView(*w)->size());
    ASSERT_LT(small.width(), 400) << "the pane should be smaller than the picture";
    EXPECT_EQ(ImageViewer(*w)->contentsRect(), small);

    // Every layout pass fits again; a pane larger than the picture shows it at 100 %.
    w->resize(1400, 1300);
    QApplication::processEvents();
    const QSize pane = ImageView(*w)->size();
    ASSERT_GT(pane.width(), 420);
    ASSERT_GT(pane.height(), 320);
    // With a pane larger than the picture, the picture stays at 100 % and is centred with the same
    // 5-pixel offset as in fitImageRect: x = (width − 400 − 5) / 2.
    EXPECT_EQ(ImageViewer(*w)->contentsRect(),
              QRect((pane.width() - 405) / 2, (pane.height() - 305) / 2, 400, 300));
}

// The scale is the largest whole percentage at which the picture fits the box less 10 pixels each
// way. The picture is then centred at ((box − scaled − 5) / 2) on each axis.
TEST(FitImageRectTest, FitsAtTheLargestWholePercentageAndCentres) {
    struct Case {
        QSize picture, box;
        QRect expected;
    };
    const Case cases[] = {
        // Fits: 100 %, centred with the 5-pixel offset.
        {{100, 50}, {300, 200}, {97, 72, 100, 50}},
        // Exactly the box less 10.
        {{290, 190}, {300, 200}, {2, 2, 290, 190}},
        // Too big both ways: 190 / 300 would allow 63 %, 240 / 400 only 60 %.
        {{400, 300}, {250, 200}, {2, 7, 240, 180}},
        // Too wide: 90 / 1000 -> 9 %.
        {{1000, 10}, {100, 100}, {2, 47, 90, 1}},
        // A box smaller than its margins: the steps stop at 1 %.
        {{500, 500}, {8, 8}, {-1, -1, 5, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitImageRect(c.picture, c.box), c.expected)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.box.width() << "x"
            << c.box.height();
}

TEST_F(ViewerTest, PasteGoesIntoTheVisibleEditorsOnly) {
    fill({{"20260101120000001", "Text", "text ", {}}});
    select("20260101120000001");
    // The copy made here is the test's, not a clip to capture.
    w->applyCapture(false);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    EditView(*w)->moveCursor(QTextCursor::End);
    // With the clip tab showing, the menu paste goes into the editor at the caret, and the
    // comments box stays empty.
    action(*w, "mnuPaste")->trigger();
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("text pasted"));
    EXPECT_EQ(memoComments(*w)->toPlainText(), QString());

    tc1(*w)->setCurrentIndex(1);
    w->tc1Change(true);
    // With the comments tab showing, the paste goes into the comments, and the editor keeps its
    // text.
    action(*w, "vpPaste")->trigger();
    EXPECT_EQ(memoComments(*w)->toPlainText(), QStringLiteral("pasted"));
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("text pasted"));
}

TEST_F(ViewerTest, ClipFontAppliesToTheSelectionOfTheVisibleEditor) {
    fill({{"20260101120000001", "Text", "some words", {}}});
    select("20260101120000001");
    // Selects positions 0 to 4, the word "some".
    QTextCursor c = EditView(*w)->textCursor();
    c.setPosition(0);
    c.setPosition(4, QTextCursor::KeepAnchor);
    EditView(*w)->setTextCursor(c);
    QFont font(QStringLiteral("Courier"));
    font.setPointSize(17);
    w->applyClipFont(font);
    QTextCursor probe(EditView(*w)->document());
    probe.setPosition(2);
    EXPECT_EQ(probe.charFormat().font().pointSize(), 17);
    // Position 7 reads a character of "words", outside the selection, so it keeps its old size.
    probe.setPosition(7);
    EXPECT_NE(probe.charFormat().font().pointSize(), 17);
    EXPECT_TRUE(action(*w, "mnuClipFont")->isEnabled());
}

TEST(FindHttpUrlTest, FirstHttpAddressUpToTheSpace) {
    struct Case {
        const char* line;
        std::optional<QString> url;
        qsizetype start;
    };
    const Case cases[] = {
        {"see http://example.org/a next", QStringLiteral("http://example.org/a"), 4},
        {"http://end.example", QStringLiteral("http://end.example"), 0},
        {"a http://one and http://two", QStringLiteral("http://one"), 2},
        {"only https://secure.example", std::nullopt, 0},
        {"no address", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const std::optional<LineUrl> found = findHttpUrl(QString::fromLatin1(c.line));
        ASSERT_EQ(found.has_value(), c.url.has_value()) << c.line;
        if (found) {
            EXPECT_EQ(found->url, *c.url);
            EXPECT_EQ(found->start, c.start);
        }
    }
}

TEST_F(ViewerTest, AnAddressInTheTextShowsTheHandAndOpensWithoutTheSpace) {
    fill({{"20260101120000001",
           "Text",
           "see http://example.org/a next\r\nhttps://secure.example",
           {}}});
    select("20260101120000001");
    QApplication::processEvents();
    // A point 2 pixels right of the caret's x at the middle of its line, which is over the
    // character after the position.
    const auto pointAt = [&](int position) {
        QTextCursor c(EditView(*w)->document());
        c.setPosition(position);
        const QRect r = EditView(*w)->cursorRect(c);
        return QPoint(r.x() + 2, r.center().y());
    };
    QWidget* viewport = EditView(*w)->viewport();

    // Position 10 lies inside the address, which starts at index 4.
    w->EditViewMouseMove(pointAt(10));
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w->urlUnderPointer(), QStringLiteral("http://example.org/a"));
    // EditViewMouseDown reports whether it opened an address; here it opened one, through the fake
    // launcher.
    EXPECT_TRUE(w->EditViewMouseDown());
    ASSERT_EQ(launcher.opened().size(), 1);
    EXPECT_EQ(launcher.opened().first(), QUrl(QStringLiteral("http://example.org/a")));

    // The word before it and the https line: no hand, no launch.
    w->EditViewMouseMove(pointAt(1));
    EXPECT_NE(viewport->cursor().shape(), Qt::PointingHandCursor);
    const int secondLine = int(EditView(*w)->toPlainText().indexOf(QStringLiteral("https")));
    // Three characters into "https": the hand does not show there, and a click opens nothing more.
    w->EditViewMouseMove(pointAt(secondLine + 3));
    EXPECT_NE(viewport->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(w->EditViewMouseDown());
    EXPECT_EQ(launcher.opened().size(), 1);
}

TEST_F(ViewerTest, EditBarFollowsTheSelectionAndFormatsIt) {
    fill({{"20260101120000001", "Text", "alpha beta", {}}});
    select("20260101120000001");
    EditBarControls& bar = *w->editBar();
    QTextCursor c = EditView(*w)->textCursor();
    c.setPosition(0);
    EditView(*w)->setTextCursor(c);
    // With no selection, Copy and Cut are disabled.
    EXPECT_FALSE(bar.CopyButton->isEnabled());
    EXPECT_FALSE(bar.CutButton->isEnabled());

    // Selects "alpha", positions 0 to 5.
    c.setPosition(5, QTextCursor::KeepAnchor);
    EditView(*w)->setTextCursor(c);
    EXPECT_TRUE(bar.CopyButton->isEnabled());
    bar.BoldButton->trigger();
    bar.ItalicButton->trigger();
    bar.CentreAlign->trigger();
    bar.BulletsButton->trigger();
    QTextCursor probe(EditView(*w)->document());
    // Position 3 is inside "alpha": bold, italic, centred and in a list. Alignment and bullets act
    // on the whole paragraph.
    probe.setPosition(3);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(probe.charFormat().fontItalic());
    EXPECT_EQ(probe.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_NE(probe.currentList(), nullptr);
    probe.setPosition(8);
    // Position 8 is inside "beta", which keeps normal weight.
    EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold);

    // Moving into plain text shows its attributes without changing it.
    c.setPosition(8);
    EditView(*w)->setTextCursor(c);
    EXPECT_FALSE(bar.BoldButton->isChecked());
    c.setPosition(2);
    EditView(*w)->setTextCursor(c);
    // The bar follows the caret: Bold is unchecked in "beta" and checked again in "alpha", where
    // the paragraph is also centred and bulleted.
    EXPECT_TRUE(bar.BoldButton->isChecked());
    EXPECT_TRUE(bar.CentreAlign->isChecked());
    EXPECT_TRUE(bar.BulletsButton->isChecked());
    // The flag that guards the bar's own updates is clear again once it has shown the caret's
    // format.
    EXPECT_FALSE(bar.UpdatingToolbar);

    // A second trigger removes the paragraph from the list.
    bar.BulletsButton->trigger();
    EXPECT_EQ(EditView(*w)->textCursor().currentList(), nullptr);

    // Font size and name of the selection; the boxes show the selection's.
    c.setPosition(6);
    // Selects "beta", positions 6 to 10, for the size and font name.
    c.setPosition(10, QTextCursor::KeepAnchor);
    EditView(*w)->setTextCursor(c);
    bar.FontSize->setValue(21);
    bar.setFontName(QStringLiteral("Courier"));
    probe.setPosition(8);
    EXPECT_EQ(probe.charFormat().fontPointSize(), 21);
    EXPECT_EQ(probe.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Courier"));
    probe.setPosition(2);
    EXPECT_NE(probe.charFormat().fontPointSize(), 21);
    c.setPosition(1);
    EditView(*w)->setTextCursor(c);
    // The size box shows the size at the caret: not 21 at position 1 in "alpha", 21 at position 8
    // in "beta".
    EXPECT_NE(bar.FontSize->value(), 21);
    c.setPosition(8);
    EditView(*w)->setTextCursor(c);
    EXPECT_EQ(bar.FontSize->value(), 21);
}

TEST(SpellDictionaryTest, LanguageChoosesItsDictionaryWhenInstalled) {
    const std::vector<SpellDictionary> both{{"en_GB", "a", "b"}, {"en_US", "c", "d"}};
    const std::vector<SpellDictionary> us{{"en_US", "c", "d"}};
    const std::vector<SpellDictionary> german{{"de_DE", "e", "f"}, {"fr_FR", "g", "h"}};
    // 2057 picks en_GB and 1033 picks en_US when both are installed.
    EXPECT_EQ(chooseDictionary(both, 2057)->name, QStringLiteral("en_GB"));
    EXPECT_EQ(chooseDictionary(both, 1033)->name, QStringLiteral("en_US"));
    // The same language from another region, else the first installed.
    EXPECT_EQ(chooseDictionary(us, 2057)->name, QStringLiteral("en_US"));
    // With no English dictionary installed, 2057 falls back to de_DE, the first one listed, while
    // 1036 finds fr_FR.
    EXPECT_EQ(chooseDictionary(german, 2057)->name, QStringLiteral("de_DE"));
    EXPECT_EQ(chooseDictionary(german, 1036)->name, QStringLiteral("fr_FR"));
    // No installed dictionary gives no choice at all.
    EXPECT_FALSE(chooseDictionary({}, 2057).has_value());
}

TEST(SpellSkipTest, CapitalsDigitsAndRomanNumeralsAreLeftAlone) {
    // Words in capitals, words with digits and Roman numerals in either case are not checked.
    for (const char* skipped : {"HTML", "ABC", "abc123", "MP3", "XIV", "mcmxcix", "iv", "2026"})
        EXPECT_TRUE(isSkippedWord(QString::fromLatin1(skipped))) << skipped;
    // "civil" and "Vivd" use only letters that occur in Roman numerals and are still checked, so
    // the skip rule looks at more than the set of letters.
    for (const char* checked : {"teh", "Hello", "civil", "Vivd"})
        EXPECT_FALSE(isSkippedWord(QString::fromLatin1(checked))) << checked;
}

TEST(SpellCheckSessionTest, WalksTheUnknownWordsOfARealDictionary) {
    if (!enUsInstalled())
        GTEST_SKIP() << "no en_US hunspell dictionary installed";
    QTemporaryDir dir;
    // 1033 chooses en_US, as the test above shows.
    const auto dictionary =
        chooseDictionary(installedDictionaries(defaultDictionaryFolders()), 1033);
    ASSERT_EQ(dictionary->name, QStringLiteral("en_US"));
    // The user dictionary lives in the test's own temporary folder, so added words reach no other
    // test.
    const QString userDic = dir.filePath(QStringLiteral("user.dic"));
    SpellChecker checker(*dictionary, userDic);
    ASSERT_TRUE(checker.isValid());
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("house")));
    EXPECT_FALSE(checker.isCorrect(QStringLiteral("teh")));
    EXPECT_TRUE(checker.suggestions(QStringLiteral("teh")).contains(QStringLiteral("the")));

    QTextDocument doc;
    doc.setPlainText(QStringLiteral("This is teh HTML of XIV pages, mp3 and teh zorgleblat.\n"
                                    "Another zorgleblat, and don't stop."));
    SpellCheckSession session(doc, checker);
    std::optional<Misspelling> word = session.next();
    ASSERT_TRUE(word);
    EXPECT_EQ(word->word, QStringLiteral("teh"));
    // "This is " is 8 characters long, so the first "teh" starts at position 8.
    EXPECT_EQ(word->position, 8);
    EXPECT_TRUE(word->suggestions.contains(QStringLiteral("the")));
    // changeAll replaces this word and every later "teh" of the document.
    session.changeAll(QStringLiteral("the"));

    // The second "teh" is changed on the way; the walk stops at the made-up word.
    word = session.next();
    ASSERT_TRUE(word);
    EXPECT_EQ(word->word, QStringLiteral("zorgleblat"));
    session.addToDictionary();
    // After zorgleblat is added, its second occurrence and "don't" raise nothing, so the walk
    // ends.
    EXPECT_FALSE(session.next().has_value());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("This is the HTML of XIV pages, mp3 and the "
                                                "zorgleblat.\nAnother zorgleblat, and don't "
                                                "stop."));

    // The user dictionary keeps the word for the next checker, owner-only.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(userDic).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A new checker on the same file accepts the added word.
    SpellChecker again(*dictionary, userDic);
    EXPECT_TRUE(again.isCorrect(QStringLiteral("zorgleblat")));
}

TEST_F(ViewerTest, SpellCheckDialogChangesTheClipAndReportsTheEnd) {
    if (!enUsInstalled())
        GTEST_SKIP() << "no en_US hunspell dictionary installed";
    fill({{"20260101120000001", "Text", "A smal test of speling", {}}});
    select("20260101120000001");
    // 1033 selects the en_US dictionary for the window's spell check.
    w->applySpellLanguage(1033);
    action(*w, "mnuSpellCheck")->trigger();
    TfrmSpellCheck* dialog = w->spellCheckDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Scrapwell Spell Check"));
    // The dialog is not modal; it selects each unknown word in the editor itself.
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(EditView(*w)->textCursor().selectedText(), QStringLiteral("smal"));
    dialog->txtChangeTo->setText(QStringLiteral("small"));
    dialog->btnChange->click();
    EXPECT_EQ(EditView(*w)->textCursor().selectedText(), QStringLiteral("speling"));
    dialog->txtChangeTo->setText(QStringLiteral("spelling"));
    dialog->btnChange->click();
    EXPECT_EQ(EditView(*w)->toPlainText(), QStringLiteral("A small test of spelling"));
    // After the last change a single message reports that the check is complete.
    EXPECT_EQ(messages.messages(), QStringList{QStringLiteral("Spell Check Complete!")});

    // Leaving the editor keeps the corrections.
    w->EditViewExit();
    EXPECT_EQ(clipText("20260101120000001"), QStringLiteral("A small test of spelling"));
}

TEST_F(ViewerTest, SpellCheckWithoutADictionarySaysSo) {
    fill({{"20260101120000001", "Text", "some text", {}}});
    select("20260101120000001");
    QTemporaryDir empty;
    // Only an empty folder is searched, so no dictionary is found.
    w->setSpellDictionaryFolders({empty.path()});
    action(*w, "mnuSpellCheck")->trigger();
    EXPECT_EQ(messages.messages(), QStringList{kNoDictionaryMessage});
    EXPECT_EQ(w->spellCheckDialog(), nullptr);
}

} // namespace
} // namespace scrapwell

namespace scrapwell {
namespace {

// Lines of a large clip, each naming its number.
QString largeText(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("line %1 of a large clip with some words\n").arg(i);
    text.chop(1);
    return text;
}

// Lines the editor's layout has shaped so far.
int shapedLines(const QTextDocument& doc) {
    // Counts the lines Qt has laid out in each block; a block not laid out yet counts 0.
    int lines = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        lines += b.layout() ? b.layout()->lineCount() : 0;
    return lines;
}

// 300 ms of event processing, in 20 ms slices, lets deferred layout work and timers run before the
// checks.
void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A large text shows whole, but only what comes into view is laid out; find, copy and an edit
// of it work as on any clip, and the next small clip gets the rich layout back.
TEST_F(ViewerTest, ALargeTextIsLaidOutOnlyWhereItIsSeen) {
    constexpr int kLines = 20000;
    const QString text = largeText(kLines);
    // The same 20000 lines as RTF, each ended by \par.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    rtf += text.toLatin1().replace("\n", "\\par\n") + "}";
    fill({{"20260101120000001", "Text", text.toUtf8(), {}},
          {"20260101120000002", "RTF", rtf, {}},
          {"20260101120000003", "RTF", "{\\rtf1\\ansi small {\\b bold}\\par}", {}}});
    auto* editor = w->findChild<QTextEdit*>(QStringLiteral("EditView"));
    auto* list = w->findChild<QTableView*>(QStringLiteral("lstDetails"));
    ASSERT_TRUE(editor && list);
    QTextDocument& doc = *editor->document();

    // The same checks for the large plain clip and the large RTF clip.
    for (const char* key : {"20260101120000001", "20260101120000002"}) {
        SCOPED_TRACE(key);
        select(key);
        settle();
        EXPECT_EQ(editor->toPlainText(), text);
        // A rich clip shown without its formatting is not to be saved from here.
        EXPECT_EQ(editor->isReadOnly(), key[16] == '2');
        // Fewer than 1000 of the 20000 lines are laid out.
        EXPECT_LT(shapedLines(doc), 1000);

        // The end of the text is where the scroll bar's end shows it.
        editor->moveCursor(QTextCursor::End);
        editor->ensureCursorVisible();
        settle();
        EXPECT_TRUE(editor->viewport()->rect().contains(editor->cursorRect().center()));
        // A point 8 pixels above the viewport's bottom. Lines of a large clip can share a block,
        // split by LineSeparator, so the last section of that block's text is the line found
        // there.
        const QPoint bottom(5, editor->viewport()->height() - 8);
        EXPECT_EQ(
            editor->cursorForPosition(bottom).block().text().section(QChar::LineSeparator, -1),
            QStringLiteral("line %1 of a large clip with some words").arg(kLines - 1));
        EXPECT_LT(shapedLines(doc), 1000);

        // Find from the top, then copy the found words with the next line.
        editor->moveCursor(QTextCursor::Start);
        ASSERT_TRUE(editor->find(QStringLiteral("line 15000 of")));
        EXPECT_TRUE(editor->viewport()->rect().contains(editor->cursorRect().center()));
        QTextCursor c = editor->textCursor();
        // From the start of the found text, down one line and to its end: the found line and the
        // one after it.
        c.setPosition(c.selectionStart());
        c.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
        c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
        editor->copy();
        EXPECT_EQ(QApplication::clipboard()->text(),
                  QStringLiteral("line 15000 of a large clip with some words\n"
                                 "line 15001 of a large clip with some words"));
    }

    // Showing and leaving writes nothing; an edit is saved whole on leaving.
    select("20260101120000001");
    // Selected anew, so the editor holds the large plain clip again.
    const QByteArray before = item(w->stores().ClipData, "20260101120000001");
    editor->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    list->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(item(w->stores().ClipData, "20260101120000001"), before);
    editor->setFocus(Qt::OtherFocusReason);
    editor->moveCursor(QTextCursor::Start);
    editor->insertPlainText(QStringLiteral("edited "));
    list->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(clipText("20260101120000001"), QStringLiteral("edited ") + text);

    // Emptied by the change of tab, the editor takes typing again after the large rich clip.
    select("20260101120000002");
    // The large RTF clip is shown read-only; clear() makes the editor writable again.
    ASSERT_TRUE(editor->isReadOnly());
    editor->clear();
    EXPECT_FALSE(editor->isReadOnly());

    // A small clip is laid out whole, with its formatting.
    select("20260101120000003");
    settle();
    EXPECT_FALSE(editor->isReadOnly());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("small bold"));
    // The small RTF clip is laid out whole in one line, and position 8 reads the "o" of "bold".
    EXPECT_EQ(shapedLines(doc), 1);
    QTextCursor bold(&doc);
    bold.setPosition(8);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
    // The standard Qt document layout is back for a small clip.
    EXPECT_STREQ(doc.documentLayout()->metaObject()->className(), "QTextDocumentLayout");
}

// A large clip stored with formatting shows plain and read-only until the user asks for its
// formatting: then it is laid out whole and edited as any rich clip, its formatting kept.
TEST_F(ViewerTest, ALargeRichClipShowsItsFormattingOnDemand) {
    const QString text = largeText(20000);
    // The RTF starts with a bold "bold " ahead of the 20000 lines.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b bold} ";
    rtf += text.toLatin1().replace("\n", "\\par\n") + "}";
    fill({{"20260101120000001", "RTF", rtf, {}},
          {"20260101120000002", "Text", text.toUtf8(), {}},
          {"20260101120000003", "RTF", "{\\rtf1\\ansi small {\\b bold}\\par}", {}}});
    auto* editor = EditView(*w);
    QAction* formatting = action(*w, "vpShowFormatting");
    ASSERT_TRUE(formatting);
    QTextDocument& doc = *editor->document();
    // True when the character before the position is bold.
    const auto boldAt = [](QTextDocument& d, int position) {
        QTextCursor c(&d);
        c.setPosition(position);
        return c.charFormat().fontWeight() == QFont::Bold;
    };

    // Plain first: one shown clip, nothing laid out beyond the screen.
    select("20260101120000001");
    settle();
    ASSERT_TRUE(formatting->isVisible());
    // The formatting action appears for a large rich clip, enabled and unchecked; the text is
    // read-only and carries no bold.
    EXPECT_TRUE(formatting->isEnabled());
    EXPECT_FALSE(formatting->isChecked());
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_FALSE(boldAt(doc, 2));
    EXPECT_LT(shapedLines(doc), 1000);

    formatting->trigger();
    settle();
    EXPECT_TRUE(formatting->isChecked());
    // Asking for the formatting swaps in the standard layout, the bold word and a writable editor.
    EXPECT_STREQ(doc.documentLayout()->metaObject()->className(), "QTextDocumentLayout");
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("bold ") + text);
    EXPECT_TRUE(boldAt(doc, 2));
    EXPECT_FALSE(editor->isReadOnly());

    // An edit there is saved with the formatting.
    editor->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    QTextCursor end(&doc);
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral(" edited"));
    lstDetails(*w)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    QTextDocument stored;
    ASSERT_TRUE(readRtf(item(w->stores().ClipData, "20260101120000001"), stored));
    EXPECT_EQ(stored.toPlainText(), QStringLiteral("bold ") + text + QStringLiteral(" edited"));
    EXPECT_TRUE(boldAt(stored, 2));
    // Position 7 reads the "i" of "line", after the bold word, which stays plain in the saved RTF.
    EXPECT_FALSE(boldAt(stored, 7));

    // And back to the plain view, of the saved text.
    formatting->trigger();
    settle();
    EXPECT_FALSE(formatting->isChecked());
    EXPECT_TRUE(editor->isReadOnly());
    // Back to the plain view: read-only again, showing the text just saved.
    EXPECT_EQ(editor->toPlainText(), stored.toPlainText());
    EXPECT_LT(shapedLines(doc), 1000);

    // Asked for once: the clip shows plain again when it is selected anew.
    formatting->trigger();
    settle();
    ASSERT_TRUE(formatting->isChecked());
    select("20260101120000003");
    EXPECT_FALSE(formatting->isVisible());
    EXPECT_TRUE(boldAt(doc, 8));
    select("20260101120000001");
    // The formatting choice is not kept: after another clip is shown, this one comes back plain
    // and read-only.
    EXPECT_FALSE(formatting->isChecked());
    EXPECT_TRUE(editor->isReadOnly());

    // A large plain text has no formatting to show.
    select("20260101120000002");
    EXPECT_FALSE(formatting->isVisible());
}

// One line of megabytes is shown in rows of which only those in view are shaped; the text
// found, copied, saved and clicked in is the clip's, row ends and all.
TEST_F(ViewerTest, AVeryLongLineIsShapedOnlyWhereItIsSeen) {
    // One line over 3,000,000 characters, with no line break, ending with "needle at the end".
    QString text = QStringLiteral("start ");
    for (int i = 0; text.size() < 3'000'000; ++i)
        text += QStringLiteral("w%1 ").arg(i);
    text += QStringLiteral("needle at the end");
    fill({{"20260101120000001", "Text", text.toUtf8(), {}}});
    select("20260101120000001");
    settle();
    auto* editor = EditView(*w);
    QTextDocument& doc = *editor->document();
    // The line is shown through LazyTextLayout, which splits it into rows of its own.
    auto* layout = dynamic_cast<LazyTextLayout*>(doc.documentLayout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(editor->toPlainText(), text);
    // Characters the editor's blocks have shaped: none of the long line's.
    const auto shapedChars = [&doc] {
        qsizetype n = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (int i = 0; b.layout() && i < b.layout()->lineCount(); ++i)
                n += b.layout()->lineAt(i).textLength();
        return n;
    };
    EXPECT_LT(shapedChars(), 100'000);
    // The layout has shaped at least one of its rows, and fewer than 200.
    EXPECT_GT(layout->shapedRows(), 0);
    EXPECT_LT(layout->shapedRows(), 200);
    // The caret's row in view, and a click on it hits the caret's place.
    const auto caretInView = [&] {
        // The layout's caret rectangle is in document coordinates; subtracting the scroll bar
        // values gives viewport coordinates.
        return layout->caretRect(editor->textCursor().position())
            .translated(-editor->horizontalScrollBar()->value(),
                        -editor->verticalScrollBar()->value())
            .toAlignedRect();
    };

    ASSERT_TRUE(editor->find(QStringLiteral("needle at")));
    QApplication::processEvents();
    const int found = editor->textCursor().selectionStart();
    EXPECT_EQ(found, text.indexOf(QStringLiteral("needle at")));
    EXPECT_TRUE(editor->viewport()->rect().contains(caretInView().center()));
    // Clicking the caret's centre maps back to the caret's own position.
    EXPECT_EQ(editor->cursorForPosition(caretInView().center()).position(),
              editor->textCursor().position());
    EXPECT_LT(layout->shapedRows(), 200);

    // Sent, not simulated: a simulated shift would stay down for the tests after this one.
    const auto key = [editor](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, k, modifiers);
        QApplication::sendEvent(editor, &release);
    };
    // A row down and up again within the line.
    QTextCursor c(&doc);
    // 10 characters into row 100. Down lands near the same column of row 101, and Shift+Up near
    // the start point, each within 8 characters.
    c.setPosition(kRowChars * 100 + 10);
    editor->setTextCursor(c);
    key(Qt::Key_Down);
    EXPECT_NEAR(editor->textCursor().position(), kRowChars * 101 + 10, 8);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_NEAR(editor->textCursor().position(), kRowChars * 100 + 10, 8);
    // From the last character of row 99, Right reaches the start of row 100 and Shift+Right
    // selects its first character. Left leaves the caret at kRowChars × 100.
    c.setPosition(kRowChars * 100 - 1);
    editor->setTextCursor(c);
    key(Qt::Key_Right);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(editor->textCursor().selectedText(), text.mid(kRowChars * 100, 1));
    key(Qt::Key_Left);
    EXPECT_EQ(editor->textCursor().position(), kRowChars * 100);
    EXPECT_TRUE(editor->viewport()->rect().contains(caretInView().center()));

    // Copied across row ends: the clip's characters.
    c.setPosition(kRowChars * 5 - 30);
    c.setPosition(kRowChars * 7 + 30, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    editor->copy();
    // Copied from row 5 to row 7: exactly 2 × kRowChars + 60 characters of the clip, with nothing
    // added at the row ends.
    EXPECT_EQ(QApplication::clipboard()->text(), text.mid(kRowChars * 5 - 30, 2 * kRowChars + 60));

    // Shown and left: nothing written. Edited: the whole line saved with the edit. (The copy
    // above was captured as a clip of its own and shown.)
    select("20260101120000001");
    const QByteArray before = item(w->stores().ClipData, "20260101120000001");
    w->EditViewExit();
    EXPECT_EQ(item(w->stores().ClipData, "20260101120000001"), before);
    // The insertion goes straight into the document through the cursor; leaving saves the whole
    // line with "typed" at kRowChars × 3.
    c.setPosition(kRowChars * 3);
    c.insertText(QStringLiteral("typed"));
    w->EditViewExit();
    EXPECT_EQ(clipText("20260101120000001"),
              QString(text).insert(kRowChars * 3, QStringLiteral("typed")));
    EXPECT_LT(shapedChars(), 100'000);
}

// In a large clip many lines share a block: an address ends with its line, and one on a later
// line of the block is found too.
TEST_F(ViewerTest, AnAddressOnALineOfALargeClipEndsWithTheLine) {
    QString text = largeText(20000);
    const QString address = QStringLiteral("http://example.org/x");
    const qsizetype at = text.indexOf(QStringLiteral("line 101 "));
    text.insert(at - 1, QStringLiteral(" see ") + address);
    fill({{"20260101120000001", "Text", text.toUtf8(), {}}});
    select("20260101120000001");
    auto* editor = w->findChild<QTextEdit*>(QStringLiteral("EditView"));
    ASSERT_TRUE(editor);
    QTextCursor c(editor->document());
    // at − 1 is where the insertion starts; + 5 skips " see " and + 4 lands inside "http".
    c.setPosition(int(at - 1 + 5 + 4));
    editor->setTextCursor(c);
    editor->ensureCursorVisible();
    QApplication::processEvents();
    const QRect r = editor->cursorRect(c);
    w->EditViewMouseMove(QPoint(r.x() + 2, r.center().y()));
    ASSERT_TRUE(w->EditViewMouseDown());
    ASSERT_EQ(launcher.opened().size(), 1);
    // The launcher gets exactly the address, with nothing of the next line.
    EXPECT_EQ(launcher.opened().first(), QUrl(address));
}

} // namespace
} // namespace scrapwell

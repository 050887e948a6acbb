// Save As, merging clips and exporting the list: the file forms on their own, then the
// commands against the main window's real stores and widgets.

#include "content/editcache.h"
#include "content/imagecache.h"
#include "model/detailrecord.h"
#include "output/clipfiles.h"
#include "output/listexport.h"
#include "output/widgets/outputcommands.h"
#include "platform/fake/fakeurllauncher.h"
#include "scriptedmessages.h"
#include "search/widgets/filterbox.h"
#include "settings/settingsbackend.h"
#include "shownwindow.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using namespace test::parts;

using test::bmpOf;

const QString kCategory = QStringLiteral("000001000000Scrapwell");

// ---- The commands in the window ----

class OutputTest : public test::ShownMainWindowTest {
protected:
    // Wraps storeClip so each test can store a clip with a key, a type and raw bytes. The fourth
    // field stays empty and the name goes last; in the export test that name is the caption the
    // list shows and the CSV line starts with.
    void store(const char* key, const char* type, const QByteArray& data,
               const QString& name = QString()) {
        storeClip({key, type, data, {}, name});
    }
    // Every file the commands write lands in the profile's temporary directory. A name with a
    // subpath, such as "no/such/list.txt", points at a folder that was never made, so writing to
    // it fails.
    QString file(const char* name) {
        return profile.tmpDir() + QLatin1Char('/') + QLatin1String(name);
    }
    // A file that cannot be opened reads as an empty array. A missing output then shows up as a
    // failed comparison, not as an error in the helper.
    static QByteArray read(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The stored text of a clip, as the editor would show it.
    QString storedText(const QString& key) {
        // LocateKey puts the store on the clip's item, and ReadItem reads whatever item is
        // located, so the two calls must stay in this order. An absent key returns a marker text
        // instead, so a wrong key fails the comparison visibly.
        std::string content;
        if (!w->stores().ClipData.LocateKey(key.toStdString()))
            return QStringLiteral("<missing>");
        w->stores().ClipData.ReadItem(content);
        // Loading the stored bytes into an EditCache turns rich or plain content into the plain
        // text the editor shows. That lets a merged RTF clip be compared as characters.
        EditCache cache;
        cache.load(QByteArray::fromStdString(content));
        return cache.plainText();
    }
};

TEST_F(OutputTest, ExportWritesTheListAsItStandsByExtension) {
    store("20260101100000001", "Text", "alpha", QStringLiteral("<b>alpha</b>"));
    store("20260101100000002", "Text", "beta", QStringLiteral("beta"));
    // Filling the list puts both clips in it. Typing "alpha" into the filter box then leaves one
    // row, and the export must write only that row.
    w->FillClipList();
    // Filtered rows are the list as it stands.
    auto* filter = w->findChild<ClipFilterBox*>();
    ASSERT_NE(filter, nullptr);
    filter->setText(QStringLiteral("alpha"));
    ASSERT_EQ(clipList(*w)->rowCount(), 1);
    EXPECT_TRUE(action(*w, "mnuExportList")->isEnabled());

    // The extension picks the form, case ignored for ".CSV". A ".html" name gives a table, and
    // ".xls" writes nothing at all and shows no message.
    const QString csv = file("list.CSV");
    const QString htm = file("list.html");
    const QString other = file("list.xls");
    for (const QString& name : {csv, htm, other}) {
        // Each trigger gets its own queued file answer. A leftOver of 0 afterwards proves every
        // answer was used by a dialog.
        messages.answerFile(name);
        action(*w, "mnuExportList")->trigger();
    }
    // The CSV fields are tab separated: the caption, size 5 (the five bytes of "alpha"), a date
    // column, the window, the type, an empty field and the clip key. The line ends in CRLF.
    EXPECT_EQ(read(csv), QByteArray("<b>alpha</b>\t5\t01/02/2026 10:00:00\tEditor\tText\t\t"
                                    "20260101100000001\r\n"));
    const QByteArray html = read(htm);
    // In the HTML the caption is escaped and set in bold. The absence of "beta" shows the
    // filtered-out row was not exported.
    EXPECT_TRUE(html.contains("<td nowrap><B>&lt;b&gt;alpha&lt;/b&gt;</B></td>")) << html.data();
    EXPECT_FALSE(html.contains("beta"));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(messages.messages(), QStringList());
    EXPECT_EQ(messages.leftOver(), 0u);

    // Cancelled: nothing; a file that cannot be written: the error is shown.
    messages.answerFile(std::nullopt);
    action(*w, "mnuExportList")->trigger();
    messages.answerFile(file("no/such/list.txt"));
    action(*w, "mnuExportList")->trigger();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages()[0].startsWith(QStringLiteral("Could not write ")));
}

TEST_F(OutputTest, SaveAsWritesTheShownPictureOrText) {
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    store("20260101100000001", "Bitmap", bmpOf(image));
    store("20260101100000002", "Text",
          "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Rich {\\b text}\\par second}");
    w->FillClipList();

    selectClips({"20260101100000001"});
    ASSERT_TRUE(action(*w, "mnuSaveAs")->isEnabled());
    struct Case {
        const char* name;
        const char* magic;
    };
    // The JPEG signature appears for both ".jpg" and ".JPG", so the extension check ignores case.
    // A ".png" name still gives bytes starting with "BM". In every case the picture reads back at
    // its stored 30 by 20 pixels.
    for (const Case& c : {Case{"pic.jpg", "\xff\xd8\xff"}, Case{"pic.JPG", "\xff\xd8\xff"},
                          Case{"pic.png", "BM"}}) {
        messages.answerFile(file(c.name));
        action(*w, "popSaveAs")->trigger();
        const QByteArray bytes = read(file(c.name));
        EXPECT_TRUE(bytes.startsWith(c.magic)) << c.name;
        EXPECT_EQ(QImage::fromData(bytes).size(), QSize(30, 20)) << c.name;
    }

    selectClips({"20260101100000002"});
    // Save As reaches the same command through mnuSaveAs, popSaveAs and vpSaveAs. The ".rtf" file
    // keeps the RTF with its bold control word. The ".txt" file is the plain text with "\par"
    // turned into CRLF and a trailing CRLF added.
    messages.answerFile(file("clip.rtf"));
    action(*w, "mnuSaveAs")->trigger();
    messages.answerFile(file("clip.txt"));
    action(*w, "vpSaveAs")->trigger();
    EXPECT_TRUE(read(file("clip.rtf")).startsWith("{\\rtf1"));
    EXPECT_TRUE(read(file("clip.rtf")).contains("\\b"));
    EXPECT_EQ(read(file("clip.txt")), QByteArray("Rich text\r\nsecond\r\n"));

    // The comments tab shown: no dialog, nothing saved.
    tc1(*w)->setCurrentIndex(1);
    // With the comments tab current, Save As opens no dialog. No answer was queued after the
    // clear, so leftOver 0 means nothing asked for one.
    w->tc1Change(true);
    messages.clear();
    action(*w, "mnuSaveAs")->trigger();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(messages.leftOver(), 0u);
}

TEST_F(OutputTest, MergeJoinsTheSelectedTextClipsInListOrder) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    store("20260101100000001", "Text", "{\\rtf1\\ansi\\f0\\fs40 {\\b older}}");
    store("20260101100000002", "Bitmap", bmpOf(image));
    store("20260101100000003", "Text", "newer\r\nlines");
    store("20260101100000004", "Text", "not selected");
    w->FillClipList();

    // The merge commands follow the first selected row's type: a text row enables them.
    selectClips({"20260101100000003", "20260101100000002", "20260101100000001"});
    ASSERT_TRUE(action(*w, "mnuMergeToClip")->isEnabled());
    const int before = clipList(*w)->rowCount();
    // The merge adds one row on top. Its text is 21 characters: three CRLF pairs plus "newer",
    // "lines" and "older". The text follows the list's order, not the order the keys were passed
    // to selectClips, and the bitmap contributes no text.
    action(*w, "popMergeToClip")->trigger();
    ASSERT_EQ(clipList(*w)->rowCount(), before + 1);
    const ClipListRow top = clipList(*w)->row(0);
    const QString merged = QStringLiteral("\r\nnewer\r\nlines\r\nolder");
    EXPECT_EQ(top.caption, kMergedClipName);
    EXPECT_EQ(top.size, QString::number(merged.size()));
    EXPECT_EQ(top.type, QStringLiteral("Text"));
    EXPECT_EQ(top.window, QStringLiteral("Scrapwell"));
    EXPECT_EQ(storedText(top.clipKey), merged);
    // One uniform font: DefFont and DefSize, no bold left.
    QTextCursor at(&w->clipCreator().editCache().document());
    at.movePosition(QTextCursor::End);
    at.movePosition(QTextCursor::Left); // inside "older", bold in its clip
    EXPECT_EQ(at.charFormat().fontFamilies().toStringList().value(0), w->settings().defFont);
    // The point size is cut to an int before it is compared with the integer defSize setting.
    EXPECT_EQ(int(at.charFormat().fontPointSize()), w->settings().defSize);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(tc1(*w)->currentIndex(), 0);

    selectClips({"20260101100000003", "20260101100000001"});
    // Two file answers for two merges. The ".txt" file is the merged text in UTF-8 plus a trailing
    // CRLF, and the ".rtf" file is written as RTF.
    messages.answerFile(file("merged.txt"));
    action(*w, "mnuMergeToFile")->trigger();
    messages.answerFile(file("merged.rtf"));
    action(*w, "mnuMergeToFile")->trigger();
    EXPECT_EQ(read(file("merged.txt")), merged.toUtf8() + "\r\n");
    EXPECT_TRUE(read(file("merged.rtf")).startsWith("{\\rtf1"));
    EXPECT_EQ(messages.leftOver(), 0u);
}

TEST_F(OutputTest, MergingOnlyBitmapsMakesAnEmptyClip) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    store("20260101100000001", "Text", "text");
    store("20260101100000002", "Bitmap", bmpOf(image));
    w->FillClipList();
    selectClips({"20260101100000002"});
    // The menus offer merging only with a text row first; the merge itself takes any selection.
    auto* output = w->findChild<ClipOutputCommands*>();
    ASSERT_NE(output, nullptr);
    const int before = clipList(*w)->rowCount();
    // The merge is called directly because the menu items stay off when a bitmap row comes first.
    // A selection with no text yields a row of size "0" whose stored text is empty.
    output->MergeSelectedClips(false);
    ASSERT_EQ(clipList(*w)->rowCount(), before + 1);
    EXPECT_EQ(clipList(*w)->row(0).caption, kMergedClipName);
    EXPECT_EQ(clipList(*w)->row(0).size, QStringLiteral("0"));
    EXPECT_EQ(storedText(clipList(*w)->row(0).clipKey), QString());
}

} // namespace
} // namespace scrapwell

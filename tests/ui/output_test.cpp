// Save As, merging clips and exporting the list: the file forms on their own, then the
// commands against the main window's real stores and widgets.

#include "content/editcache.h"
#include "content/imagecache.h"
#include "model/detailrecord.h"
#include "platform/fake/fakeurllauncher.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "shownwindow.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"
#include "ui/clipoutput.h"
#include "ui/filterbox.h"
#include "ui/listexport.h"
#include "ui/main.h"
#include "ui/outputcommands.h"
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

ClipListRow listRow(const QString& name, const QString& url, const QString& key,
                    const QString& window = QStringLiteral("Editor"), int icon = kIconTextClip) {
    return {name,
            QStringLiteral("12"),
            QStringLiteral("01/02/2026 10:00:00"),
            window,
            QStringLiteral("Text"),
            url,
            key,
            icon};
}

ExportedList twoRows() {
    ExportedList list;
    list.rows = {listRow(QStringLiteral("first\r\nline"),
                         QStringLiteral("http://example.org/a?b=1"), QStringLiteral("K1"),
                         QStringLiteral("Kate"), kIconUrlClip),
                 listRow(QString(), QString(), QStringLiteral("K2"))};
    list.captions = {QStringLiteral("Name"),
                     QStringLiteral("Size"),
                     QStringLiteral("Date"),
                     QStringLiteral("Window"),
                     QStringLiteral("Type"),
                     QStringLiteral("URL"),
                     QString()};
    list.widths = {150, 50, 120, 100, 40, 120, 0};
    list.headerColour = QColor(0x12, 0xab, 0x0f);
    return list;
}

QString text(const std::optional<QByteArray>& bytes) {
    return bytes ? QString::fromUtf8(*bytes) : QStringLiteral("<none>");
}

// ---- File forms ----

TEST(ListExport, FormatFollowsTheExtensionOnly) {
    const std::pair<const char*, ExportFormat> cases[] = {
        {"/tmp/a.txt", ExportFormat::Cells},     {"/tmp/a.TXT", ExportFormat::Cells},
        {"/tmp/a.csv", ExportFormat::Delimited}, {"/tmp/a.Csv", ExportFormat::Delimited},
        {"/tmp/a.htm", ExportFormat::Html},      {"/tmp/a.HTML", ExportFormat::Html},
        {"/tmp/a.xls", ExportFormat::None},      {"/tmp/a", ExportFormat::None},
        {"/tmp/a.txt.bak", ExportFormat::None},  {"/tmp/txt", ExportFormat::None},
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ(exportFormatOf(QString::fromLatin1(name)), format) << name;
}

TEST(ListExport, CellFileListsCountsWidthsAndNonEmptyCells) {
    const QString cells = text(exportCells(twoRows()));
    EXPECT_EQ(cells, QStringLiteral("7,2\r\ncw 0,150\r\ncw 1,50\r\ncw 2,120\r\ncw 3,100\r\n"
                                    "cw 4,40\r\ncw 5,120\r\ncw 6,0\r\n"
                                    "0,0,10,first\t\bline\r\n"
                                    "1,0,-1,12\r\n2,0,-1,01/02/2026 10:00:00\r\n3,0,-1,Kate\r\n"
                                    "4,0,-1,Text\r\n5,0,-1,http://example.org/a?b=1\r\n"
                                    "6,0,-1,K1\r\n"
                                    "1,1,-1,12\r\n2,1,-1,01/02/2026 10:00:00\r\n"
                                    "3,1,-1,Editor\r\n4,1,-1,Text\r\n6,1,-1,K2\r\n")
                         .replace(QLatin1Char('\b'), QChar(8)));
}

TEST(ListExport, EmptyListWritesOnlyTheCellFileHead) {
    ExportedList empty = twoRows();
    empty.rows.clear();
    EXPECT_EQ(text(exportList(empty, ExportFormat::Cells)),
              QStringLiteral("7,0\r\ncw 0,150\r\ncw 1,50\r\ncw 2,120\r\ncw 3,100\r\ncw 4,40\r\n"
                             "cw 5,120\r\ncw 6,0\r\n"));
    EXPECT_FALSE(exportList(empty, ExportFormat::Delimited));
    EXPECT_FALSE(exportList(empty, ExportFormat::Html));
    EXPECT_FALSE(exportList(twoRows(), ExportFormat::None));
}

TEST(ListExport, DelimitedRowsKeepOneLineEachWhateverTheFieldsHold) {
    ExportedList list = twoRows();
    list.rows[1].window = QStringLiteral("tab\there\rand\nthere");
    EXPECT_EQ(text(exportDelimited(list)),
              QStringLiteral("first  line\t12\t01/02/2026 10:00:00\tKate\tText\t"
                             "http://example.org/a?b=1\tK1\r\n"
                             "\t12\t01/02/2026 10:00:00\ttab here and there\tText\t\tK2\r\n"));
}

TEST(ListExport, HtmlTableEscapesCellsAndLinksOnlyWebAndMailAddresses) {
    ExportedList list = twoRows();
    list.rows[0].caption = QStringLiteral("first");
    const QString html = text(exportHtml(list));
    const QStringList lines = html.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6) << html.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("<table border=1 cellspacing=0 width=100%>"));
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("<tr><td nowrap BGCOLOR=#12AB0F><B>Name</B></td><td nowrap BGCOLOR=")));
    EXPECT_TRUE(
        lines[1].endsWith(QStringLiteral("<td nowrap BGCOLOR=#12AB0F><B><BR></B></td></tr>")));
    // The URL cell: blue, underlined, a link to the whole address showing what follows "://".
    EXPECT_TRUE(lines[2].contains(QStringLiteral(
        "<td nowrap><font color=#0000FF><U><A HREF=\"http://example.org/a?b=1\">example.org/a?b=1"
        "</A></U></font></td>")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("<tr><td nowrap><B>first</B></td>")));
    EXPECT_EQ(lines[3], QStringLiteral("<tr><td nowrap><br></td><td nowrap>12</td><td nowrap>"
                                       "01/02/2026 10:00:00</td><td nowrap>Editor</td><td nowrap>"
                                       "Text</td><td nowrap><BR></td><td nowrap>K2</td></tr>"));
    EXPECT_EQ(lines[4], QStringLiteral("</table><p>"));
    EXPECT_EQ(lines[5], QString());

    struct Case {
        const char* cell;
        bool linksDisabled;
        const char* content;
    };
    const Case cases[] = {
        {"<script>alert(1)</script>", false, "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"say \"hi\" & go", false, "say &quot;hi&quot; &amp; go"},
        {"https://x.org/\"><script>", false,
         "<A HREF=\"https://x.org/&quot;&gt;&lt;script&gt;\">x.org/&quot;&gt;&lt;script&gt;</A>"},
        {"FTP://files.org/a", false, "<A HREF=\"FTP://files.org/a\">files.org/a</A>"},
        {"mailto:me@example.org", false, "<A HREF=\"mailto:me@example.org\">me@example.org</A>"},
        {"javascript://%0aalert(1)", false, "javascript://%0aalert(1)"},
        {"file:///etc/passwd", false, "file:///etc/passwd"},
        {"see http://x.org", false, "see http://x.org"},
        {"http://x.org", true, "http://x.org"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(htmlCellContent(QString::fromUtf8(c.cell), c.linksDisabled),
                  QString::fromUtf8(c.content))
            << c.cell;
    // A long address shows at most 255 characters.
    const QString longUrl = QStringLiteral("http://") + QString(300, QLatin1Char('a'));
    EXPECT_TRUE(htmlCellContent(longUrl, false)
                    .endsWith(QStringLiteral("\">") + QString(255, QLatin1Char('a')) +
                              QStringLiteral("</A>")));
}

TEST(ClipOutput, FileFormsFollowTheExtension) {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::pair<const char*, bool> pictures[] = {
        {"a.jpg", true}, {"a.JPG", true}, {"a.jpeg", false}, {"a.bmp", false}, {"a", false}};
    for (const auto& [name, jpeg] : pictures) {
        const QByteArray bytes = pictureFileBytes(image, QString::fromLatin1(name));
        EXPECT_EQ(bytes.startsWith("\xff\xd8\xff"), jpeg) << name;
        EXPECT_EQ(bytes.startsWith("BM"), !jpeg) << name;
        const QImage back = QImage::fromData(bytes);
        ASSERT_EQ(back.size(), image.size()) << name;
        EXPECT_GT(qRed(back.pixel(2, 2)), 200) << name;
    }
    EXPECT_TRUE(isRtfFileName(QStringLiteral("x.RTF")));
    EXPECT_FALSE(isRtfFileName(QStringLiteral("x.txt")));
    EXPECT_EQ(textFileBytes(QStringLiteral("a\nb\r\nc\rd")), QByteArray("a\r\nb\r\nc\r\nd\r\n"));
}

TEST(ClipOutput, AtomicWriteReplacesWholeOrLeavesTheFileAlone) {
    test::TestProfile profile;
    const QString name = profile.tmpDir() + QStringLiteral("/out.txt");
    EXPECT_EQ(writeFileAtomically(name, "first"), QString());
    EXPECT_EQ(writeFileAtomically(name, "second"), QString());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    // A folder that does not exist: an error, and nothing is left behind.
    const QString missing = profile.tmpDir() + QStringLiteral("/no/such/out.txt");
    EXPECT_FALSE(writeFileAtomically(missing, "x").isEmpty());
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(QDir(profile.tmpDir()).entryList(QDir::Files), QStringList{"out.txt"});
}

// ---- The commands in the window ----

class OutputTest : public test::ShownMainWindowTest {
protected:
    void store(const char* key, const char* type, const QByteArray& data,
               const QString& name = QString()) {
        storeClip({key, type, data, {}, name});
    }
    QString file(const char* name) {
        return profile.tmpDir() + QLatin1Char('/') + QLatin1String(name);
    }
    static QByteArray read(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The stored text of a clip, as the editor would show it.
    QString storedText(const QString& key) {
        std::string content;
        if (!w->stores().ClipData.LocateKey(key.toStdString()))
            return QStringLiteral("<missing>");
        w->stores().ClipData.ReadItem(content);
        EditCache cache;
        cache.load(QByteArray::fromStdString(content));
        return cache.plainText();
    }
};

TEST_F(OutputTest, ExportWritesTheListAsItStandsByExtension) {
    store("20260101100000001", "Text", "alpha", QStringLiteral("<b>alpha</b>"));
    store("20260101100000002", "Text", "beta", QStringLiteral("beta"));
    w->FillClipList();
    // Filtered rows are the list as it stands.
    auto* filter = w->findChild<ClipFilterBox*>();
    ASSERT_NE(filter, nullptr);
    filter->setText(QStringLiteral("alpha"));
    ASSERT_EQ(clipList(*w)->rowCount(), 1);
    EXPECT_TRUE(action(*w, "mnuExportList")->isEnabled());

    const QString csv = file("list.CSV");
    const QString htm = file("list.html");
    const QString other = file("list.xls");
    for (const QString& name : {csv, htm, other}) {
        messages.answerFile(name);
        action(*w, "mnuExportList")->trigger();
    }
    EXPECT_EQ(read(csv), QByteArray("<b>alpha</b>\t5\t01/02/2026 10:00:00\tEditor\tText\t\t"
                                    "20260101100000001\r\n"));
    const QByteArray html = read(htm);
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
    for (const Case& c : {Case{"pic.jpg", "\xff\xd8\xff"}, Case{"pic.JPG", "\xff\xd8\xff"},
                          Case{"pic.png", "BM"}}) {
        messages.answerFile(file(c.name));
        action(*w, "popSaveAs")->trigger();
        const QByteArray bytes = read(file(c.name));
        EXPECT_TRUE(bytes.startsWith(c.magic)) << c.name;
        EXPECT_EQ(QImage::fromData(bytes).size(), QSize(30, 20)) << c.name;
    }

    selectClips({"20260101100000002"});
    messages.answerFile(file("clip.rtf"));
    action(*w, "mnuSaveAs")->trigger();
    messages.answerFile(file("clip.txt"));
    action(*w, "vpSaveAs")->trigger();
    EXPECT_TRUE(read(file("clip.rtf")).startsWith("{\\rtf1"));
    EXPECT_TRUE(read(file("clip.rtf")).contains("\\b"));
    EXPECT_EQ(read(file("clip.txt")), QByteArray("Rich text\r\nsecond\r\n"));

    // The comments tab shown: no dialog, nothing saved.
    tc1(*w)->setCurrentIndex(1);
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
    EXPECT_EQ(int(at.charFormat().fontPointSize()), w->settings().defSize);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(tc1(*w)->currentIndex(), 0);

    selectClips({"20260101100000003", "20260101100000001"});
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
    output->MergeSelectedClips(false);
    ASSERT_EQ(clipList(*w)->rowCount(), before + 1);
    EXPECT_EQ(clipList(*w)->row(0).caption, kMergedClipName);
    EXPECT_EQ(clipList(*w)->row(0).size, QStringLiteral("0"));
    EXPECT_EQ(storedText(clipList(*w)->row(0).clipKey), QString());
}

} // namespace
} // namespace scrapwell

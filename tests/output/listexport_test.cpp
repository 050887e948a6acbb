/*
 * Tests exporting the clip list in three forms chosen by file extension: a cell file of column
 * widths and non-empty cells, tab-delimited rows, and an HTML table. Each export returns the
 * bytes, or nothing when that form writes no output. The helpers build a two-row list. The first
 * row has a multi-line name, a URL and a different icon, and the second has an empty name and URL.
 */
#include "output/listexport.h"

#include <QColor>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

// Fills a row in the field order name, size, date, window, type, URL, key and icon, with fixed
// size, date and type values.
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
    // The seventh column has no caption and zero width, yet its key values are still exported.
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
    // Only the last suffix counts and case is ignored. txt gives Cells, csv gives Delimited, and
    // htm or html gives Html; a name with no dot gives None.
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
    // The head gives the column count and row count, then one cw line per column width. Each
    // non-empty cell follows as column,row,icon,text, with the icon set on column 0 (10 here) and
    // -1 elsewhere, so row 1 loses its empty name and URL cells. The name's CRLF becomes a tab and
    // character 8, which keeps the cell on one line.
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
    // Delimited and HTML exports of an empty list produce nothing, and None produces nothing even
    // with rows.
    EXPECT_FALSE(exportList(empty, ExportFormat::Delimited));
    EXPECT_FALSE(exportList(empty, ExportFormat::Html));
    EXPECT_FALSE(exportList(twoRows(), ExportFormat::None));
}

TEST(ListExport, DelimitedRowsKeepOneLineEachWhateverTheFieldsHold) {
    ExportedList list = twoRows();
    list.rows[1].window = QStringLiteral("tab\there\rand\nthere");
    // No header row is written. Every CR, LF and tab inside a field becomes a space, so a CRLF
    // turns into two spaces, and each row ends with CRLF.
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
    // Six pieces: the table start, the header, two rows, the table end, and the empty text after
    // the final CRLF.
    ASSERT_EQ(lines.size(), 6) << html.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("<table border=1 cellspacing=0 width=100%>"));
    // Header cells are bold on the header colour, written as uppercase #RRGGBB, so 0x12, 0xab,
    // 0x0f gives #12AB0F. An empty caption becomes a BR tag.
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("<tr><td nowrap BGCOLOR=#12AB0F><B>Name</B></td><td nowrap BGCOLOR=")));
    EXPECT_TRUE(
        lines[1].endsWith(QStringLiteral("<td nowrap BGCOLOR=#12AB0F><B><BR></B></td></tr>")));
    // The URL cell: blue, underlined, a link to the whole address showing what follows "://".
    EXPECT_TRUE(lines[2].contains(QStringLiteral(
        "<td nowrap><font color=#0000FF><U><A HREF=\"http://example.org/a?b=1\">example.org/a?b=1"
        "</A></U></font></td>")))
        << lines[2].toStdString();
    // The name column is bold.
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
    // Cell text is HTML-escaped. A cell starting with http, https or ftp followed by :// (in any
    // case), or with mailto:, becomes a link whose shown text omits that prefix. javascript: and
    // file: addresses, text before the address, and linksDisabled all give escaped plain text.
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
    // The part after "://" is 300 a's, and the shown link text is cut to 255 of them.
    EXPECT_TRUE(htmlCellContent(longUrl, false)
                    .endsWith(QStringLiteral("\">") + QString(255, QLatin1Char('a')) +
                              QStringLiteral("</A>")));
}

} // namespace
} // namespace scrapwell

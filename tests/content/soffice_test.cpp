// Opens written RTF in LibreOffice Writer and checks what it reads: the text of every
// document, and formatting, tables, pictures and links through its flat document format.
#include "content/editcache.h"
#include "content/rtfwriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace scrapwell {
namespace {

QTextCharFormat fmt(const QString& family = "Arial", qreal points = 10) {
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setFontPointSize(points);
    return f;
}

void buildFormatting(QTextDocument& doc) {
    QTextCursor c(&doc);
    QTextCharFormat f = fmt();
    c.insertText("plain ", f);
    f.setFontWeight(QFont::Bold);
    c.insertText("bold", f);
    f = fmt();
    c.insertText(" ", f);
    f.setFontItalic(true);
    c.insertText("italic", f);
    f = fmt();
    c.insertText(" ", f);
    f.setFontUnderline(true);
    c.insertText("under", f);
    f = fmt();
    c.insertText(" ", f);
    f.setFontStrikeOut(true);
    c.insertText("struck", f);
    f = fmt();
    f.setForeground(QColor(0xC0, 0x10, 0x20));
    c.insertText(" red", f);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    c.insertText("big times", fmt("Times New Roman", 20));
    QTextBlockFormat indented;
    indented.setLeftMargin(48); // half an inch
    c.insertBlock(indented);
    QTextCharFormat bg = fmt();
    bg.setBackground(QColor(0xFF, 0xFF, 0x00));
    c.insertText("marked", bg);
    c.insertText(QString("\tafter tab") + QChar(QChar::LineSeparator) + "next line", fmt());
}

const QString kUnicodeText =
    QString::fromUtf8("caf\u00e9 na\u00efve \u20ac \u2013 \u201cquoted\u201d\n"
                      "\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440\n"
                      "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1\n"
                      "\u4e2d\u6587\u5b57\u7b26 \u3053\u3093\u306b\u3061\u306f\n"
                      "emoji \U0001F600 and \U0001F44D end\n"
                      "braces {x} and back\\slash");

void buildUnicode(QTextDocument& doc) {
    QTextCursor c(&doc);
    c.insertText(kUnicodeText, fmt());
}

void buildTable(QTextDocument& doc) {
    QTextCursor c(&doc);
    c.insertText("above", fmt());
    QTextTableFormat tf;
    tf.setBorder(1);
    QTextTable* table = c.insertTable(2, 3, tf);
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 3; ++col)
            table->cellAt(r, col).firstCursorPosition().insertText(
                QString("r%1c%2").arg(r).arg(col), fmt());
    c.movePosition(QTextCursor::End);
    c.insertText("below", fmt());
}

void buildImage(QTextDocument& doc) {
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(QColor(0, 90, 200));
    doc.addResource(QTextDocument::ImageResource, QUrl("pic"), img);
    QTextCursor c(&doc);
    c.insertText("left ", fmt());
    QTextImageFormat imf;
    imf.setName("pic");
    c.insertImage(imf);
    c.insertText(" right", fmt());
}

void buildLink(QTextDocument& doc) {
    QTextCursor c(&doc);
    c.insertText("see ", fmt());
    QTextCharFormat link = fmt();
    link.setAnchor(true);
    link.setAnchorHref("https://example.com/page?a=1&b=2");
    c.insertText("the page", link);
    c.insertText(" here", fmt());
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs soffice headless with its profile under home; env adds to the environment.
void runSoffice(const QString& home, const QStringList& args, const QProcessEnvironment& env = {}) {
    QProcess p;
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert("HOME", home);
    for (const QString& name : env.keys())
        all.insert(name, env.value(name));
    p.setProcessEnvironment(all);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("soffice", QStringList{"--headless", "--norestore"} + args);
    ASSERT_TRUE(p.waitForStarted(30000))
        << "soffice did not start: " << p.errorString().toStdString();
    ASSERT_TRUE(p.waitForFinished(240000)) << "soffice did not finish";
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}

// Converts every written document once to text and once to HTML, for all tests.
class LibreOffice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        QDir(dir_->path()).mkpath("home");
        const std::map<QString, void (*)(QTextDocument&)> builders = {
            {"formatting", buildFormatting},
            {"unicode", buildUnicode},
            {"table", buildTable},
            {"image", buildImage},
            {"link", buildLink}};
        QStringList files;
        for (const auto& [name, build] : builders) {
            QTextDocument doc;
            build(doc);
            QString path = dir_->filePath(name + ".rtf");
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(writeRtf(doc));
            files << path;
        }
        convert("txt:Text (encoded):UTF8", files);
        // Writer's own flat format shows styles, tables, pictures and links as it read them.
        convert("fodt", files);
    }

    static void TearDownTestSuite() { dir_.reset(); }

    static void convert(const QString& filter, const QStringList& files) {
        runSoffice(dir_->filePath("home"),
                   QStringList{"--convert-to", filter, "--outdir", dir_->filePath("out")} + files);
    }

    static QString text(const QString& name) {
        QString t = QString::fromUtf8(readAll(dir_->filePath("out/" + name + ".txt")));
        if (t.startsWith(QChar(0xFEFF)))
            t.remove(0, 1);
        t.replace("\r\n", "\n");
        while (t.endsWith('\n'))
            t.chop(1);
        return t;
    }

    static QString odt(const QString& name) {
        return QString::fromUtf8(readAll(dir_->filePath("out/" + name + ".fodt")));
    }

    static std::unique_ptr<QTemporaryDir> dir_;
};

std::unique_ptr<QTemporaryDir> LibreOffice::dir_;

TEST_F(LibreOffice, ReadsUnicodeText) {
    EXPECT_EQ(text("unicode"), kUnicodeText);
}

// The properties of the automatic style named by the element that holds exactly content.
QString styleOf(const QString& odt, const QString& element, const QString& content) {
    QRegularExpressionMatch m =
        QRegularExpression("<text:" + element + " text:style-name=\"(\\w+)\">" +
                           QRegularExpression::escape(content) + "<")
            .match(odt);
    if (!m.hasMatch())
        return QString();
    QRegularExpressionMatch style =
        QRegularExpression("<style:style style:name=\"" + m.captured(1) +
                           "\"[^>]*>\\s*(<style:[a-z-]*properties[^>]*>)")
            .match(odt);
    return style.captured(1);
}

TEST_F(LibreOffice, ReadsFormattedText) {
    EXPECT_EQ(text("formatting"), "plain bold italic under struck red\nbig times\n"
                                  "marked\tafter tab\nnext line");
    QString odt = LibreOffice::odt("formatting");
    struct Case {
        const char* element;
        const char* content;
        std::vector<const char*> properties;
    };
    const Case cases[] = {
        {"span", "plain ", {"style:font-name=\"Arial\"", "fo:font-size=\"10pt\""}},
        {"span", "bold", {"fo:font-weight=\"bold\""}},
        {"span", "italic", {"fo:font-style=\"italic\"", "fo:font-weight=\"normal\""}},
        {"span", "under", {"style:text-underline-style=\"solid\""}},
        {"span", "struck", {"style:text-line-through-style=\"solid\""}},
        {"span", " red", {"fo:color=\"#c01020\"", "style:text-line-through-style=\"none\""}},
        {"span", "big times", {"style:font-name=\"Times New Roman\"", "fo:font-size=\"20pt\""}},
        {"span", "marked", {"fo:background-color=\"#ffff00\"", "fo:font-size=\"10pt\""}},
    };
    for (const Case& c : cases) {
        QString props = styleOf(odt, c.element, c.content);
        for (const char* want : c.properties)
            EXPECT_TRUE(props.contains(want))
                << c.content << ": " << want << " not in " << props.toStdString();
    }
    QRegularExpression para("<style:style style:name=\"%1\"[^>]*>\\s*"
                            "<style:paragraph-properties[^>]*%2");
    auto paragraphHas = [&](const QString& start, const QString& property) {
        QRegularExpressionMatch m =
            QRegularExpression("<text:p text:style-name=\"(\\w+)\"><text:span[^>]*>" + start)
                .match(odt);
        return m.hasMatch() &&
               odt.contains(QRegularExpression(para.pattern().arg(m.captured(1), property)));
    };
    EXPECT_TRUE(paragraphHas("big times", "fo:text-align=\"center\"")) << odt.toStdString();
    EXPECT_TRUE(paragraphHas("marked", "fo:margin-left=\"0.5in\"")) << odt.toStdString();
}

TEST_F(LibreOffice, ReadsTable) {
    QString o = odt("table");
    QStringList rows;
    QRegularExpression row("<table:table-row[^>]*>(.*?)</table:table-row>",
                           QRegularExpression::DotMatchesEverythingOption);
    QRegularExpression cell("<table:table-cell[^>]*>\\s*<text:p[^>]*>(?:<text:span[^>]*>)?"
                            "([^<]*)");
    for (auto r = row.globalMatch(o); r.hasNext();) {
        QStringList cells;
        QString rowText = r.next().captured(1);
        for (auto c = cell.globalMatch(rowText); c.hasNext();)
            cells << c.next().captured(1);
        rows << cells.join(',');
    }
    EXPECT_EQ(rows, QStringList({"r0c0,r0c1,r0c2", "r1c0,r1c1,r1c2"})) << o.toStdString();
    EXPECT_EQ(text("table"), "above\nr0c0\nr0c1\nr0c2\nr1c0\nr1c1\nr1c2\nbelow");
}

TEST_F(LibreOffice, ReadsPicture) {
    EXPECT_EQ(text("image"), "left  right");
    QString o = odt("image");
    QRegularExpressionMatch m =
        QRegularExpression("<draw:frame[^>]*svg:width=\"([0-9.]+)in\" svg:height=\"([0-9.]+)in\""
                           "[^>]*><draw:image[^>]*>\\s*<office:binary-data>([^<]*)<")
            .match(o);
    ASSERT_TRUE(m.hasMatch()) << o.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 40 / 96.0, 0.001);
    EXPECT_NEAR(m.captured(2).toDouble(), 20 / 96.0, 0.001);
    QString base64 = m.captured(3);
    base64.remove(QRegularExpression("\\s"));
    QImage img = QImage::fromData(QByteArray::fromBase64(base64.toLatin1()));
    ASSERT_EQ(img.size(), QSize(40, 20));
    EXPECT_EQ(img.pixelColor(39, 19), QColor(0, 90, 200));
}

TEST_F(LibreOffice, ReadsHyperlink) {
    EXPECT_EQ(text("link"), "see the page here");
    QString o = odt("link");
    EXPECT_TRUE(o.contains(QRegularExpression(
        "<text:a [^>]*xlink:href=\"https://example.com/page\\?a=1&amp;b=2\"[^>]*>"
        "(<[^>]*>)*the page<")))
        << o.toStdString();
}

// --- Tables that come from LibreOffice and go back to it ---------------------------------------

constexpr const char* kOdfNamespaces =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
    R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3")";

QString writerCell(const char* style, const char* text) {
    return QString("<table:table-cell table:style-name=\"%1\"><text:p>%2</text:p>"
                   "</table:table-cell>")
        .arg(style, text);
}

// A Writer document whose table has the cell styles given row by row; before and after are
// paragraphs around it (none when empty).
QByteArray writerDocument(const char* before, const std::vector<std::vector<const char*>>& styles,
                          const char* after) {
    QString rows;
    int n = 0;
    for (const auto& row : styles) {
        rows += "<table:table-row>";
        for (const char* style : row) {
            ++n;
            rows += writerCell(style, QString("c%1").arg(n).toLatin1().constData());
        }
        rows += "</table:table-row>";
    }
    auto paragraph = [](const char* text) {
        return *text ? QString("<text:p>%1</text:p>").arg(text) : QString();
    };
    return QString(R"(<?xml version="1.0" encoding="UTF-8"?><office:document %1 )"
                   R"(office:mimetype="application/vnd.oasis.opendocument.text">)"
                   R"(<office:automatic-styles>)"
                   R"(<style:style style:name="T" style:family="table">)"
                   R"(<style:table-properties style:width="6in" table:align="left"/></style:style>)"
                   R"(<style:style style:name="None" style:family="table-cell">)"
                   R"(<style:table-cell-properties fo:border="none"/></style:style>)"
                   R"(<style:style style:name="Thin" style:family="table-cell">)"
                   R"(<style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>)"
                   R"(<style:style style:name="RedBottom" style:family="table-cell">)"
                   R"(<style:table-cell-properties fo:border-left="none" fo:border-top="none" )"
                   R"(fo:border-right="none" fo:border-bottom="1.5pt solid #ff0000"/>)"
                   R"(</style:style></office:automatic-styles><office:body><office:text>%2)"
                   R"(<table:table table:name="T1" table:style-name="T">)"
                   R"(<table:table-column table:number-columns-repeated="%3"/>%4</table:table>)"
                   R"(%5</office:text></office:body></office:document>)")
        .arg(kOdfNamespaces, paragraph(before), QString::number(styles.front().size()), rows,
             paragraph(after))
        .toUtf8();
}

QByteArray calcDocument() {
    return QString(R"(<?xml version="1.0" encoding="UTF-8"?><office:document %1 )"
                   R"(office:mimetype="application/vnd.oasis.opendocument.spreadsheet">)"
                   R"(<office:body><office:spreadsheet><table:table table:name="Sheet1">)"
                   R"(<table:table-column table:number-columns-repeated="3"/>)"
                   R"(<table:table-row>)"
                   R"(<table:table-cell office:value-type="string"><text:p>Name</text:p>)"
                   R"(</table:table-cell><table:table-cell office:value-type="string">)"
                   R"(<text:p>Qty</text:p></table:table-cell>)"
                   R"(<table:table-cell office:value-type="string"><text:p>Note</text:p>)"
                   R"(</table:table-cell></table:table-row><table:table-row>)"
                   R"(<table:table-cell office:value-type="string"><text:p>apple</text:p>)"
                   R"(</table:table-cell><table:table-cell office:value-type="float" )"
                   R"(office:value="3"><text:p>3</text:p></table:table-cell>)"
                   R"(<table:table-cell office:value-type="string"><text:p>red</text:p>)"
                   R"(</table:table-cell></table:table-row></table:table>)"
                   R"(</office:spreadsheet></office:body></office:document>)")
        .arg(kOdfNamespaces)
        .toUtf8();
}

// Copies a range of the spreadsheet SW_IN names and saves the RTF the copy offers to SW_OUT:
// what Calc puts on the clipboard.
constexpr const char* kCopyMacro = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub CopyRtf
  Dim props(0) As New com.sun.star.beans.PropertyValue
  props(0).Name = &quot;Hidden&quot;
  props(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(Environ(&quot;SW_IN&quot;)), &quot;_blank&quot;, 0, props())
  ctrl = doc.getCurrentController()
  ctrl.select(doc.Sheets.getByIndex(0).getCellRangeByName(Environ(&quot;SW_RANGE&quot;)))
  t = ctrl.getTransferable()
  For Each f In t.getTransferDataFlavors()
    If Left(f.MimeType, 8) = &quot;text/rtf&quot; Then
      sfa = CreateUnoService(&quot;com.sun.star.ucb.SimpleFileAccess&quot;)
      out = sfa.openFileWrite(ConvertToURL(Environ(&quot;SW_OUT&quot;)))
      out.writeBytes(t.getTransferData(f))
      out.closeOutput()
      Exit For
    End If
  Next
  doc.close(True)
End Sub
</script:module>
)";

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Real RTF from Writer and Calc goes through the clip buffer as a copy would (pasted, stored,
// loaded, put back on the clipboard), and Writer and Calc read what is put back.
class LibreOfficeTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        const QDir dir(dir_->path());
        for (const char* sub : {"home", "src", "back"})
            ASSERT_TRUE(dir.mkpath(sub));
        const QString home = dir.filePath("home");
        ASSERT_TRUE(writeFile(dir.filePath("borderless.fodt"),
                              writerDocument("", {{"None", "None"}, {"None", "None"}}, "after")));
        ASSERT_TRUE(writeFile(
            dir.filePath("bordered.fodt"),
            writerDocument("before", {{"Thin", "RedBottom"}, {"Thin", "Thin"}}, "after")));
        ASSERT_TRUE(writeFile(dir.filePath("calc.fods"), calcDocument()));
        // Writer's RTF of a whole document, as Writer also copies a table.
        runSoffice(home, {"--convert-to", "rtf", "--outdir", dir.filePath("src"),
                          dir.filePath("borderless.fodt"), dir.filePath("bordered.fodt")});
        // The first run made the profile; its macro library now gets the copying macro.
        const QString basic = home + "/.config/libreoffice/4/user/basic/Standard";
        ASSERT_TRUE(QDir(basic).exists());
        ASSERT_TRUE(writeFile(basic + "/Module1.xba", kCopyMacro));
        QProcessEnvironment env;
        env.insert("SW_IN", dir.filePath("calc.fods"));
        env.insert("SW_RANGE", "A1:C2");
        env.insert("SW_OUT", dir.filePath("src/calc.rtf"));
        runSoffice(home, {"macro:///Standard.Module1.CopyRtf"}, env);

        QStringList source, back;
        for (const char* name : {"borderless", "bordered", "calc"}) {
            const QByteArray rtf = readAll(dir.filePath(QString("src/%1.rtf").arg(name)));
            ASSERT_TRUE(rtf.startsWith("{\\rtf")) << name;
            EditCache capture;
            capture.setMode(EditCache::Mode::Rich);
            capture.pasteRichText(rtf);
            EditCache putBack;
            putBack.load(capture.serialise());
            const QString path = dir.filePath(QString("back/%1.rtf").arg(name));
            ASSERT_TRUE(writeFile(path, putBack.createMimeData()->data("text/rtf")));
            source << dir.filePath(QString("src/%1.rtf").arg(name));
            back << path;
        }
        EditCache text;
        text.setMode(EditCache::Mode::Rich);
        text.setPlainText("A\r\nB\r\n", "Arial", 10);
        back << dir.filePath("back/text.rtf");
        ASSERT_TRUE(writeFile(back.last(), text.createMimeData()->data("text/rtf")));

        runSoffice(home, QStringList{"--convert-to", "fodt", "--outdir", dir.filePath("src-fodt")} +
                             source);
        runSoffice(home,
                   QStringList{"--convert-to", "fodt", "--outdir", dir.filePath("back-fodt")} +
                       back);
        // Calc reads the range back as a paste into a sheet would.
        runSoffice(home, {"--infilter=Rich Text Format (StarCalc)", "--convert-to", "csv",
                          "--outdir", dir.filePath("back-csv"), dir.filePath("back/calc.rtf")});
    }

    static void TearDownTestSuite() { dir_.reset(); }

    static QString fodt(const QString& which, const QString& name) {
        return QString::fromUtf8(readAll(dir_->filePath(which + "-fodt/" + name + ".fodt")));
    }

    // The lines of each table cell in order, as Writer read them: its fo:border properties.
    static QStringList cellBorders(const QString& odt) {
        std::map<QString, QString> styles;
        QRegularExpression style(
            "<style:style style:name=\"([^\"]+)\" style:family=\"table-cell\">\\s*"
            "<style:table-cell-properties([^>]*)>");
        QRegularExpression border("fo:border[-a-z]*=\"[^\"]*\"");
        for (auto m = style.globalMatch(odt); m.hasNext();) {
            const QRegularExpressionMatch s = m.next();
            QStringList sides;
            for (auto b = border.globalMatch(s.captured(2)); b.hasNext();)
                sides << b.next().captured();
            styles[s.captured(1)] = sides.join(' ');
        }
        QStringList cells;
        QRegularExpression cell("<table:table-cell table:style-name=\"([^\"]+)\"");
        for (auto m = cell.globalMatch(odt); m.hasNext();)
            cells << styles[m.next().captured(1)];
        return cells;
    }

    // The body of the text: what follows the declarations up to its end.
    static QString body(const QString& odt) {
        const qsizetype start = odt.indexOf("</text:sequence-decls>");
        const qsizetype end = odt.indexOf("</office:text>");
        if (start < 0 || end < start)
            return {};
        return odt.mid(start + 22, end - start - 22).trimmed();
    }

    static std::unique_ptr<QTemporaryDir> dir_;
};

std::unique_ptr<QTemporaryDir> LibreOfficeTables::dir_;

TEST_F(LibreOfficeTables, KeepTheLinesTheSourceHad) {
    const QString none = "fo:border=\"none\"";
    const QString thin = "fo:border=\"0.5pt solid #000000\"";
    const QString redBottom = "fo:border-left=\"none\" fo:border-right=\"none\" "
                              "fo:border-top=\"none\" fo:border-bottom=\"1.5pt solid #ff0000\"";
    const std::map<QString, QStringList> expected = {
        {"borderless", {none, none, none, none}},
        {"bordered", {thin, redBottom, thin, thin}},
        {"calc", {none, none, none, none, none, none}}};
    for (const auto& [name, cells] : expected) {
        SCOPED_TRACE(name.toStdString());
        const std::string want = cells.join('\n').toStdString();
        EXPECT_EQ(cellBorders(fodt("src", name)).join('\n').toStdString(), want);
        EXPECT_EQ(cellBorders(fodt("back", name)).join('\n').toStdString(), want);
    }
}

TEST_F(LibreOfficeTables, NoParagraphBeforeATableThatStartsTheCopy) {
    for (const char* name : {"borderless", "calc"}) {
        SCOPED_TRACE(name);
        const QString odt = fodt("back", name);
        EXPECT_TRUE(body(odt).startsWith("<table:table ")) << body(odt).left(300).toStdString();
    }
    EXPECT_TRUE(body(fodt("back", "bordered")).startsWith("<text:p"));
    const QString csv = QString::fromUtf8(readAll(dir_->filePath("back-csv/calc.csv")));
    EXPECT_TRUE(csv.startsWith("Name,Qty,Note\napple,3,red")) << csv.toStdString();
}

TEST_F(LibreOfficeTables, TextEndingInALineBreakPastesItsLines) {
    const QString text = body(fodt("back", "text"));
    EXPECT_EQ(text.count("<text:p"), 2) << text.toStdString();
}

} // namespace
} // namespace scrapwell

// Opens written RTF in LibreOffice Writer and checks what it reads: the text of every
// document, and formatting, tables, pictures and links through its flat document format.
#include "content/rtfwriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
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
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir_->filePath("home"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("soffice", QStringList{"--headless", "--norestore", "--convert-to", filter,
                                       "--outdir", dir_->filePath("out")} +
                               files);
        ASSERT_TRUE(p.waitForStarted(30000))
            << "soffice did not start: " << p.errorString().toStdString();
        ASSERT_TRUE(p.waitForFinished(240000)) << "soffice did not finish";
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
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

} // namespace
} // namespace scrapwell

// Printing through the page painter, for real: to PDF files read back with pdftotext and
// rendered with pdftoppm.

#include "content/imagecache.h"
#include "model/detailrecord.h"
#include "model/note.h"
#include "output/pagepainter.h"
#include "output/widgets/printcommands.h"
#include "pdfpages.h"
#include "platform/fake/fakeurllauncher.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "shownwindow.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"
#include "ui/editbar.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using namespace test::parts;

using test::bmpOf;
using test::darkBox;
using test::pdfPage;
using test::pdfPages;
using test::pdfText;

const QString kCategory = QStringLiteral("000001000000Scrapwell");

// Sends the printer's output to a PDF file on Letter pages, so no real printer is needed. The
// tests' page counts and picture positions assume this page size.
void toPdf(QPrinter& printer, const QString& file) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::Letter));
}

// ---- The commands in the window ----

class PrintTest : public test::ShownMainWindowTest {
protected:
    // The window's own print commands are taken and aimed at out.pdf. The print dialog is replaced
    // by a lambda that counts calls and returns dialogAnswer, so a test decides accept or decline
    // without a modal dialog.
    void SetUp() override {
        ShownMainWindowTest::SetUp();
        print = w->findChild<ClipPrintCommands*>();
        ASSERT_NE(print, nullptr);
        toPdf(print->printer(), pdf);
        print->printDialog = [this](QPrinter&) {
            ++dialogs;
            return dialogAnswer;
        };
    }
    void store(const char* key, const char* type, const QByteArray& data,
               const QString& note = QString()) {
        // Unlike the output tests' helper, this one puts a note in the fourth field. That note is
        // the comment text printed with the clip when comments are wanted.
        storeClip({key, type, data, note});
    }

    ClipPrintCommands* print = nullptr;
    QString pdf = profile.tmpDir() + QStringLiteral("/out.pdf");
    // dialogs counts every call to the replaced dialog across the test. dialogAnswer starts true,
    // meaning the print is accepted.
    int dialogs = 0;
    bool dialogAnswer = true;
};

TEST_F(PrintTest, PrintItPrintsTheShownPane) {
    store("20260101100000001", "Text",
          "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Shown {\\b body} text}",
          QStringLiteral("first remark\nsecond remark"));
    w->FillClipList();
    selectClips({"20260101100000001"});
    ASSERT_TRUE(action(*w, "mnuPrint")->isEnabled());
    action(*w, "mnuPrint")->trigger();
    // Printing the text tab gives the print title, the RTF body as plain words (bold flattened)
    // and a "Page 1" footer. The clip's comments are left out.
    QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(kPrintTitle)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Shown body text")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("remark")));

    // The comments tab: its lines, through the preview as well.
    tc1(*w)->setCurrentIndex(1);
    w->tc1Change(true);
    // The comments memo must be visible to the window before printing; that is what makes the
    // print take the comment lines and not the body.
    ASSERT_TRUE(memoComments(*w)->isVisibleTo(w.get()));
    int previews = 0;
    // The preview is replaced by a call that paints straight onto the same printer. The preview
    // path therefore writes the PDF, and the test can read what it would have shown.
    print->showPreview = [&](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
        ++previews;
        paint(&printer);
    };
    action(*w, "mnuPrintPreview")->trigger();
    EXPECT_EQ(previews, 1);
    text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("first remark")));
    EXPECT_TRUE(text.contains(QStringLiteral("second remark")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("Shown")));
    EXPECT_EQ(messages.messages(), QStringList());
}

// A large clip is shown with many lines to a paragraph; its print has every line once, page
// breaks falling inside those paragraphs included.
TEST_F(PrintTest, PrintItPrintsEveryLineOfALargeShownClipOnce) {
    // 12000 lines, each carrying a unique token "line<number>end". Printed on Letter pages they
    // fill more than 200 pages, so many page breaks fall inside long paragraphs.
    QStringList lines;
    for (int i = 0; i < 12000; ++i)
        lines << QStringLiteral("line%1end of a large clip with words").arg(i);
    store("20260101100000001", "Text", lines.join(QLatin1Char('\n')).toUtf8());
    w->FillClipList();
    selectClips({"20260101100000001"});
    action(*w, "mnuPrint")->trigger();
    const QString text = pdfText(pdf);
    EXPECT_GT(pdfPages(pdf), 200);
    QHash<QString, int> counts;
    // Each token found in the extracted text is counted. counts.value gives 0 for a token never
    // seen, so both a dropped line and a line repeated across a page break fail the loop that
    // follows.
    static const QRegularExpression word(QStringLiteral("line\\d+end"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        ++counts[it.next().captured()];
    for (const QString& line : lines) {
        const QString first = line.section(QLatin1Char(' '), 0, 0);
        ASSERT_EQ(counts.value(first), 1) << first.toStdString();
    }
}

TEST_F(PrintTest, PrintItDrawsTheShownPictureScaledFromHalfAnInch) {
    QImage image(96, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 0, 0));
    store("20260101100000001", "Bitmap", bmpOf(image));
    w->FillClipList();
    selectClips({"20260101100000001"});
    action(*w, "mnuPrint")->trigger();
    // The page is rendered at 72 dpi, so one point is one pixel and half an inch is 36 pixels.
    const int dpi = 72;
    const QImage page = pdfPage(pdf, dpi, profile.tmpDir() + QStringLiteral("/pic"));
    ASSERT_FALSE(page.isNull());
    // The picture's pixels are drawn at the window's logical dpi. With a logical dpi of 96, for
    // example, the scale is 72/96 = 0.75 and the 96 pixel wide picture is 72 pixels (one inch)
    // wide on the page.
    const qreal scale = qreal(dpi) / w->logicalDpiX();
    QRect red;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb px = page.pixel(x, y);
            // A pixel counts as red when red is above 150 and green and blue are below 60. This
            // leaves room for colour changes from PDF rendering.
            if (qRed(px) > 150 && qGreen(px) < 60 && qBlue(px) < 60)
                red |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(red.isEmpty());
    EXPECT_NEAR(red.left(), dpi / 2, 2);
    EXPECT_NEAR(red.top(), dpi / 2, 2);
    EXPECT_NEAR(red.width(), 96 * scale, 2);
    EXPECT_NEAR(red.height(), 48 * scale, 2);
}

// The box of the pixels of page with roughly colour.
QRect colourBox(const QImage& page, const QColor& colour) {
    // Returns the union of every pixel within 40 of the colour on each channel. An empty QRect
    // means no such pixel was found.
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor px = page.pixelColor(x, y);
            if (std::abs(px.red() - colour.red()) < 40 &&
                std::abs(px.green() - colour.green()) < 40 &&
                std::abs(px.blue() - colour.blue()) < 40)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The text of each page of a PDF.
QStringList pdfPageTexts(const QString& pdf) {
    // The extracted text separates pages with form feeds. The last page is followed by one as
    // well, so a trailing piece that is blank is dropped to keep one entry per page.
    QStringList pages = pdfText(pdf).split(QChar(0x0c));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

TEST_F(PrintTest, PrintSelectedClipsPrintsThemAllInOneJobAndLeavesTheEditorAlone) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    store("20260101100000001", "Text", "selected body", QStringLiteral("a remark\nmore"));
    store("20260101100000002", "Bitmap", bmpOf(image), QStringLiteral("pic remark"));
    store("20260101100000003", "Text", "shown clip text");
    w->FillClipList();
    selectClips({"20260101100000003"});
    const QString shown = EditView(*w)->toPlainText();
    ASSERT_EQ(shown, QStringLiteral("shown clip text"));

    // Declined in the print dialog: nothing.
    dialogAnswer = false;
    // Declined in the dialog: no job, no file, and the comments question is never asked. The
    // dialog therefore comes before the question.
    action(*w, "mnuPrintSelected")->trigger();
    EXPECT_EQ(print->printJobs(), 0);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_FALSE(QFile::exists(pdf));

    dialogAnswer = true;
    selectClips({"20260101100000002", "20260101100000001"});
    // The yes answer is to the question whether comments are printed. dialogs is 2 here, counting
    // the declined try above.
    messages.answerYesNo(true);
    action(*w, "popPrint")->trigger();
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, kPrintCommentsQuestion);
    // One job, one file: the picture with its comments on page 1 (the list puts it first),
    // the text with its comments on page 2.
    EXPECT_EQ(print->printJobs(), 1);
    const QStringList pages = pdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 2) << pdfText(pdf).toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("pic remark")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("selected body")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("selected body")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Comments:")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("a remark")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("more")));
    // Printing selected clips carries no print title, unlike printing the shown pane.
    EXPECT_FALSE(pdfText(pdf).contains(kPrintTitle));
    const int dpi = 72;
    const QRect blue =
        colourBox(pdfPage(pdf, dpi, profile.tmpDir() + QStringLiteral("/sel")), QColor(0, 0, 255));
    ASSERT_FALSE(blue.isEmpty());
    // The picture starts about 72 pixels from the top left at 72 dpi, one inch in. The shown-pane
    // print above starts at half an inch.
    EXPECT_NEAR(blue.left(), dpi, 2);
    EXPECT_NEAR(blue.top(), dpi, 2);
    // The editor shows what it showed, with no comment block.
    EXPECT_FALSE(EditView(*w)->toPlainText().contains(QStringLiteral("Comments:")));

    // Without comments.
    selectClips({"20260101100000001"});
    const QString before = EditView(*w)->toPlainText();
    messages.answerYesNo(false);
    // The second job overwrites the same PDF. With comments declined it is a single page with no
    // comment block, and the editor still shows the text it showed before.
    action(*w, "mnuPrintSelected")->trigger();
    EXPECT_EQ(print->printJobs(), 2);
    const QString plain = pdfText(pdf);
    EXPECT_TRUE(plain.contains(QStringLiteral("selected body")));
    EXPECT_FALSE(plain.contains(QStringLiteral("Comments:")));
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_EQ(EditView(*w)->toPlainText(), before);
}

// Events run between the printed clips; a capture then puts its row on top and shows it. The
// clips printed are the ones selected, each printed as what it is.
TEST_F(PrintTest, PrintSelectedClipsIsNotMisledByACaptureBetweenClips) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    store("20260101100000001", "Bitmap", bmpOf(image));
    store("20260101100000002", "Text", "newest text");
    w->FillClipList();
    selectClips({"20260101100000002", "20260101100000001"});
    messages.answerYesNo(false);
    int captures = 0;
    // The zero timer fires only when events are processed, and that happens inside the print call.
    // The callback stands in for a capture: it fills the clip creator's cache and adds a clip,
    // which puts a new row on top while printing runs.
    QTimer::singleShot(0, w.get(), [&] {
        ++captures;
        w->clipCreator().editCache().setText(QStringLiteral("copied while printing"));
        w->clipCreator().AddClip(QStringLiteral("copied"), QStringLiteral("21"), false, {},
                                 test::kStartCategory, {}, QStringLiteral("Text"),
                                 QStringLiteral("Editor"));
    });
    action(*w, "mnuPrintSelected")->trigger();
    // Exactly one capture shows the events ran during printing. The pages still hold the two clips
    // selected beforehand, the text first, and no "copied" text.
    ASSERT_EQ(captures, 1);
    // The rows moved down under the captured clip's.
    ASSERT_EQ(clipList(*w)->row(0).caption, QStringLiteral("copied"));
    const QStringList pages = pdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 2) << pdfText(pdf).toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("newest text")));
    EXPECT_FALSE(pdfText(pdf).contains(QStringLiteral("copied")));
    // Page 2 is the picture.
    QProcess p;
    // Only page 2 is rendered, at 72 dpi. With -singlefile the image is written as p2.png with no
    // page number added. Blue pixels there show that the second page was printed as the picture.
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
             QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
             QStringLiteral("-singlefile"), pdf, profile.tmpDir() + QStringLiteral("/p2")});
    // Waits at most 30 seconds for pdftoppm; a missing image then reads as a null QImage with an
    // empty colour box.
    p.waitForFinished(30000);
    EXPECT_FALSE(colourBox(QImage(profile.tmpDir() + QStringLiteral("/p2.png")), QColor(0, 0, 255))
                     .isEmpty());
}

// "&Print ..." and the viewer's "Print Clip" ask the print dialog first.
TEST_F(PrintTest, PrintAsksThePrintDialogAndTheViewerButtonPrintsToo) {
    store("20260101100000001", "Text", "{\\rtf1\\ansi the shown clip}");
    w->FillClipList();
    selectClips({"20260101100000001"});
    QAction* button = w->editBar()->tbEVPrint;
    ASSERT_TRUE(button->isEnabled());
    // Both the menu command and the editor bar button are run through the same decline-then-accept
    // sequence. Removing the old PDF first makes the missing-file check meaningful.
    for (QAction* command : {action(*w, "mnuPrint"), button}) {
        SCOPED_TRACE(command->objectName().toStdString());
        QFile::remove(pdf);
        dialogs = 0;
        dialogAnswer = false;
        command->trigger();
        EXPECT_EQ(dialogs, 1);
        EXPECT_FALSE(QFile::exists(pdf));
        dialogAnswer = true;
        command->trigger();
        EXPECT_EQ(dialogs, 2);
        EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("the shown clip")));
    }
    EXPECT_EQ(messages.messages(), QStringList());
}

// The platform's print dialog itself, driven as a user would: "Print to File (PDF)" with a
// file name, then Print. Every selected clip is in that one file.
TEST_F(PrintTest, ThePrintDialogPrintsTheSelectedClipsToOnePdfFile) {
    store("20260101100000001", "Text", "{\\rtf1\\ansi first of three}");
    store("20260101100000002", "Text", "{\\rtf1\\ansi second of three}");
    store("20260101100000003", "Text", "third of three");
    w->FillClipList();
    selectClips({"20260101100000001", "20260101100000002", "20260101100000003"});
    // A print feature as the window makes it, with the platform's dialog.
    ClipPrintCommands platform(*w, messages);
    const QString file = profile.tmpDir() + QStringLiteral("/chosen.pdf");
    QStringList offered;
    bool answered = false;
    QTimer poll;
    poll.setInterval(20);
    // The 20 ms timer keeps firing inside the modal dialog's own event loop. answered makes it act
    // only once. If the expected child widgets are not found the dialog is rejected, so the test
    // cannot hang.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog || answered)
            return;
        answered = true;
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!printers || !name) {
            dialog->reject();
            return;
        }
        for (int i = 0; i < printers->count(); ++i)
            offered << printers->itemText(i);
        // The last printer entry is taken as the print-to-file choice. The check afterwards
        // requires exactly one offered entry naming PDF.
        const int pdfItem = printers->count() - 1; // the file is the last choice
        printers->setCurrentIndex(pdfItem);
        name->setText(file);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr)
            ok->click();
        else
            dialog->accept();
    });
    poll.start();
    messages.answerYesNo(false);
    // The call blocks until the dialog closes. The comments question was answered no beforehand,
    // so each of the three clips fills one page of a single job.
    platform.PrintSelectedClick();
    poll.stop();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(offered.filter(QStringLiteral("PDF")).size() == 1)
        << offered.join('|').toStdString();
    const QString text = pdfText(file);
    for (const char* clip : {"first of three", "second of three", "third of three"})
        EXPECT_TRUE(text.contains(QLatin1String(clip))) << clip << "\n" << text.toStdString();
    EXPECT_EQ(pdfPages(file), 3);
    EXPECT_EQ(platform.printJobs(), 1);
}

} // namespace
} // namespace scrapwell

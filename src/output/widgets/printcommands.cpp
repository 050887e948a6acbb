// Printing the shown pane and the selected clips.

#include "output/widgets/printcommands.h"

#include "content/editcache.h"
#include "content/imagecache.h"
#include "data/datastores.h"
#include "model/cliptype.h"
#include "model/note.h"
#include "output/pagepainter.h"
#include "output/widgets/outputhost.h"
#include "platform/messages.h"
#include "settings/loadsettings.h"
#include "store/qdb.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QTextEdit>

namespace scrapwell {

ClipPrintCommands::ClipPrintCommands(ClipOutputHost& host, UserMessages& messages, QObject* parent)
    : QObject(parent), host_(host), messages_(messages) {
    // The default dialog is modal over the host window and edits the shared printer, so later jobs
    // keep what was chosen in it.
    printDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, host_.outputWindow());
        return dialog.exec() == QDialog::Accepted;
    };
    showPreview = [this](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
        QPrintPreviewDialog dialog(&printer, host_.outputWindow());
        dialog.setWindowTitle(kPrintTitle);
        // paint is captured by reference: it only has to outlive exec() below, because the dialog
        // is destroyed when this lambda returns.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                [&paint](QPrinter* p) { paint(p); });
        // Zoomed to fit the page.
        if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
            view->fitInView();
        dialog.exec();
    };
}

ClipPrintCommands::~ClipPrintCommands() = default;

QPrinter& ClipPrintCommands::printer() {
    if (!printer_) {
        // HighResolution gives the printer its device resolution rather than the screen's.
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageOrientation(QPageLayout::Portrait);
        printer_->setDocName(kPrintTitle);
    }
    return *printer_;
}

bool ClipPrintCommands::hasPrintablePane() const {
    // A null picture counts as no pane; printShownPane checks the panes in the same order.
    return host_.shownComments() || host_.shownEditor() || !host_.shownPicture().isNull();
}

bool ClipPrintCommands::printShownPane(QPrinter& printer) {
    printer.setDocName(kPrintTitle);
    PagePainter pages(printer, standardPageSetup());
    // Counted before the active check, so a job whose painter failed to start still counts.
    ++jobs_;
    if (!pages.isActive()) {
        messages_.showMessage(kPrinterNotStartedMessage, MessageIcon::Error);
        return false;
    }
    const LoadedSettings& s = host_.outputSettings();
    // Comments take precedence over the editor, and the editor over the picture, matching
    // hasPrintablePane.
    if (QPlainTextEdit* comments = host_.shownComments())
        pages.printLines(comments->toPlainText().split(QLatin1Char('\n')),
                         QFont(s.commentFont, s.commentSize));
    else if (QTextEdit* editor = host_.shownEditor())
        pages.printDocument(*editor->document());
    else
        pages.printPicture(host_.shownPicture(), host_.outputWindow()->logicalDpiX());
    return true;
}

void ClipPrintCommands::PrintIt(bool preview) {
    // A call that comes while a print or a preview is running, such as from an event processed
    // inside its dialog, returns at once.
    if (printing_ || !hasPrintablePane())
        return;
    // The rollback clears the flag on every way out, including a cancelled dialog.
    const QScopedValueRollback<bool> busy(printing_, true);
    // The preview calls the paint function for each paintRequested, so one preview can run
    // printShownPane, and count a job, more than once.
    if (preview)
        showPreview(printer(), [this](QPrinter* p) { printShownPane(*p); });
    else if (printDialog(printer()))
        printShownPane(printer());
}

void ClipPrintCommands::PageSetupClick() {
    // Page setup is refused during a print because it would change the printer that the print is
    // using.
    if (printing_)
        return;
    // The chosen layout stays on the shared printer for every later job in the session.
    QPageSetupDialog dialog(&printer(), host_.outputWindow());
    dialog.exec();
}

void ClipPrintCommands::PrintSelectedClick() {
    if (printing_)
        return;
    const QScopedValueRollback<bool> busy(printing_, true);
    // The selection as it is now: while the dialogs are open and between the clips events
    // run, and a capture then puts a row on top and deselects the rows.
    struct SelectedClip {
        std::string key;
        bool bitmap;
    };
    std::vector<SelectedClip> clips;
    // Only the key and whether the type is Bitmap are kept; every other type is printed as a text
    // document.
    for (const ListedClip& clip : host_.selectedClips())
        clips.push_back(
            {clip.clipKey.toStdString(), clipTypeFromName(clip.type) == ClipType::Bitmap});
    // Cancelling the print dialog prints nothing and asks nothing more.
    if (!printDialog(printer()))
        return;
    // One answer applies to all the clips.
    const bool withComments = messages_.askYesNo(kPrintCommentsQuestion);
    host_.refreshClipTab();
    const LoadedSettings& s = host_.outputSettings();
    const QFont commentFont(s.commentFont, s.commentSize);
    // The printer() calls above have created printer_, so it is not null here.
    printer_->setDocName(kPrintTitle);
    // One document: every clip starts a page of its own.
    PagePainter pages(*printer_, selectedClipsPageSetup());
    ++jobs_;
    if (!pages.isActive()) {
        messages_.showMessage(kPrinterNotStartedMessage, MessageIcon::Error);
        return;
    }
    // A picture that cannot be read prints the one read before it.
    QImage picture;
    std::string content;
    try {
        for (const SelectedClip& clip : clips) {
            DataStores& stores = host_.outputStores();
            // A clip that is no longer in the store is skipped without a message.
            if (!stores.ClipData.LocateKey(clip.key))
                continue;
            // content is reused for the note below, so the clip's bytes are copied into data
            // first.
            stores.ClipData.ReadItem(content);
            const QByteArray data = QByteArray::fromStdString(content);
            QStringList comments;
            if (withComments && stores.NoteData.LocateKey(clip.key)) {
                stores.NoteData.ReadItem(content);
                comments = decodeNote(QByteArray::fromStdString(content)).split(QLatin1Char('\n'));
                // Notes may end their lines with CR LF; the trailing CR is dropped so each printed
                // line ends cleanly.
                for (QString& line : comments)
                    if (line.endsWith(QLatin1Char('\r')))
                        line.chop(1);
            }
            // The clip is laid out in a buffer of its own: the editor keeps its text.
            if (!clip.bitmap) {
                EditCache text;
                text.load(data);
                if (withComments)
                    appendPrintedComments(text.document(), comments, commentFont);
                pages.printDocument(text.document());
            } else {
                ImageCache image;
                if (image.loadBmp(data))
                    picture = image.image();
                // Without comments an empty list is passed, so only the picture prints.
                pages.printPictureWithLines(picture, withComments ? comments : QStringList(),
                                            commentFont);
            }
            // Lets the window repaint between clips, which is why printing_ must block re-entry.
            QApplication::processEvents();
        }
    } catch (const qdb::EQDBError& e) {
        // A store error stops the loop at that clip and is shown; no later clip is printed.
        messages_.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
}

} // namespace scrapwell

// Printing the shown pane and the selected clips.

#include "ui/printcommands.h"

#include "content/editcache.h"
#include "content/imagecache.h"
#include "model/note.h"
#include "store/qdb.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "ui/pagepainter.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>

namespace scrapwell {

ClipPrintCommands::ClipPrintCommands(TfrmMain& w, UserMessages& messages)
    : QObject(&w), w_(w), messages_(messages),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    printer_->setPageOrientation(QPageLayout::Portrait);
    printer_->setDocName(kPrintTitle);
    printDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, &w_);
        return dialog.exec() == QDialog::Accepted;
    };
    showPreview = [this](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
        QPrintPreviewDialog dialog(&printer, &w_);
        dialog.setWindowTitle(kPrintTitle);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                [&paint](QPrinter* p) { paint(p); });
        // Zoomed to fit the page.
        if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
            view->fitInView();
        dialog.exec();
    };
}

ClipPrintCommands::~ClipPrintCommands() = default;

bool ClipPrintCommands::hasPrintablePane() const {
    return w_.memoComments->isVisibleTo(&w_) || w_.EditView->isVisibleTo(&w_) ||
           (w_.ImageView->isVisibleTo(&w_) && !w_.ShownImage.isNull());
}

bool ClipPrintCommands::printShownPane(QPrinter& printer) {
    printer.setDocName(kPrintTitle);
    PagePainter pages(printer, standardPageSetup());
    ++jobs_;
    if (!pages.isActive()) {
        messages_.showMessage(kPrinterNotStartedMessage, MessageIcon::Error);
        return false;
    }
    const LoadedSettings& s = w_.settings();
    if (w_.memoComments->isVisibleTo(&w_))
        pages.printLines(w_.memoComments->toPlainText().split(QLatin1Char('\n')),
                         QFont(s.commentFont, s.commentSize));
    else if (w_.EditView->isVisibleTo(&w_))
        pages.printDocument(*w_.EditView->document());
    else
        pages.printPicture(w_.ShownImage, w_.logicalDpiX());
    return true;
}

void ClipPrintCommands::PrintIt(bool preview) {
    if (printing_ || !hasPrintablePane())
        return;
    const QScopedValueRollback<bool> busy(printing_, true);
    if (preview)
        showPreview(*printer_, [this](QPrinter* p) { printShownPane(*p); });
    else if (printDialog(*printer_))
        printShownPane(*printer_);
}

void ClipPrintCommands::PageSetupClick() {
    if (printing_)
        return;
    QPageSetupDialog dialog(printer_.get(), &w_);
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
    for (const int row : w_.selectedClipRows()) {
        const PackedClipRow& packed = w_.clipList->packedRow(row);
        clips.push_back({packed.clipKey().toStdString(), packed.isBitmap()});
    }
    if (!printDialog(*printer_))
        return;
    const bool withComments = messages_.askYesNo(kPrintCommentsQuestion);
    w_.tc1->setCurrentIndex(0);
    w_.tc1Change();
    const LoadedSettings& s = w_.settings();
    const QFont commentFont(s.commentFont, s.commentSize);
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
            DataStores& stores = w_.stores();
            if (!stores.ClipData.LocateKey(clip.key))
                continue;
            stores.ClipData.ReadItem(content);
            const QByteArray data = QByteArray::fromStdString(content);
            QStringList comments;
            if (withComments && stores.NoteData.LocateKey(clip.key)) {
                stores.NoteData.ReadItem(content);
                comments = decodeNote(QByteArray::fromStdString(content)).split(QLatin1Char('\n'));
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
                pages.printPictureWithLines(picture, withComments ? comments : QStringList(),
                                            commentFont);
            }
            QApplication::processEvents();
        }
    } catch (const qdb::EQDBError& e) {
        messages_.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
}

} // namespace scrapwell

/*
 * Builds the preview window: a scroll area holding a picture label and a read-only text editor, of
 * which fill() shows only the one that fits the clip's stored type. The window deletes itself when
 * closed.
 */
#include "paste/widgets/preview.h"

#include "content/editcache.h"
#include "content/imagecache.h"
#include "model/cliptype.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace scrapwell {

TfrmPreview::TfrmPreview(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Item Preview"));
    // Closing destroys the window, which clears the picker's QPointer and fires its destroyed
    // signal.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(200, 200);

    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imageBox = new QScrollArea;
    imageBox->setWidget(Image1);
    // The label takes the scroll area's size, and scroll bars appear when the picture is larger.
    imageBox->setWidgetResizable(true);
    // Hidden until the first picture; before that only the text editor is laid out.
    imageBox->hide();

    RichEdit1 = new QTextEdit;
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(imageBox);
    layout->addWidget(RichEdit1);
}

void TfrmPreview::fill(const QString& type, const QByteArray& data) {
    // Any type name other than Bitmap, an unknown one included, takes the text path below.
    if (clipTypeFromStoredName(type) == ClipType::Bitmap) {
        RichEdit1->hide();
        imageBox->show();
        ImageCache image;
        image.loadBmp(data);
        Image1->setPixmap(QPixmap::fromImage(image.image()));
        return;
    }
    imageBox->hide();
    RichEdit1->show();
    RichEdit1->setReadOnly(true);
    RichEdit1->clear();
    // A file clip is stored as the text of its names, one a line.
    EditCache text;
    text.load(data);
    // The clone is parented to RichEdit1, which owns it; the EditCache's own document goes away
    // when `text` leaves this scope.
    RichEdit1->setDocument(text.document().clone(RichEdit1));
}

} // namespace scrapwell

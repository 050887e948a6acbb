/*
 * Shows the rows handed to setRows as a frameless list and keeps them in rows_ in the same order
 * as the list items, so a list row index picks a clip key. Key presses on the list and
 * right-button releases on its viewport are caught in eventFilter: Enter and a double click
 * accept, Escape rejects through the hidden Cancel button, and a right release selects a row and
 * opens the menu. The preview window is created on the first Item Preview, filled through loader_
 * for the selected key, and held in a QPointer that reads null once that window is destroyed.
 */
#include "paste/widgets/pastepicker.h"

#include "paste/widgets/preview.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace scrapwell {

namespace {

// The tooltip colour of the classic desktop.
const QColor kTooltipYellow(0xFF, 0xFF, 0xE1);
// Pixel height of every row. With the fixed height of 76 and no frame or margins, about five rows
// are in view at once.
constexpr int kRowHeight = 13;

} // namespace

TfrmCTRLV::TfrmCTRLV(ClipLoader loader, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      loader_(std::move(loader)) {
    setObjectName(QStringLiteral("frmCTRLV"));
    setWindowTitle(QStringLiteral("PastePicker"));
    setFixedSize(187, 76);
    // The main window is hidden while the picker is up: closing the picker must not end the
    // application as the closing of its last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Returns the pointer's global position, where the menu opens; tests put a fixed point here
    // instead.
    cursorPosition = [] { return QCursor::pos(); };

    lstClips = new QListWidget;
    lstClips->setObjectName(QStringLiteral("lstClips"));
    // Every row is given the same height by its size hint, so the list does not have to measure
    // each item.
    lstClips->setUniformItemSizes(true);
    lstClips->setFrameShape(QFrame::NoFrame);
    QPalette palette = lstClips->palette();
    palette.setColor(QPalette::Base, kTooltipYellow);
    palette.setColor(QPalette::Text, Qt::black);
    lstClips->setPalette(palette);
    QFont font = lstClips->font();
    font.setPixelSize(11);
    lstClips->setFont(font);
    // Key presses reach the list itself, but mouse releases reach its viewport, so both must be
    // filtered.
    lstClips->installEventFilter(this);
    lstClips->viewport()->installEventFilter(this);

    // Escape closes the window as cancelled, as the hidden Cancel button does.
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->hide();
    // Escape goes through this button's click, so both ways of cancelling end in the same
    // reject().
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstClips);
    layout->addWidget(btnCancel);

    popPicker = new QMenu(this);
    mnuPasteItem = popPicker->addAction(QStringLiteral("Paste &Item"));
    mnuItemPreview = popPicker->addAction(QStringLiteral("Item &Preview"));
    // Marks Paste Item as the menu's default entry.
    popPicker->setDefaultAction(mnuPasteItem);
    connect(mnuPasteItem, &QAction::triggered, this, [this] { PasteItemClick(); });
    connect(mnuItemPreview, &QAction::triggered, this, [this] { ItemPreviewClick(); });

    connect(lstClips, &QListWidget::itemDoubleClicked, this, [this] { PasteItemClick(); });
    // Also fires when the selection is moved with the keys, so an open preview follows the row.
    connect(lstClips, &QListWidget::currentRowChanged, this, [this] { lstClipsClick(); });
}

TfrmCTRLV::~TfrmCTRLV() {
    // The QPointer is null when the preview has already been closed and deleted itself.
    if (frmPreview_) {
        // Nothing to give the focus back to.
        frmPreview_->disconnect(this);
        // The preview has no parent, so nothing else deletes it.
        delete frmPreview_.data();
    }
}

void TfrmCTRLV::setRows(std::vector<PickerRow> rows) {
    // Clearing before replacing rows_ keeps list items and rows_ index for index; afterwards no
    // row is current.
    lstClips->clear();
    rows_ = std::move(rows);
    for (const PickerRow& row : rows_) {
        auto* item = new QListWidgetItem(row.name, lstClips);
        // Width 0 leaves the width to the list; only the height is set.
        item->setSizeHint(QSize(0, kRowHeight));
    }
}

QString TfrmCTRLV::selectedClipKey() const {
    const int row = lstClips->currentRow();
    const QListWidgetItem* item = lstClips->currentItem();
    // Rules out no current row (-1), an index past rows_, and a current row that is not selected,
    // which a list can have once its selection has been cleared. Each of these gives an empty key.
    if (row < 0 || size_t(row) >= rows_.size() || !item || !item->isSelected())
        return {};
    return rows_[size_t(row)].clipKey;
}

void TfrmCTRLV::PasteItemClick() {
    // The preview deletes itself on close, which nulls frmPreview_ and gives the focus back to the
    // picker.
    if (frmPreview_)
        frmPreview_->close();
    accept();
}

void TfrmCTRLV::ItemPreviewClick() {
    // Without a selected row there is nothing to show, and no preview window is made.
    if (selectedClipKey().isEmpty())
        return;
    if (!frmPreview_) {
        // A window without a parent, so that it is its own top-level window beside the frameless
        // picker.
        frmPreview_ = new TfrmPreview;
        // The closed preview gives the focus back to the picker.
        connect(frmPreview_, &QObject::destroyed, this, [this] {
            activateWindow();
            lstClips->setFocus();
        });
    }
    fillPreview();
    frmPreview_->show();
    // Showing the preview takes the focus; it comes back to the list so Enter, Escape and the
    // arrow keys keep working.
    activateWindow();
    lstClips->setFocus();
}

void TfrmCTRLV::lstClipsClick() {
    // A hidden or closed preview is not refilled on every selection change.
    if (frmPreview_ && frmPreview_->isVisible())
        fillPreview();
}

void TfrmCTRLV::fillPreview() {
    const QString key = selectedClipKey();
    // An empty loader_ is never called. A loader that answers nothing leaves the preview showing
    // what it showed before.
    if (key.isEmpty() || !loader_)
        return;
    if (const std::optional<PreviewClip> clip = loader_(key))
        frmPreview_->fill(clip->type, clip->data);
}

void TfrmCTRLV::lstClipsRightButtonUp(const QPoint& pos) {
    // The row under the pointer becomes the selected one, as a left click would make it.
    if (QListWidgetItem* item = lstClips->itemAt(pos)) {
        lstClips->setCurrentItem(item);
        item->setSelected(true);
    }
    // Events still waiting, such as those caused by the selection change above, are handled before
    // the menu's own modal loop starts.
    QApplication::processEvents();
    // Only Item Preview depends on a selection; Paste Item stays enabled.
    mnuItemPreview->setEnabled(!selectedClipKey().isEmpty());
    // exec() blocks until the menu is closed, and the chosen action's slot runs through the
    // connections made in the constructor.
    popPicker->exec(cursorPosition());
}

bool TfrmCTRLV::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the list from also handling Enter or Escape.
    if (watched == lstClips && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PasteItemClick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            btnCancel->click();
            return true;
        }
    }
    // The position comes in viewport coordinates, the ones itemAt() expects.
    if (watched == lstClips->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            lstClipsRightButtonUp(mouse->position().toPoint());
            return true;
        }
    }
    // All other events take their usual course.
    return QDialog::eventFilter(watched, event);
}

} // namespace scrapwell

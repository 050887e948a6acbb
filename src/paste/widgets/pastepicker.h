#pragma once
// TfrmCTRLV: the Paste Picker, a borderless list of recent clips shown at the caret. Enter, a
// double click or "Paste &Item" closes it with OK, Escape cancels; the right mouse button
// selects the row under the pointer and opens the pop-up menu, whose "Item &Preview" shows the
// row's clip in TfrmPreview.

#include "paste/pickerlist.h"
#include "paste/widgets/preview.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QListWidget;
class QMenu;
class QPushButton;

namespace scrapwell {

class TfrmCTRLV : public QDialog {
    Q_OBJECT
public:
    // The stored type and data of a clip, for the preview; nothing when the clip is gone.
    struct PreviewClip {
        QString type;
        QByteArray data;
    };
    using ClipLoader = std::function<std::optional<PreviewClip>(const QString& clipKey)>;

    explicit TfrmCTRLV(ClipLoader loader, QWidget* parent = nullptr);
    // Closes the preview with the picker.
    ~TfrmCTRLV() override;

    // Replaces the list by rows, nothing selected.
    void setRows(std::vector<PickerRow> rows);
    // The clip of the selected row; empty when no row is selected.
    QString selectedClipKey() const;
    // Where the pop-up menu opens (the pointer); replaceable for tests.
    std::function<QPoint()> cursorPosition;

    void PasteItemClick();
    void ItemPreviewClick();
    // A click or a selection moved with the keys: the open preview follows the row.
    void lstClipsClick();
    // Right button released over the list at pos (list coordinates).
    void lstClipsRightButtonUp(const QPoint& pos);
    TfrmPreview* preview() const { return frmPreview_; }

    QListWidget* lstClips = nullptr;
    QPushButton* btnCancel = nullptr;
    QMenu* popPicker = nullptr;
    QAction* mnuPasteItem = nullptr;
    QAction* mnuItemPreview = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillPreview();

    ClipLoader loader_;
    std::vector<PickerRow> rows_;
    QPointer<TfrmPreview> frmPreview_;
};

} // namespace scrapwell

#pragma once
// TfrmMoveClip: the category chooser, a small tool window holding only a category tree. The
// tray opens it to move the newest clip ("Move Last Clip to ...") or to pick the default
// category ("Set Default Category"); a double click on a category chooses it and closes it.

#include "model/categorytree.h"

#include <QRect>
#include <QWidget>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace scrapwell {

inline const QString kMoveLastClipCaption = QStringLiteral("Move Last Clip to ...");
inline const QString kSetDefaultCategoryCaption = QStringLiteral("Set Default Category");
inline constexpr int kMoveClipWidth = 150;
inline constexpr int kMoveClipHeight = 155;

// The edge of the screen a desktop panel (taskbar) occupies, and its rectangle.
struct Taskbar {
    enum class Edge { Left, Top, Right, Bottom };
    Edge edge;
    QRect rect;
};

// The panel the screen's work area leaves out: the side where the available geometry falls
// short of the screen's, with the strip it leaves; nothing when they are the same.
std::optional<Taskbar> taskbarOf(const QRect& screen, const QRect& available);

// Top-left corner of a window of that size with its bottom-right corner at the pointer, then
// moved clear of the panel: above a bottom one, left of a right one, right of a left one,
// below a top one.
QPoint chooserPosition(const QPoint& pointer, const QSize& size,
                       const std::optional<Taskbar>& taskbar);

class TfrmMoveClip : public QWidget {
    Q_OBJECT
public:
    enum class Mode { MoveLastClip, SetDefault };

    // Deletes itself when closed. treeFile is the data directory's tree file.
    TfrmMoveClip(Mode mode, const QString& treeFile, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    QTreeWidget* etCategories = nullptr;

    // Places the window at the pointer as chooserPosition does, with the panel of the screen
    // under the pointer.
    void placeAtPointer(const QPoint& pointer);
    // Loads the tree from the tree file when it exists and expands the root (done on showing).
    void loadTree();
    // The double click on an item: emits categoryChosen with its key, then closes.
    void etCategoriesDblClick(QTreeWidgetItem* item);

signals:
    void categoryChosen(const QString& categoryKey);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Mode mode_;
    QString treeFile_;
    bool loaded_ = false;
};

} // namespace scrapwell

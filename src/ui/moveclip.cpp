/*
 * Builds the category chooser window and decides where it appears on screen. taskbarOf compares a
 * screen's full and available geometry to find the strip a panel takes. chooserPosition puts the
 * window's bottom-right corner at the pointer, then pushes it clear of that strip, and
 * placeAtPointer supplies both from the screen under the pointer. The tree is filled from the tree
 * file on the first show only. A double click emits the chosen item's key and closes the window,
 * which is set to delete itself on close.
 */
#include "ui/moveclip.h"

#include "ui/iconlist.h"

#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace scrapwell {

std::optional<Taskbar> taskbarOf(const QRect& screen, const QRect& available) {
    // Invalid rectangles, or a work area equal to the screen, mean no panel. The edges are tested
    // bottom, right, left, top, so when panels sit on two edges only the first match is reported.
    if (!screen.isValid() || !available.isValid() || screen == available)
        return std::nullopt;
    // QRect::bottom() is top + height - 1, so adding 1 starts the strip just past the work area.
    // Example: a 1920x1080 screen whose available bottom is 1039 gives a Bottom strip over rows
    // 1040 to 1079, the full screen width.
    if (available.bottom() < screen.bottom())
        return Taskbar{Taskbar::Edge::Bottom,
                       QRect(QPoint(screen.left(), available.bottom() + 1), screen.bottomRight())};
    if (available.right() < screen.right())
        return Taskbar{Taskbar::Edge::Right,
                       QRect(QPoint(available.right() + 1, screen.top()), screen.bottomRight())};
    if (available.left() > screen.left())
        return Taskbar{Taskbar::Edge::Left,
                       QRect(screen.topLeft(), QPoint(available.left() - 1, screen.bottom()))};
    if (available.top() > screen.top())
        return Taskbar{Taskbar::Edge::Top,
                       QRect(screen.topLeft(), QPoint(screen.right(), available.top() - 1))};
    return std::nullopt;
}

QPoint chooserPosition(const QPoint& pointer, const QSize& size,
                       const std::optional<Taskbar>& taskbar) {
    // Example: pointer (1800, 1060) and size 150x155 give (1650, 905).
    QPoint topLeft(pointer.x() - size.width(), pointer.y() - size.height());
    if (!taskbar)
        return topLeft;
    switch (taskbar->edge) {
    case Taskbar::Edge::Bottom:
        // Only the axis facing the panel changes. With the panel's top at 1040 and a height of
        // 155, y becomes 885, so the window ends just above the strip while x still follows the
        // pointer.
        topLeft.setY(taskbar->rect.top() - size.height());
        break;
    case Taskbar::Edge::Right:
        topLeft.setX(taskbar->rect.left() - size.width());
        break;
    case Taskbar::Edge::Left:
        // right() + 1 is the first column past the panel.
        topLeft.setX(taskbar->rect.right() + 1);
        break;
    case Taskbar::Edge::Top:
        topLeft.setY(taskbar->rect.bottom() + 1);
        break;
    }
    return topLeft;
}

namespace {

void addNode(QTreeWidgetItem* parent, QTreeWidget* tree, const CategoryNode& node) {
    // A null parent makes a top-level item of the tree.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, node.text);
    // The hidden columns 1 and 2 hold the ids that etCategoriesDblClick joins into the category
    // key.
    item->setText(1, node.ownId);
    item->setText(2, node.parentId);
    item->setIcon(0, IconList::icon(node.icon));
    for (const CategoryNode& child : node.children)
        addNode(item, tree, child);
}

} // namespace

TfrmMoveClip::TfrmMoveClip(Mode mode, const QString& treeFile, QWidget* parent)
    : QWidget(parent, Qt::Tool), mode_(mode), treeFile_(treeFile) {
    setObjectName(QStringLiteral("frmMoveClip"));
    // The widget is destroyed after it closes, so no caller should keep a pointer to it past
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(mode == Mode::MoveLastClip ? kMoveLastClipCaption : kSetDefaultCategoryCaption);
    resize(kMoveClipWidth, kMoveClipHeight);

    etCategories = new QTreeWidget(this);
    etCategories->setObjectName(QStringLiteral("etCategories"));
    // The columns are the text, the own id and the parent id; only the first is visible.
    etCategories->setColumnCount(3);
    etCategories->setColumnHidden(1, true);
    etCategories->setColumnHidden(2, true);
    etCategories->setHeaderHidden(true);
    etCategories->setIconSize(QSize(16, 16));
    connect(etCategories, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { etCategoriesDblClick(item); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(etCategories);
}

void TfrmMoveClip::placeAtPointer(const QPoint& pointer) {
    QScreen* screen = QGuiApplication::screenAt(pointer);
    // screenAt gives null for a point outside every screen. If there is no primary screen either,
    // the position is computed with no panel.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    std::optional<Taskbar> taskbar;
    if (screen)
        taskbar = taskbarOf(screen->geometry(), screen->availableGeometry());
    // frameGeometry includes the window frame, so the whole decorated window is kept clear of the
    // panel, not just its client area.
    move(chooserPosition(pointer, frameGeometry().size(), taskbar));
}

void TfrmMoveClip::loadTree() {
    // Clearing first keeps a repeated load from duplicating items.
    etCategories->clear();
    // A missing file leaves the tree empty. loaded_ is still set, so later shows do not retry.
    if (QFile::exists(treeFile_)) {
        const TreeFileResult read = readCategoryTreeFile(treeFile_);
        for (const CategoryNode& node : read.tree.items)
            addNode(nullptr, etCategories, node);
    }
    // Only the first top-level item is expanded.
    if (QTreeWidgetItem* root = etCategories->topLevelItem(0))
        root->setExpanded(true);
    loaded_ = true;
}

void TfrmMoveClip::etCategoriesDblClick(QTreeWidgetItem* item) {
    if (!item)
        return;
    // The key is own id, parent id and text joined with no separator.
    emit categoryChosen(item->text(1) + item->text(2) + item->text(0));
    close();
}

void TfrmMoveClip::showEvent(QShowEvent* event) {
    // Reading the file waits until the first show, so the constructor does no file I/O.
    if (!loaded_)
        loadTree();
    QWidget::showEvent(event);
}

} // namespace scrapwell

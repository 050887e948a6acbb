// The category tree etCategories: loading it from the tree file or the category records, the
// first run's records and welcome clip, "&Refresh", the selection of a category, the category
// commands, moving a category by drag and drop and the tray's category chooser.

#include "ui/categorycommands.h"
#include "ui/categoryname.h"
#include "ui/cliplistmodel.h"
#include "ui/iconlist.h"
#include "ui/main.h"
#include "ui/moveclip.h"
#include "ui/welcome.h"

#include <QApplication>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

namespace scrapwell {

namespace {

// Keeps each item's icon number in column 0, so that nodeOf can read it back when the tree is
// written to the file.
constexpr int kIconRole = Qt::UserRole;

// Builds the item and its whole subtree recursively. Columns hold the name (0), the own id (1) and
// the parent id (2). With a parent given, tree is not used; with a null parent, the item becomes a
// top-level item of tree.
void addNode(QTreeWidgetItem* parent, QTreeWidget* tree, const CategoryNode& node) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, node.text);
    item->setText(1, node.ownId);
    item->setText(2, node.parentId);
    item->setData(0, kIconRole, node.icon);
    item->setIcon(0, IconList::icon(node.icon));
    for (const CategoryNode& child : node.children)
        addNode(item, tree, child);
}

// The inverse of addNode, recursive over all children. An item without icon data gets icon 0,
// because an invalid QVariant converts to 0.
CategoryNode nodeOf(const QTreeWidgetItem* item) {
    CategoryNode node;
    node.text = item->text(0);
    node.ownId = item->text(1);
    node.parentId = item->text(2);
    node.icon = item->data(0, kIconRole).toInt();
    for (int i = 0; i < item->childCount(); ++i)
        node.children.push_back(nodeOf(item->child(i)));
    return node;
}

// The category key is own id, then parent id, then name. mnuCategoryClick splits it back apart
// with kIdLength.
QString keyOf(const QTreeWidgetItem* item) {
    return item->text(1) + item->text(2) + item->text(0);
}

void setIcon(QTreeWidgetItem* item, int icon) {
    item->setData(0, kIconRole, icon);
    item->setIcon(0, IconList::icon(icon));
}

// qdb keys are handled as UTF-8 bytes.
std::string keyBytes(const QString& key) {
    return key.toUtf8().toStdString();
}

// The item alone, without its children.
CategoryNode flatNodeOf(const QTreeWidgetItem* item) {
    // The icon keeps CategoryNode's default; only the name and the ids matter to the drop check.
    CategoryNode node;
    node.text = item->text(0);
    node.ownId = item->text(1);
    node.parentId = item->text(2);
    return node;
}

// Strictly below: an item is not below itself.
bool isBelow(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

// Counts the items at every depth, not only the top-level ones.
int itemCount(QTreeWidget* tree) {
    int count = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++count;
    return count;
}

// Icon 2 on the default category alone; the root and the Trash keep theirs.
void repairIcons(QTreeWidget* tree, const QString& defaultCategoryKey) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        // Top-level items are never changed.
        if (!item->parent())
            continue;
        if (keyOf(item) == defaultCategoryKey)
            setIcon(item, kIconDefaultCategory);
        else if (item->text(0) != kTrashCategoryName || item->text(1) != kTrashOwnId)
            setIcon(item, kIconCategory);
    }
}

} // namespace

// The tree's drag and drop of its own items, the hand cursor over items and F2.
class TfrmMain::TreeEvents : public QObject {
public:
    // Parented to the tree, so it is deleted along with the tree. Key events reach the tree
    // itself, while mouse and drag events reach its viewport, so both are filtered. Mouse tracking
    // makes MouseMove arrive even with no button pressed.
    TreeEvents(TfrmMain& window, QTreeWidget& tree) : QObject(&tree), w_(window), tree_(tree) {
        tree.installEventFilter(this);
        tree.viewport()->installEventFilter(this);
        tree.viewport()->setMouseTracking(true);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // F2 on the tree opens the rename. Returning false lets the tree still handle the key as
        // usual.
        if (watched == &tree_) {
            if (event->type() == QEvent::KeyRelease &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 && tree_.currentItem())
                w_.mnuRenameClick();
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            tree_.viewport()->setCursor(tree_.itemAt(move->position().toPoint())
                                            ? Qt::PointingHandCursor
                                            : Qt::ArrowCursor);
            return false;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Drags from any other source are ignored and consumed, so the view never handles
            // them.
            if (drag->source() != &tree_) {
                // Clips from the list are taken by the list's filter, installed after this one;
                // the view would insert copies of any other rows dropped on it.
                drag->ignore();
                return true;
            }
            // The flag makes etCategoriesChange skip its work while the current item changes
            // during the drag.
            w_.DraggingClips = true;
            ownDrag_ = true;
            // The drag starts over the dragged item itself: enter is always accepted, so that
            // the moves that follow arrive.
            if (event->type() == QEvent::DragEnter ||
                w_.etCategoriesDragOver(tree_.itemAt(drag->position().toPoint()))) {
                // CopyAction is used because on a move the view would delete the dragged rows
                // itself.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        // Only a drag that this filter marked as its own clears the flag here.
        case QEvent::DragLeave:
            // A drag of clips from the list keeps its flag until the list ends it.
            if (ownDrag_)
                w_.DraggingClips = false;
            ownDrag_ = false;
            return false;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->source() != &tree_) {
                drop->ignore();
                return true;
            }
            // Both flags are cleared before the move, so the current-item change it makes is
            // handled again.
            w_.DraggingClips = false;
            ownDrag_ = false;
            // Null over empty space, which etCategoriesDragOver rejects.
            QTreeWidgetItem* target = tree_.itemAt(drop->position().toPoint());
            if (!w_.etCategoriesDragDrop(target)) {
                drop->ignore();
                return true;
            }
            // Copy: the view must not remove the dragged rows itself; the move did that.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    TfrmMain& w_;
    QTreeWidget& tree_;
    bool ownDrag_ = false;
};

// A snapshot of the widget's items, as they would be written to the tree file.
CategoryTree TfrmMain::categoryTree() const {
    CategoryTree tree;
    for (int i = 0; i < etCategories->topLevelItemCount(); ++i)
        tree.items.push_back(nodeOf(etCategories->topLevelItem(i)));
    return tree;
}

void TfrmMain::showTree(const CategoryTree& tree) {
    // Blocking signals keeps clear() and the insertions from firing currentItemChanged. Sorting is
    // turned off so items keep their insertion order; LoadCategoryTree turns it on again
    // afterwards.
    const QSignalBlocker block(etCategories);
    etCategories->setSortingEnabled(false);
    etCategories->clear();
    for (const CategoryNode& node : tree.items)
        addNode(nullptr, etCategories, node);
}

// A depth-first search that returns the first item whose key matches, or null when none does.
QTreeWidgetItem* TfrmMain::findTreeItem(const QString& categoryKey) const {
    for (QTreeWidgetItemIterator it(etCategories); *it; ++it)
        if (keyOf(*it) == categoryKey)
            return *it;
    return nullptr;
}

void TfrmMain::LoadCategoryTree() {
    qdb::TQDB& categories = stores_->Categories;
    DefaultCategoryKey = services_.settings.readString(QStringLiteral("DefCat"));
    // A default category whose record, found by its purge code plus its key, is missing is
    // dropped.
    if (!DefaultCategoryKey.isEmpty() &&
        !categories.LocateKey(
            keyBytes(PurgeCodeOf(categories, DefaultCategoryKey) + DefaultCategoryKey)))
        DefaultCategoryKey.clear();

    const QString treeFile = treeFileName();
    if (DefaultCategoryKey.isEmpty()) {
        // Without a default, the tree file is deleted and the run counts as a first run. The tree
        // is then rebuilt from the category records.
        QFile::remove(treeFile);
        FirstRun = true;
    }

    bool loaded = false;
    // The tree file is used only outside a first run and only when it exists.
    if (!FirstRun && QFile::exists(treeFile)) {
        // A tree file that cannot be read is rebuilt from the records like a missing one.
        const TreeFileResult read = readCategoryTreeFile(treeFile);
        if (read.ok()) {
            showTree(read.tree);
            loaded = true;
        }
    }
    if (!loaded) {
        // Empties the widget before the rebuild.
        showTree({});
        const BuiltCategoryTree built =
            rebuildCategoryTree(categories, services_.settings, DefaultCategoryKey, this);
        // The rebuild may choose a new default category or find none.
        DefaultCategoryKey = built.defaultCategoryKey;
        showTree(built.tree);
        writeCategoryTreeFile(treeFile, built.tree);
    }

    // Sorting is turned on only after loading, so the whole tree is sorted once by name.
    etCategories->setSortingEnabled(true);
    etCategories->sortByColumn(0, Qt::AscendingOrder);

    // When the list already has rows, the first one is shown.
    if (clipList->rowCount() > 0) {
        lstDetails->selectRow(0);
        ShowSelectedClip();
    } else if (FirstRun && !DefaultCategoryKey.isEmpty()) {
        // Without a default category the clip would belong nowhere; it is made once a later
        // load finds one.
        createWelcomeClip();
    }

    // Still no default after the rebuild.
    if (DefaultCategoryKey.isEmpty())
        services_.messages.showMessage(kNoDefaultCategoryMessage);
}

void TfrmMain::createWelcomeClip() {
    // The document goes straight from memory into the buffer: no file in a shared folder.
    EditCache.setMode(scrapwell::EditCache::Mode::Rich);
    // The clip's size is the length of the document's plain text, passed as a string.
    EditCache.load(welcomeDocument());
    clipCreator_->AddClip(kWelcomeClipName, QString::number(EditCache.plainText().size()), false,
                          QString(), DefaultCategoryKey, QString(), clipTypeName(ClipType::Text),
                          kApplicationTitle);
    // Cleared so that the welcome clip is made only once.
    FirstRun = false;
}

void TfrmMain::Refresh1Click() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    try {
        // Errors while flushing the index are ignored; the reload still goes on.
        stores_->Categories.FlushIndex();
    } catch (const qdb::EQDBError&) {
    }
    // Writes the widget's current tree first, because LoadCategoryTree reads its tree from this
    // file.
    writeCategoryTreeFile(treeFileName(), categoryTree());
    LoadCategoryTree();
    FormShow();
    setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TfrmMain::FormShow() {
    if (DefaultCategoryKey.isEmpty())
        return;
    QTreeWidgetItem* item = findTreeItem(DefaultCategoryKey);
    if (!item)
        return;
    // setCurrentItem emits no change when the item is already current, so the list is filled
    // directly in that case.
    if (etCategories->currentItem() == item)
        FillClipList();
    else
        etCategories->setCurrentItem(item);
    if (clipList->rowCount() > 0) {
        lstDetails->selectRow(0);
        lstDetailsClick();
    }
}

void TfrmMain::etCategoriesChange(QTreeWidgetItem* item) {
    // Leaves the editor first, which ends any editing of the shown clip.
    if (EditView->hasFocus())
        EditViewExit();
    // Skipped during a bulk operation or any drag, so the list is not refilled mid-operation.
    if (BulkOperation || DraggingClips)
        return;
    keepShownClipEdit();
    ShownItemIndex = -1;
    ShownClipKey.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EditView->clear();
    memoComments->clear();
    ImageView->hide();
    EditView->show();
    EditBar->show();
    webbar->hide();
    {
        // The tab is set without running the tab change.
        const QSignalBlocker block(tc1);
        // Selects the first tab without running tc1Change.
        tc1->setCurrentIndex(0);
    }
    for (QAction* action : {mnuLaunchURL, mnuPostBookmark})
        if (action)
            action->setEnabled(false);
    if (item) {
        // The loading text replaces the status text only while the list fills, and the old text is
        // put back afterwards.
        const QString previous = statusPanelText(1);
        setStatusPanelText(1, kLoadingCategoryText);
        setUpdatesEnabled(false);
        FillClipList();
        CurrentCategoryKey = keyOf(item);
        // Top-level items and the Trash keep their own icons.
        if (item->parent()) {
            if (CurrentCategoryKey == DefaultCategoryKey)
                setIcon(item, kIconDefaultCategory);
            else if (item->text(0) != kTrashCategoryName)
                setIcon(item, kIconCategory);
        }
        setUpdatesEnabled(true);
        setStatusPanelText(1, previous);
    }
    QApplication::restoreOverrideCursor();
}

QString TfrmMain::selectedCategoryKey() {
    QTreeWidgetItem* item = etCategories->currentItem();
    return item ? keyOf(item) : QString();
}

// ---- Category commands ----

void TfrmMain::updateCategoryCommands() {
    // Refreshes the enabled and checked states of the category commands from the current item, the
    // item count and the default category. It runs before the category menus open and whenever the
    // current item changes.
    QTreeWidgetItem* item = etCategories->currentItem();
    const CategoryCommandStates states =
        categoryCommandStates(item ? std::optional<QString>(keyOf(item)) : std::nullopt,
                              itemCount(etCategories), DefaultCategoryKey);
    for (QAction* action : {mnuSetDefault, popSetDefault}) {
        action->setEnabled(states.setDefaultEnabled);
        action->setChecked(states.setDefaultChecked);
    }
    for (QAction* action : {mnuRenameCategory, popRenameCategory})
        action->setEnabled(states.renameEnabled);
    for (QAction* action : {mnuDeleteCategory, popDeleteCategory})
        action->setEnabled(states.deleteEnabled);
    for (QAction* action : {mnuCatProperties, popCatProperties})
        action->setEnabled(item && hasCategoryProperties(keyOf(item)));
}

void TfrmMain::mnuCategoryClick() {
    const QString name = TfrmCategoryName::ask(services_.messages, QString(), this);
    // An empty name cancels.
    if (name.isEmpty())
        return;
    QTreeWidgetItem* parent = etCategories->currentItem();
    // With no current item, the new category goes under the first top-level item. If the tree is
    // empty, nothing happens.
    if (!parent) {
        parent = etCategories->topLevelItem(0);
        if (!parent)
            return;
        etCategories->setCurrentItem(parent);
    }
    CategoryCommands commands(*stores_, services_.settings, services_.messages, this,
                              DefaultCategoryKey);
    const std::optional<QString> key = commands.newCategory(parent->text(1), name);
    if (!key)
        return;
    CategoryNode node;
    // Splits the new key into own id, parent id and name, each id being kIdLength characters long.
    node.text = key->mid(2 * kIdLength);
    node.ownId = key->left(kIdLength);
    node.parentId = key->mid(kIdLength, kIdLength);
    addNode(parent, nullptr, node);
    parent->setExpanded(true);
    updateCategoryCommands();
    writeCategoryTreeFile(treeFileName(), categoryTree());
}

void TfrmMain::mnuRenameClick() {
    QTreeWidgetItem* item = etCategories->currentItem();
    // Top-level items cannot be renamed, and neither can the root or the Trash.
    if (!item || !item->parent())
        return;
    const QString oldKey = keyOf(item);
    if (oldKey == kRootCategoryKey || oldKey == kTrashCategoryKey)
        return;
    const QString name = TfrmCategoryName::ask(services_.messages, item->text(0), this);
    if (name.isEmpty())
        return;
    CategoryCommands commands(*stores_, services_.settings, services_.messages, this,
                              DefaultCategoryKey);
    const CategoryCommands::Renamed renamed = commands.renameCategory(oldKey, name);
    if (renamed.renamed) {
        // The item shows the name taken from the new key.
        item->setText(0, renamed.categoryKey.mid(2 * kIdLength));
        if (CurrentCategoryKey == oldKey)
            CurrentCategoryKey = renamed.categoryKey;
        // The list is refilled so its rows pick up the renamed category.
        FillClipList();
    }
    updateCategoryCommands();
    writeCategoryTreeFile(treeFileName(), categoryTree());
}

void TfrmMain::mnuDeleteClick() {
    QTreeWidgetItem* item = etCategories->currentItem();
    if (!item)
        return;
    CategoryCommands commands(*stores_, services_.settings, services_.messages, this,
                              DefaultCategoryKey);
    const CategoryCommands::Deleted deleted = commands.deleteCategory(nodeOf(item));
    if (deleted.outcome != CategoryCommands::DeleteOutcome::Deleted)
        return;
    // Children that the delete moved up are added under the old parent, or at the top level when
    // there was none.
    QTreeWidgetItem* parent = item->parent();
    {
        // Nothing is selected afterwards and the list stays empty.
        const QSignalBlocker block(etCategories);
        for (const CategoryNode& child : deleted.movedChildren)
            addNode(parent, etCategories, child);
        // Deleting the item removes its whole subtree from the widget.
        delete item;
        etCategories->setCurrentItem(nullptr);
        etCategories->clearSelection();
    }
    // With no category selected, the list and the viewers are emptied.
    clipList->setRows({});
    CurrentCategoryKey.clear();
    ShownItemIndex = -1;
    ShownClipKey.clear();
    EditView->clear();
    memoComments->clear();
    updateCategoryCommands();
    writeCategoryTreeFile(treeFileName(), categoryTree());
}

void TfrmMain::mnuDefaultClick() {
    QTreeWidgetItem* item = etCategories->currentItem();
    if (!item)
        return;
    // The old default is looked up before setDefault changes DefaultCategoryKey. When it cannot be
    // found, the first top-level item is used.
    QTreeWidgetItem* previous = findTreeItem(DefaultCategoryKey);
    if (!previous)
        previous = etCategories->topLevelItem(0);
    CategoryCommands commands(*stores_, services_.settings, services_.messages, this,
                              DefaultCategoryKey);
    if (!commands.setDefault(keyOf(item)))
        return;
    // A top-level item keeps its own icon.
    if (previous && previous->parent())
        setIcon(previous, kIconCategory);
    setIcon(item, kIconDefaultCategory);
    updateCategoryCommands();
    writeCategoryTreeFile(treeFileName(), categoryTree());
}

// ---- Moving a category by drag and drop ----

bool TfrmMain::etCategoriesDragOver(QTreeWidgetItem* target) {
    // The dragged item is the current one. Top-level items cannot be dragged, and isBelow stops a
    // drop into the dragged item's own subtree.
    QTreeWidgetItem* dragged = etCategories->currentItem();
    if (!dragged || !target || !dragged->parent())
        return false;
    return acceptsCategoryDrop(flatNodeOf(dragged), flatNodeOf(target), isBelow(target, dragged));
}

bool TfrmMain::etCategoriesDragDrop(QTreeWidgetItem* target) {
    // Checked again, because the drop can land on a different target than the last drag move.
    if (!etCategoriesDragOver(target))
        return false;
    QTreeWidgetItem* dragged = etCategories->currentItem();
    const QString previous = statusPanelText(1);
    setStatusPanelText(1, kMovingCategoryText);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    CategoryCommands commands(*stores_, services_.settings, services_.messages, this,
                              DefaultCategoryKey);
    // A successful move returns the node with its new ids under the target's own id.
    const std::optional<CategoryNode> moved =
        commands.moveCategory(nodeOf(dragged), target->text(1));
    if (moved) {
        addNode(target, nullptr, *moved);
        target->setExpanded(true);
        // The list follows the category to its new place before the old item goes.
        etCategories->setCurrentItem(findTreeItem(moved->key()));
        // Deleting the old item removes its whole subtree from the widget.
        delete dragged;
        updateCategoryCommands();
        writeCategoryTreeFile(treeFileName(), categoryTree());
    }

    QApplication::restoreOverrideCursor();
    setStatusPanelText(1, previous);
    return moved.has_value();
}

// ---- The tray's category chooser ----

TfrmMoveClip* TfrmMain::MoveClip1Click() {
    // Only one chooser at a time; the caller shows the chooser it gets back.
    if (MoveClipChooser)
        return nullptr;
    auto* chooser = new TfrmMoveClip(TfrmMoveClip::Mode::MoveLastClip, treeFileName(), this);
    MoveClipChooser = chooser;
    connect(chooser, &TfrmMoveClip::categoryChosen, this, [this](const QString& categoryKey) {
        QString old;
        try {
            old = MoveLastClip(stores_->Details, categoryKey);
        } catch (const qdb::EQDBError& e) {
            services_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
            return;
        }
        // The list is refilled only when it shows the category the clip left or the one it went
        // to.
        if (CurrentCategoryKey == old || CurrentCategoryKey == categoryKey)
            FillClipList();
    });
    chooser->placeAtPointer(QCursor::pos());
    return chooser;
}

TfrmMoveClip* TfrmMain::SetDefaultCategory1Click() {
    if (MoveClipChooser)
        return nullptr;
    auto* chooser = new TfrmMoveClip(TfrmMoveClip::Mode::SetDefault, treeFileName(), this);
    MoveClipChooser = chooser;
    connect(chooser, &TfrmMoveClip::categoryChosen, this, [this](const QString& categoryKey) {
        CategoryCommands commands(*stores_, services_.settings, services_.messages, this,
                                  DefaultCategoryKey);
        // Clips would be captured into the Trash or into the root, which has no record.
        if (!commands.setDefault(categoryKey))
            return;
        setUpdatesEnabled(false);
        // A full reload from the records. The icons are then fixed, and the tree file is written
        // again to match.
        LoadCategoryTree();
        repairIcons(etCategories, DefaultCategoryKey);
        writeCategoryTreeFile(treeFileName(), categoryTree());
        FormShow();
        setUpdatesEnabled(true);
    });
    chooser->placeAtPointer(QCursor::pos());
    return chooser;
}

TfrmMoveClip* TfrmMain::moveClipChooser() const {
    return MoveClipChooser;
}

// ---- Settings ----

void TfrmMain::applyAutoExpand(bool on) {
    AutoExpand = on;
    // Turning it on also expands the current item right away.
    if (on)
        if (QTreeWidgetItem* item = etCategories->currentItem())
            item->setExpanded(true);
}

void TfrmMain::connectTreeCommands() {
    for (QAction* action : {mnuSetDefault, popSetDefault})
        action->setCheckable(true);
    // Connects every action in the list to the same handler.
    const auto bind = [this](std::initializer_list<QAction*> actions, void (TfrmMain::*handler)()) {
        for (QAction* action : actions)
            connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    bind({mnuNewCategory, popNewCategory}, &TfrmMain::mnuCategoryClick);
    bind({mnuRenameCategory, popRenameCategory}, &TfrmMain::mnuRenameClick);
    bind({mnuDeleteCategory, popDeleteCategory}, &TfrmMain::mnuDeleteClick);
    bind({mnuSetDefault, popSetDefault}, &TfrmMain::mnuDefaultClick);

    connect(CatPop, &QMenu::aboutToShow, this, [this] { updateCategoryCommands(); });
    // Each menu that holds mnuSetDefault refreshes the category command states before it opens.
    for (QObject* owner : mnuSetDefault->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner))
            connect(menu, &QMenu::aboutToShow, this, [this] { updateCategoryCommands(); });

    connect(etCategories, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                if (AutoExpand) {
                    // With AutoExpand, the previous item collapses, except when the new item lies
                    // inside it.
                    if (previous && previous != current && !(current && isBelow(current, previous)))
                        previous->setExpanded(false);
                    if (current)
                        current->setExpanded(true);
                }
                updateCategoryCommands();
            });

    etCategories->setDragEnabled(true);
    etCategories->setAcceptDrops(true);
    etCategories->setDropIndicatorShown(true);
    etCategories->setDragDropMode(QAbstractItemView::DragDrop);
    // Dropped items are copied by default, matching the CopyAction that TreeEvents sets.
    etCategories->setDefaultDropAction(Qt::CopyAction);
    // Owned by the tree, which deletes it.
    new TreeEvents(*this, *etCategories);
    updateCategoryCommands();
}

} // namespace scrapwell

// The category tree etCategories: loading it from the tree file or the category records, the
// first run's records and welcome clip, "&Refresh", and the selection of a category.

#include "ui/cliplistmodel.h"
#include "ui/iconlist.h"
#include "ui/main.h"
#include "ui/welcome.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>

namespace scrapwell {

namespace {

constexpr int kIconRole = Qt::UserRole;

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

QString keyOf(const QTreeWidgetItem* item) {
    return item->text(1) + item->text(2) + item->text(0);
}

void setIcon(QTreeWidgetItem* item, int icon) {
    item->setData(0, kIconRole, icon);
    item->setIcon(0, IconList::icon(icon));
}

std::string keyBytes(const QString& key) {
    return key.toUtf8().toStdString();
}

} // namespace

CategoryTree TfrmMain::categoryTree() const {
    CategoryTree tree;
    for (int i = 0; i < etCategories->topLevelItemCount(); ++i)
        tree.items.push_back(nodeOf(etCategories->topLevelItem(i)));
    return tree;
}

void TfrmMain::showTree(const CategoryTree& tree) {
    const QSignalBlocker block(etCategories);
    etCategories->setSortingEnabled(false);
    etCategories->clear();
    for (const CategoryNode& node : tree.items)
        addNode(nullptr, etCategories, node);
}

QTreeWidgetItem* TfrmMain::findTreeItem(const QString& categoryKey) const {
    for (QTreeWidgetItemIterator it(etCategories); *it; ++it)
        if (keyOf(*it) == categoryKey)
            return *it;
    return nullptr;
}

void TfrmMain::LoadCategoryTree() {
    qdb::TQDB& categories = stores_->Categories;
    DefaultCategoryKey = services_.settings.readString(QStringLiteral("DefCat"));
    if (!DefaultCategoryKey.isEmpty() &&
        !categories.LocateKey(
            keyBytes(PurgeCodeOf(categories, DefaultCategoryKey) + DefaultCategoryKey)))
        DefaultCategoryKey.clear();

    const QString treeFile = treeFileName();
    if (DefaultCategoryKey.isEmpty()) {
        QFile::remove(treeFile);
        FirstRun = true;
    }

    bool loaded = false;
    if (!FirstRun && QFile::exists(treeFile)) {
        // A tree file that cannot be read is rebuilt from the records like a missing one.
        const TreeFileResult read = readCategoryTreeFile(treeFile);
        if (read.ok()) {
            showTree(read.tree);
            loaded = true;
        }
    }
    if (!loaded) {
        showTree({});
        const BuiltCategoryTree built =
            rebuildCategoryTree(categories, services_.settings, DefaultCategoryKey, this);
        DefaultCategoryKey = built.defaultCategoryKey;
        showTree(built.tree);
        writeCategoryTreeFile(treeFile, built.tree);
    }

    etCategories->setSortingEnabled(true);
    etCategories->sortByColumn(0, Qt::AscendingOrder);

    if (clipList->rowCount() > 0) {
        lstDetails->selectRow(0);
        ShowSelectedClip();
    } else if (FirstRun && !DefaultCategoryKey.isEmpty()) {
        // Without a default category the clip would belong nowhere; it is made once a later
        // load finds one.
        createWelcomeClip();
    }

    if (DefaultCategoryKey.isEmpty())
        services_.messages.showMessage(kNoDefaultCategoryMessage);
}

void TfrmMain::createWelcomeClip() {
    // The document goes straight from memory into the buffer: no file in a shared folder.
    EditCache.setMode(scrapwell::EditCache::Mode::Rich);
    EditCache.load(welcomeDocument());
    clipCreator_->AddClip(kWelcomeClipName, QString::number(EditCache.plainText().size()), false,
                          QString(), DefaultCategoryKey, QString(), clipTypeName(ClipType::Text),
                          kApplicationTitle);
    FirstRun = false;
}

void TfrmMain::Refresh1Click() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    try {
        stores_->Categories.FlushIndex();
    } catch (const qdb::EQDBError&) {
    }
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
    if (BulkOperation || DraggingClips)
        return;
    ShownItemIndex = -1;
    ShownClipKey.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EditView->clear();
    memoComments->clear();
    tc1->setCurrentIndex(0);
    if (item) {
        const QString previous = statusPanelText(1);
        setStatusPanelText(1, kLoadingCategoryText);
        FillClipList();
        CurrentCategoryKey = keyOf(item);
        if (item->parent()) {
            if (CurrentCategoryKey == DefaultCategoryKey)
                setIcon(item, kIconDefaultCategory);
            else if (item->text(0) != kTrashCategoryName)
                setIcon(item, kIconCategory);
        }
        setStatusPanelText(1, previous);
    }
    QApplication::restoreOverrideCursor();
}

QString TfrmMain::selectedCategoryKey() {
    QTreeWidgetItem* item = etCategories->currentItem();
    return item ? keyOf(item) : QString();
}

void TfrmMain::connectTreeCommands() {}

} // namespace scrapwell

// The clip list lstDetails: filling it for the selected category, sorting, the row click, the
// commands on the selected clips (delete, empty the Trash, cut, select all, new entry, filter)
// and dragging clips onto a category of the tree.

#include "store/qdb.h"
#include "ui/clipcommands.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <set>
#include <unordered_set>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace scrapwell {

namespace {

// Listed before the window shows: a few screens of rows.
constexpr std::size_t kFirstListedClips = 1000;

// Builds a category's key by joining the item's columns 1, 2 and 0, in that order. The result is
// compared with CurrentCategoryKey and kTrashCategoryKey and passed to acceptsClipDrop, so the
// order has to give the same string those keys hold.
QString keyOfItem(const QTreeWidgetItem* item) {
    return item->text(1) + item->text(2) + item->text(0);
}

// Whether a command is there to run: a command of a feature this build lacks has no handler
// and stays disabled whatever the selection. Every menu holding the action listens to its
// signal too, so only receivers beyond those count.
struct SignalProbe : QObject {
    // QObject::receivers is protected. Taking its member pointer through this subclass lets it be
    // called on any QObject, and it returns how many connections the named signal has.
    static int receiversOf(const QObject* object, const char* signal) {
        return (object->*(&SignalProbe::receivers))(signal);
    }
};

// The action counts as handled only when triggered(bool) has more receivers than the action has
// associated objects. For example, an action in one menu and one toolbar has 2 associated objects:
// with one handler connected it has 3 receivers, and 3 > 2 gives true. With no handler it has 2,
// and 2 > 2 gives false. A null action gives false.
bool hasHandler(const QAction* action) {
    return action && SignalProbe::receiversOf(action, SIGNAL(triggered(bool))) >
                         int(action->associatedObjects().size());
}

// Unchanged and null leave the action as it is. Enabled turns it on only when it has a handler.
// Disabled always turns it off.
void setCommand(QAction* action, CommandState state) {
    if (!action || state == CommandState::Unchanged)
        return;
    action->setEnabled(state == CommandState::Enabled && hasHandler(action));
}

// A menu counts as usable when one of its items is.
void setCommand(QMenu* menu, CommandState state) {
    if (!menu || state == CommandState::Unchanged)
        return;
    bool any = false;
    // Checks for handlers, not for enabled items, so a menu whose items are all disabled for now
    // still counts as usable when one of them has a handler.
    for (QAction* a : menu->actions())
        any = any || hasHandler(a);
    menu->menuAction()->setEnabled(state == CommandState::Enabled && any);
}

// Runs the handler with the hourglass cursor, restored also when it throws.
class HourGlass {
public:
    // Qt keeps override cursors on a stack, and each object pops exactly the one it pushed. Nested
    // HourGlass scopes therefore restore in turn, and because copying is deleted, no copy can pop
    // twice.
    HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QApplication::restoreOverrideCursor(); }
    HourGlass(const HourGlass&) = delete;
    HourGlass& operator=(const HourGlass&) = delete;
};

} // namespace

// The list's mouse and keys, and clips dropped on the tree.
class TfrmMain::ListEvents : public QObject {
public:
    // Parented to the window, so it is deleted with it. Keys reach the view itself, while mouse
    // and drag events reach the viewports. Both are filtered for that reason, and the tree's
    // viewport must accept drops for drag events to arrive at all.
    ListEvents(TfrmMain& window) : QObject(&window), w_(window) {
        w_.lstDetails->installEventFilter(this);
        w_.lstDetails->viewport()->installEventFilter(this);
        w_.etCategories->viewport()->installEventFilter(this);
        w_.etCategories->viewport()->setAcceptDrops(true);
    }

    // Returning true swallows the event. False lets the list or tree handle it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == w_.lstDetails)
            return listKey(event);
        if (watched == w_.lstDetails->viewport())
            return listMouse(event);
        if (watched == w_.etCategories->viewport())
            return treeDrop(event);
        return false;
    }

private:
    // Navigation keys act on release, after the table has moved the selection, so the clip shown
    // follows the new row. Auto-repeated releases are skipped, so holding a key down loads only
    // the row reached when it is let go.
    bool listKey(QEvent* event) {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat())
                return false;
            switch (key->key()) {
            case Qt::Key_End:
            case Qt::Key_Home:
            case Qt::Key_Down:
            case Qt::Key_Up:
            case Qt::Key_PageDown:
            case Qt::Key_PageUp:
                w_.lstDetailsClick();
                break;
            case Qt::Key_Delete:
                // Shift+Del is the menu's shortcut, which has deleted already.
                if (key->modifiers() == Qt::NoModifier) {
                    w_.popDetDelClick();
                    w_.ShownItemIndex = -1;
                }
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Return and Enter act as a double click and are swallowed so the table does not
            // handle them as well.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                w_.lstDetailsDblClick();
                return true;
            }
            // Home and End go to the first and the last clip, as in a list (a table would
            // only change the column).
            if (key->key() == Qt::Key_End)
                w_.completeClipList();
            if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
                w_.clipList->rowCount() > 0) {
                const int row = key->key() == Qt::Key_Home ? 0 : w_.clipList->rowCount() - 1;
                const QModelIndex index = w_.clipList->index(row, 0);
                // With Shift the current selection is extended rather than replaced. Rows makes
                // the selection cover whole rows, and the event is swallowed so the table's own
                // Home or End does not run afterwards.
                const auto command = key->modifiers() & Qt::ShiftModifier
                                         ? QItemSelectionModel::SelectCurrent
                                         : QItemSelectionModel::ClearAndSelect;
                w_.lstDetails->selectionModel()->setCurrentIndex(
                    index, command | QItemSelectionModel::Rows);
                w_.lstDetails->scrollTo(index);
                return true;
            }
        }
        return false;
    }

    // A press records where it happened. A move with the left button held beyond the drag distance
    // starts a clip drag, but not while lstDetailsClick is running (ClickInProgress).
    bool listMouse(QEvent* event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            w_.ListMouseDown = true;
            pressedAt_ = mouse->position().toPoint();
            return false;
        }
        case QEvent::MouseButtonRelease:
            w_.ListMouseDown = false;
            return false;
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!(mouse->buttons() & Qt::LeftButton) || !w_.ListMouseDown || w_.ClickInProgress)
                return false;
            if ((mouse->position().toPoint() - pressedAt_).manhattanLength() <
                QApplication::startDragDistance())
                return true; // no rubber band selection below the drag threshold
            // Cleared before the drag starts, so moves reported during or after the drag cannot
            // start a second one until the next press.
            w_.ListMouseDown = false;
            w_.startClipDrag();
            return true;
        }
        default:
            return false;
        }
    }

    // Only drags carrying clip keys are handled here. Any other drag returns false and falls
    // through to the tree.
    bool treeDrop(QEvent* event) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!drag->mimeData()->hasFormat(kClipKeysMime))
                return false;
            const QTreeWidgetItem* item = w_.etCategories->itemAt(drag->position().toPoint());
            // DragEnter is always accepted, because Qt sends no DragMove events after an ignored
            // enter. Each move then decides by the item under the cursor and the category being
            // listed.
            if (event->type() == QEvent::DragEnter ||
                (item && acceptsClipDrop(keyOfItem(item), w_.CurrentCategoryKey))) {
                drag->setDropAction(Qt::MoveAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData()->hasFormat(kClipKeysMime))
                return false;
            QTreeWidgetItem* item = w_.etCategories->itemAt(drop->position().toPoint());
            if (w_.dropClipsOnCategory(item)) {
                // The rows are gone already: the source must not remove anything.
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return false;
        }
    }

    TfrmMain& w_;
    QPoint pressedAt_;
};

// ---- Filling and status ----

void TfrmMain::FillClipList() {
    // With no current item the first top-level item is listed.
    QTreeWidgetItem* item = etCategories->currentItem();
    if (!item)
        item = etCategories->topLevelItem(0);
    const QString listed = item ? keyOfItem(item) : QString();
    // BulkOperation makes lstDetailsChange and updateListStatus return early while the rows are
    // replaced. It is restored to its earlier value, not to false, so a fill run inside another
    // bulk operation leaves the flag set.
    const bool wasBulk = BulkOperation;
    BulkOperation = true;
    lstDetails->setUpdatesEnabled(false);
    // Gives the model a way to read a clip's row from the Details store by its key.
    clipList->setRowReader(
        [this](std::string_view clipKey) { return readClipRow(stores_->Details, clipKey); });
    ClipListFill fill = FillNewestClipRows(*stores_, listed, DefaultCategoryKey,
                                           mnuHKs && mnuHKs->isChecked(), kFirstListedClips);
    clipList->setPackedRows(std::move(fill.rows)); // a reset: no rest to come
    // Assigned after setPackedRows on purpose: that call resets the model, and the modelReset
    // handler below clears listOlderThan_. Assigning first would lose the bound of the rest still
    // to list.
    listOlderThan_ = std::move(fill.olderNotListed);
    partialListKey_ = listed;
    // A non-empty bound means only the newest clips are listed. A zero-interval single-shot timer
    // then runs indexPassStep from the event loop. The timer and its two connections are made once
    // and reused by later fills.
    if (!listOlderThan_.empty()) {
        if (!indexPass_) {
            indexPass_ = new QTimer(this);
            indexPass_->setSingleShot(true);
            connect(indexPass_, &QTimer::timeout, this, [this] { indexPassStep(); });
            // Another list (search results, none) has no rest to come; the index is built
            // when next needed.
            connect(clipList, &QAbstractItemModel::modelReset, this, [this] {
                listOlderThan_.clear();
                indexPass_->stop();
            });
        }
        indexPass_->start(0);
    } else if (indexPass_) {
        indexPass_->stop();
    }
    // A fresh fill is not sorted by any column, so no indicator is shown.
    lstDetails->horizontalHeader()->setSortIndicatorShown(false);
    lstDetails->setColumnHidden(kClipKeyColumn, true);
    lstDetails->setUpdatesEnabled(true);
    BulkOperation = wasBulk;
    if (fill.trashSeen)
        setCommand(mnuEmptyTrash, CommandState::Enabled);
    // The count is shown once it is known.
    setStatusPanelText(2, listOlderThan_.empty() ? clipListStatusText(listed, clipList->rowCount())
                                                 : QString());
    // Runs after BulkOperation is restored, because lstDetailsChange returns early during a bulk
    // operation.
    lstDetailsChange();
}

void TfrmMain::returnFreedHeap() {
#ifdef __GLIBC__
    // Loading a million keys, or indexing them, leaves tens of MB of passing buffers in the
    // heap, where they would stay resident.
    malloc_trim(0);
#endif
}

// Builds the category index kRecordsPerStep records per timer tick and re-arms the timer until
// buildSome reports done, then lists the rest. It does nothing once the rest has been listed, the
// window is closed or the stores are gone. done starts true so that a store error ends the pass.
void TfrmMain::indexPassStep() {
    if (listOlderThan_.empty() || closed() || !stores_)
        return;
    // A few milliseconds a step, so that input is answered in between.
    constexpr std::size_t kRecordsPerStep = 16384;
    bool done = true;
    try {
        done = stores_->categoryIndex.buildSome(kRecordsPerStep);
    } catch (const qdb::EQDBError&) {
        // The list is completed as a fill that meets the error.
    }
    if (done)
        completeClipList();
    else
        indexPass_->start(0);
}

// Lists the clips older than the bound kept by FillClipList. It returns at once when nothing is
// pending, so End, Select All, sorting and exporting can all call it freely.
void TfrmMain::completeClipList() {
    if (listOlderThan_.empty() || !stores_)
        return;
    const std::string olderThan = std::move(listOlderThan_);
    // A moved-from string is valid but unspecified. Clearing it makes the pending state certainly
    // empty, so a call made during this fill returns at the guard.
    listOlderThan_.clear();
    if (indexPass_)
        indexPass_->stop();
    ClipListFill fill = FillOlderClipRows(*stores_, partialListKey_, DefaultCategoryKey,
                                          mnuHKs && mnuHKs->isChecked(), olderThan);
    if (fill.refiled > 0) {
        // Clips of lost categories came into the default category, newer ones too.
        FillClipList();
        return;
    }
    // A clip listed meanwhile (filed into this category) is not listed twice.
    std::unordered_set<std::string> listed;
    for (int i = 0; i < clipList->rowCount(); ++i) {
        std::string key = clipList->clipKey(i).toStdString();
        if (qdb::compareKeys(key, olderThan) < 0)
            listed.insert(std::move(key));
    }
    if (!listed.empty())
        std::erase_if(fill.rows, [&](const PackedClipRow& r) {
            return listed.count(std::string(r.bytes(kClipKeyColumn))) > 0;
        });
    clipList->appendRows(std::move(fill.rows));
    if (fill.trashSeen)
        setCommand(mnuEmptyTrash, CommandState::Enabled);
    setStatusPanelText(2, clipListStatusText(partialListKey_, clipList->rowCount()));
    returnFreedHeap();
}

// Skipped during bulk work and while the rest of the list is pending, since the count would be
// partial.
void TfrmMain::updateListStatus() {
    if (!BulkOperation && listOlderThan_.empty())
        setStatusPanelText(2, clipListStatusText(CurrentCategoryKey, clipList->rowCount()));
}

// Existing rows shift down by one, so the selection and ShownItemIndex no longer name the same
// clip and are reset.
void TfrmMain::insertTopRow(const ClipListRow& row) {
    clipList->insertTopRow(row);
    lstDetails->clearSelection();
    ShownItemIndex = -1;
}

void TfrmMain::selectTopRow() {
    if (clipList->rowCount() == 0)
        return;
    lstDetails->selectRow(0);
    lstDetailsClick();
}

void TfrmMain::DeselectAllClips() {
    lstDetails->clearSelection();
}

// Returns the lowest selected row, or -1 when none is selected. selectedRows comes in selection
// order, so with rows 5, 2 and 7 selected this gives 2.
int TfrmMain::selectedClipRow() const {
    const QModelIndexList selected = lstDetails->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return -1;
    int first = selected.first().row();
    for (const QModelIndex& i : selected)
        first = std::min(first, i.row());
    return first;
}

// Sorted ascending, so front() is the lowest row. popDetDelClick relies on this for the row it
// selects next.
std::vector<int> TfrmMain::selectedClipRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : lstDetails->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList TfrmMain::clipKeysOf(const std::vector<int>& rows) const {
    QStringList keys;
    for (int row : rows)
        keys.append(clipList->clipKey(row));
    return keys;
}

// ---- Sorting ----

void TfrmMain::lstDetailsColumnClick(int column) {
    // Clicking the sorted column flips the direction, and a new column keeps the current one. For
    // example, column 2 descending clicked again becomes ascending, and a click on column 3 then
    // sorts column 3 ascending. The list is completed first so the sort covers every clip.
    if (column < 0 || column >= kClipListColumns)
        return;
    if (column == SortColumn)
        SortDescending = !SortDescending;
    SortColumn = column;
    {
        HourGlass wait;
        completeClipList();
        clipList->sortRows(SortColumn, SortDescending);
    }
    QHeaderView* header = lstDetails->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(SortColumn, SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Sorting moves rows, so the next click shows its row even if the index is the same.
    ShownItemIndex = -1;
}

// ---- The row click ----

void TfrmMain::lstDetailsClick() {
    // Commands and the viewer are updated only when the row differs from ShownItemIndex, so
    // repeated key releases on one row do not reload the clip. ClickInProgress keeps listMouse
    // from starting a drag meanwhile and is cleared before any exception is rethrown.
    const int row = selectedClipRow();
    {
        HourGlass wait;
        ClickInProgress = true;
        try {
            lstDetails->setColumnHidden(kClipKeyColumn, true);
            if (row >= 0 && row != ShownItemIndex) {
                const PackedClipRow& r = clipList->packedRow(row);
                // A non-empty URL column enables the link commands. Bitmap clips disable every
                // merge command.
                const bool hasUrl = !r.bytes(kUrlColumn).empty();
                setCommand(mnuLaunchURL, hasUrl ? CommandState::Enabled : CommandState::Disabled);
                setCommand(mnuPostBookmark,
                           hasUrl ? CommandState::Enabled : CommandState::Disabled);
                const CommandState text =
                    r.isBitmap() ? CommandState::Disabled : CommandState::Enabled;
                setCommand(mnuMerge, text);
                setCommand(mnuMergeToClip, text);
                setCommand(mnuMergeToFile, text);
                setCommand(popMergeToClip, text);
                setCommand(popMergeToFile, text);
                // The tab open before the clip is shown is put back, and tc1Change then runs for
                // it.
                const int tab = tc1->currentIndex();
                ShowSelectedClip();
                tc1->setCurrentIndex(tab);
                tc1Change();
            }
        } catch (...) {
            ClickInProgress = false;
            throw;
        }
        ShownItemIndex = row;
        ClickInProgress = false;
    }
    // Runs on every click, even on the row already shown, and after the hourglass is gone.
    if (row >= 0 && mnuLaunchOnSelect && mnuLaunchOnSelect->isChecked()) {
        const QString url = clipList->packedRow(row).text(kUrlColumn);
        // The web pane navigates without leaving the tab shown.
        if (!url.isEmpty())
            LaunchURL(url, false);
    }
}

void TfrmMain::openClipLink(const QString& text) {
    if (launchableLink(text))
        LaunchURL(text);
}

void TfrmMain::lstDetailsDblClick() {
    const int row = selectedClipRow();
    if (row < 0)
        return;
    // Setting 1 opens the properties when that command is enabled, setting 2 copies the clip to
    // the clipboard, and any other value does nothing.
    if (settings_.dblClick == 1) {
        if (mnuProp && mnuProp->isEnabled())
            mnuProp->trigger();
    } else if (settings_.dblClick == 2) {
        CopyClipToClipboard(clipList->clipKey(row));
    }
}

// ---- Enabling by the selection ----

void TfrmMain::lstDetailsChange() {
    // Skipped during bulk work and while clips are deleted from the Trash. The commands are chosen
    // from the type of the lowest selected row, or from no type when nothing is selected.
    if (BulkOperation || DeletingClip)
        return;
    const int row = selectedClipRow();
    std::optional<QString> type;
    if (row >= 0)
        type = clipList->packedRow(row).text(kTypeColumn);
    const ListCommandStates s = listCommandStates(type, WebBrowserAvailable);
    for (QAction* a : {mnuCut, mnuDelete, mnuCopy, popCopy, popDelete, mnuProp, popProp, mnuSaveAs,
                       popSaveAs, vpSaveAs, mnuEmail, popEmail, mnuPrint, mnuPrintPreview,
                       mnuPrintSelected, popPrint, mnuFilterSelected})
        setCommand(a, s.rowCommands);
    for (QAction* a : {mnuMergeToClip, mnuMergeToFile, popMergeToClip, popMergeToFile, mnuReformat,
                       mnuSpellCheck, mnuFindWithin, mnuReplaceWithin})
        setCommand(a, s.textCommands);
    setCommand(mnuMerge, s.textCommands);
    setCommand(mnuViewAsHTML, s.viewAsHtml);
    setCommand(vpViewAsHTML, s.viewAsHtml);
    setCommand(mnuChangeCase, s.changeCase);
    setCommand(vpChangeCase, s.changeCase);
}

// ---- Commands ----

void TfrmMain::SetClipCategory(const QString& categoryKey, const QString& clipKey) {
    scrapwell::SetClipCategory(stores_->Details, categoryKey, clipKey);
}

// The rows of the shown clip are gone: the panes show an empty editor and no picture, so the
// viewer's "&Copy" has nothing of the removed clip to put back on the clipboard.
void TfrmMain::showEmptyEditor() {
    EditView->clear();
    ShownClipKey.clear();
    ShownImage = QImage();
    ImageViewer->clear();
    ImageView->hide();
    // The editor comes back only when the comments pane is not the one shown.
    if (!memoComments->isVisibleTo(this))
        EditView->show();
}

// Each selected clip is deleted in the store first, and the rows are removed only afterwards, so
// clipKey(row) still finds the right clip throughout the loop. Hotkeys are registered again once,
// and only if some deleted clip had one.
void TfrmMain::popDetDelClick() {
    const std::vector<int> rows = selectedClipRows();
    if (rows.empty())
        return;
    const int s = rows.front();
    const bool inTrash = CurrentCategoryKey == kTrashCategoryKey;
    bool hotkeysChanged = false;
    DeletingClip = inTrash;
    for (int row : rows) {
        const DeleteClipResult result =
            DeleteClip(*stores_, CurrentCategoryKey, clipList->clipKey(row));
        hotkeysChanged = hotkeysChanged || result.hotkeyRemoved;
    }
    clipList->removeRowsAt(rows);
    showEmptyEditor();
    DeletingClip = false;
    if (hotkeysChanged)
        RegisterClipHotKeys();
    // Deleting outside the Trash enables Empty Trash. Inside it, the command is disabled once the
    // list is empty.
    if (!inTrash)
        setCommand(mnuEmptyTrash, CommandState::Enabled);
    else if (clipList->rowCount() == 0)
        setCommand(mnuEmptyTrash, CommandState::Disabled);
    // The same text copied again is a new clip.
    if (capture_)
        capture_->LastCapturedText.clear();
    updateListStatus();

    // Selects the row now at the first deleted index, else the top row, else nothing. For example,
    // deleting rows 3 and 4 of 5 leaves 3 rows, and since 3 is not below 3 the top row is
    // selected.
    const int next = s < clipList->rowCount() ? s : (clipList->rowCount() > 0 ? 0 : -1);
    if (next >= 0) {
        lstDetails->selectRow(next);
        lstDetails->setCurrentIndex(clipList->index(next, 0));
        lstDetails->scrollTo(clipList->index(next, 0));
        ShowSelectedClip();
    } else {
        lstDetails->clearSelection();
        ShowSelectedClip();
    }
    ShownItemIndex = -1;
    lstDetailsChange();
}

// Asks first. The list is refilled only when the Trash is the category shown.
void TfrmMain::EmptyTrash1Click() {
    if (!services_.messages.askYesNo(kEmptyTrashQuestion))
        return;
    {
        HourGlass wait;
        EmptyTrash(*stores_);
    }
    if (CurrentCategoryKey == kTrashCategoryKey)
        FillClipList();
    setCommand(mnuEmptyTrash, CommandState::Disabled);
}

// With the editor focused only text is cut. Otherwise just the first selected clip goes to the
// clipboard, but every selected clip is deleted.
void TfrmMain::mnuCutClick() {
    if (EditView->hasFocus()) {
        EditView->cut();
        return;
    }
    const std::vector<int> rows = selectedClipRows();
    if (rows.empty())
        return;
    CopyClipToClipboard(clipList->clipKey(rows.front()));
    popDetDelClick();
}

// The list is completed first so every clip gets selected, not only the rows listed so far.
void TfrmMain::SelectAll1Click() {
    completeClipList();
    lstDetails->selectAll();
}

void TfrmMain::mnuHKsClick() {
    HourGlass wait;
    // FillClipList reads mnuHKs's checked state, which the click has already toggled.
    FillClipList();
}

void TfrmMain::mnuNewClick() {
    const std::optional<QString> title =
        services_.messages.askText(kApplicationTitle, kNewEntryPrompt, kNewEntryTitle);
    if (!title)
        return;
    // The edit cache is filled before AddClip, so the new clip is added after its text is in
    // place.
    EditCache.setMode(scrapwell::EditCache::Mode::Rich);
    EditCache.setPlainText(kNewEntryText, settings_.defFont, settings_.defSize, Qt::black);
    DeselectAllClips();
    ShownItemIndex = -1;
    try {
        clipCreator_->AddClip(*title, QStringLiteral("0"), false, QString(), CurrentCategoryKey,
                              QString(), clipTypeName(ClipType::Text), kApplicationTitle);
    } catch (const qdb::EQDBError& e) {
        services_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
        return;
    }
    tc1->setCurrentIndex(0);
    tc1Change();
    EditView->setFocus();
    EditView->selectAll();
}

// Each clip the filter moves away loses its row as it goes, with the status count updated. Pending
// events are processed after each one so the list repaints during a long run. Store and rule
// errors are shown, and ShownItemIndex is reset in every case.
void TfrmMain::mnuFilterSelectedClick() {
    const std::vector<int> rows = selectedClipRows();
    if (rows.empty())
        return;
    const QStringList keys = clipKeysOf(rows);
    RuleContext context = ruleContextOf(*stores_, services_.settings, rulesSwitch_);
    HourGlass wait;
    try {
        FilterSelectedClips(context, stores_->Details, stores_->ClipData, keys, CurrentCategoryKey,
                            DefaultCategoryKey, [this](const FilteredClip& moved) {
                                const int row = clipList->findClip(moved.clipKey);
                                if (row >= 0)
                                    clipList->removeRowsAt({row});
                                setStatusPanelText(
                                    2, filterStatusText(CurrentCategoryKey, clipList->rowCount()));
                                processPendingEvents();
                            });
    } catch (const qdb::EQDBError& e) {
        services_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    } catch (const RuleExpressionError& e) {
        services_.messages.showMessage(e.message(), MessageIcon::Error);
    }
    ShownItemIndex = -1;
}

// ---- Dragging clips onto the tree ----

void TfrmMain::startClipDrag() {
    const std::vector<int> rows = selectedClipRows();
    if (rows.empty())
        return;
    const QStringList keys = clipKeysOf(rows);
    auto* mime = new QMimeData;
    // The keys travel as one UTF-8 string with a newline between keys, under kClipKeysMime.
    mime->setData(kClipKeysMime, keys.join(QLatin1Char('\n')).toUtf8());
    DraggingClips = true;
    // Only the first cells show as selected while dragging.
    lstDetails->setSelectionBehavior(QAbstractItemView::SelectItems);
    auto* drag = new QDrag(lstDetails);
    drag->setMimeData(mime);
    // exec blocks until the drop ends, so the selection behaviour and DraggingClips are restored
    // only once the drag is over.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    lstDetails->setSelectionBehavior(QAbstractItemView::SelectRows);
    DraggingClips = false;
    ShownItemIndex = -1;
}

// Refiles the selected clips into the category dropped on and removes their rows. It returns false
// without changing anything when there is no item, or when acceptsClipDrop refuses the target.
bool TfrmMain::dropClipsOnCategory(QTreeWidgetItem* item) {
    if (!item)
        return false;
    const QString target = keyOfItem(item);
    if (!acceptsClipDrop(target, CurrentCategoryKey))
        return false;
    const std::vector<int> rows = selectedClipRows();
    for (int row : rows) {
        try {
            SetClipCategory(target, clipList->clipKey(row));
        } catch (const qdb::EQDBError& e) {
            services_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
            break;
        }
    }
    clipList->removeRowsAt(rows);
    showEmptyEditor();
    // A drop on the Trash that moved any clip makes Empty Trash usable.
    if (target == kTrashCategoryKey && !rows.empty())
        setCommand(mnuEmptyTrash, CommandState::Enabled);
    updateListStatus();
    return true;
}

// ---- Wiring ----

void TfrmMain::connectListCommands() {
    // Link clicks in the cells open through openClipLink unless URLs are disabled in the settings.
    // ListEvents is owned by the window through its parent.
    auto* delegate = new ClipListDelegate(lstDetails);
    lstDetails->setItemDelegate(delegate);
    connect(delegate, &ClipListDelegate::linkClicked, this, [this](const QString& text) {
        if (!settings_.disableURLs)
            openClipLink(text);
    });
    new ListEvents(*this);

    QHeaderView* header = lstDetails->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { lstDetailsColumnClick(column); });
    connect(lstDetails, &QAbstractItemView::doubleClicked, this, [this] { lstDetailsDblClick(); });
    connect(lstDetails->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { lstDetailsChange(); });
    // Keeps the status count in step with single inserted or removed rows. updateListStatus itself
    // skips bulk fills.
    connect(clipList, &QAbstractItemModel::rowsInserted, this, [this] { updateListStatus(); });
    connect(clipList, &QAbstractItemModel::rowsRemoved, this, [this] { updateListStatus(); });

    // Actions that do not exist, being null, are skipped rather than connected.
    const auto on = [this](QAction* action, auto handler) {
        if (action)
            connect(action, &QAction::triggered, this, handler);
    };
    on(mnuNew, [this] { mnuNewClick(); });
    on(mnuDelete, [this] { popDetDelClick(); });
    on(popDelete, [this] { popDetDelClick(); });
    on(mnuEmptyTrash, [this] { EmptyTrash1Click(); });
    on(mnuCut, [this] { mnuCutClick(); });
    on(mnuSelectAll, [this] { SelectAll1Click(); });
    on(popSelectAll, [this] { SelectAll1Click(); });
    on(mnuHKs, [this] { mnuHKsClick(); });
    on(mnuFilterSelected, [this] { mnuFilterSelectedClick(); });
    // Sets the first command states for the empty selection.
    lstDetailsChange();
}

} // namespace scrapwell

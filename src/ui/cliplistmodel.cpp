/*
 * Serves the clip list to a Qt view from a ClipRowList of PackedClipRows, where a row that holds
 * only its key is filled through the row reader the first time data or packedRow asks for it.
 * While a quick filter is set, all_ keeps every row and rows_ holds copies of the matching ones,
 * so replacing, removing and sorting find the kept copy by clip key and change both lists.
 * ClipRowList keeps free slots before head_, so putting rows on top moves the existing rows only
 * when that room runs out. The delegate styles the name, URL and key columns and reports left
 * clicks on cells whose text looks like an address.
 */
#include "ui/cliplistmodel.h"

#include "ui/iconlist.h"

#include <QApplication>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace scrapwell {

// ---- ClipRowList ----

PackedClipRow& ClipRowList::at(std::size_t i) {
    // The bound is size(), not slots_.size(), so the free slots before head_ can never be reached;
    // the const overload goes through here too.
    if (i >= size())
        throw std::out_of_range("ClipRowList::at");
    return slots_[head_ + i];
}

void ClipRowList::pushFront(PackedClipRow row) {
    // With no free slot above the first row, a new vector is built from room empty rows followed
    // by the moved rows. Example: 800 rows give room = max(16, 100) = 100, so the next 100 pushes
    // only decrement head_.
    if (head_ == 0) {
        // Room for an eighth more: a few moves per row put on top, and little memory left idle.
        const std::size_t room = std::max<std::size_t>(16, size() / 8);
        std::vector<PackedClipRow> grown;
        grown.reserve(room + size());
        grown.resize(room);
        grown.insert(grown.end(), std::make_move_iterator(slots_.begin()),
                     std::make_move_iterator(slots_.end()));
        slots_ = std::move(grown);
        head_ = room;
    }
    // The slot just above the first row holds a default row left by the growth or by erase; the
    // new row is moved over it.
    slots_[--head_] = std::move(row);
}

// The rows go after the last one and head_ is left alone, so the free room on top survives an
// append.
void ClipRowList::append(std::vector<PackedClipRow> rows) {
    slots_.reserve(slots_.size() + rows.size());
    slots_.insert(slots_.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
}

void ClipRowList::erase(std::size_t first, std::size_t last) {
    if (first >= last)
        return;
    // Taking rows from the top only advances head_. The slots are reset to default rows so their
    // heap texts are released now, and they become room for pushFront. Example: erase(0, 3) with
    // head_ 5 resets slots 5 to 7 and sets head_ to 8.
    if (first == 0) {
        // The top rows become free room.
        for (std::size_t i = head_; i < head_ + last; ++i)
            slots_[i] = PackedClipRow();
        head_ += last;
        return;
    }
    // begin() already adds head_, so first and last are list positions; rows after the range shift
    // down.
    slots_.erase(begin() + std::ptrdiff_t(first), begin() + std::ptrdiff_t(last));
}

void ClipRowList::clear() {
    slots_.clear();
    head_ = 0;
}

std::vector<PackedClipRow>& ClipRowList::contiguous() {
    // Dropping the free room makes slots_ hold exactly the rows in list order, so callers can sort
    // or shrink the vector directly; the next pushFront grows the room again.
    slots_.erase(slots_.begin(), slots_.begin() + std::ptrdiff_t(head_));
    head_ = 0;
    return slots_;
}

void ClipRowList::shrinkToFit() {
    contiguous().shrink_to_fit();
}

// ---- ClipListModel ----

void ClipListModel::setPackedRows(std::vector<PackedClipRow> rows) {
    // Remembered before the reset so filterCleared is emitted only after the model reset, and only
    // when a filter actually ended.
    const bool wasFiltering = filtering_;
    beginResetModel();
    rows_ = ClipRowList(std::move(rows));
    rows_.shrinkToFit();
    // A new list ends any filter, so the kept rows are dropped and their memory returned.
    all_.clear();
    all_.shrinkToFit();
    filtering_ = false;
    filter_ = QuickFilter();
    endResetModel();
    if (wasFiltering)
        emit filterCleared();
}

const PackedClipRow& ClipListModel::loaded(ClipRowList& rows, std::size_t index) const {
    PackedClipRow& row = rows.at(index);
    // A key-only row is replaced in the list by the reader's full row, so later accesses find it
    // loaded; without a reader the row stays as it is.
    if (!row.loaded() && reader_)
        row = reader_(row.bytes(kClipKeyColumn));
    return row;
}

const PackedClipRow& ClipListModel::packedRow(int index) const {
    return loaded(rows_, std::size_t(index));
}

void ClipListModel::loadAll() {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        loaded(rows_, i);
    for (std::size_t i = 0; i < all_.size(); ++i)
        loaded(all_, i);
}

void ClipListModel::setFilter(const QuickFilter& filter) {
    // Every row needs its texts before matches compares the name, window and URL bytes.
    loadAll();
    beginResetModel();
    // Only the first non-empty filter moves the list into all_; a later filter is matched against
    // all_, not against the already filtered rows_.
    if (!filtering_ && !filter.isEmpty()) {
        all_ = std::move(rows_);
        filtering_ = true;
    }
    filter_ = filter;
    rows_.clear();
    if (filtering_) {
        // An empty filter makes all_ the list again, so hidden rows come back in their kept order.
        if (filter.isEmpty()) {
            rows_ = std::move(all_);
            all_.clear();
            filtering_ = false;
        } else {
            // Matching rows are copied, so all_ and rows_ each own a copy; that is why other edits
            // look up the kept copy by key.
            for (const PackedClipRow& r : all_)
                if (filter.matches(r.bytes(kNameColumn), r.bytes(kWindowColumn),
                                   r.bytes(kUrlColumn)))
                    rows_.pushBack(r);
        }
    }
    rows_.shrinkToFit();
    endResetModel();
}

// A linear scan over all_ comparing key bytes; the first match wins.
int ClipListModel::findKept(std::string_view clipKey) const {
    for (std::size_t i = 0; i < all_.size(); ++i)
        if (all_[i].bytes(kClipKeyColumn) == clipKey)
            return int(i);
    return -1;
}

void ClipListModel::setRows(const std::vector<ClipListRow>& rows) {
    std::vector<PackedClipRow> packed;
    packed.reserve(rows.size());
    for (const ClipListRow& r : rows)
        packed.emplace_back(r);
    setPackedRows(std::move(packed));
}

void ClipListModel::replaceRow(int index, const ClipListRow& row) {
    if (index < 0 || index >= rowCount())
        return;
    if (filtering_) {
        // The kept copy is found by the key of the row about to be replaced, so it is still found
        // when the new row's key differs.
        const int kept = findKept(rows_[std::size_t(index)].bytes(kClipKeyColumn));
        if (kept >= 0)
            all_[std::size_t(kept)] = PackedClipRow(row);
    }
    rows_[std::size_t(index)] = PackedClipRow(row);
    emit dataChanged(this->index(index, 0), this->index(index, kClipListColumns - 1));
}

void ClipListModel::insertTopRow(const ClipListRow& row) {
    beginInsertRows({}, 0, 0);
    // While filtering, the new row goes on top of both lists whether or not it matches, and all_
    // gets its own copy.
    rows_.pushFront(PackedClipRow(row));
    if (filtering_)
        all_.pushFront(rows_[0]);
    endInsertRows();
}

void ClipListModel::appendRows(std::vector<PackedClipRow> rows) {
    if (rows.empty())
        return;
    // While filtering, the new rows join all_ and the current filter is applied again, which
    // resets the model and shows only the matching ones.
    if (filtering_) {
        all_.append(std::move(rows));
        const QuickFilter filter = filter_;
        setFilter(filter);
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    rows_.append(std::move(rows));
    endInsertRows();
}

void ClipListModel::removeRowsAt(std::vector<int> indexes) {
    // Sorted and without duplicates, the walk from the end meets each index once, largest first.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // From the bottom, one contiguous run at a time, so the indexes above stay valid.
    for (auto last = indexes.rbegin(); last != indexes.rend();) {
        const int end = *last;
        // Indexes outside the list are skipped.
        if (end < 0 || end >= rowCount()) {
            ++last;
            continue;
        }
        int begin = end;
        ++last;
        // Example: indexes {2, 3, 4, 7} remove row 7 first and then rows 2 to 4 as one run, so
        // lower positions are still valid when their turn comes.
        while (last != indexes.rend() && *last == begin - 1 && *last >= 0) {
            begin = *last;
            ++last;
        }
        if (filtering_) {
            // The kept copies go one by one, found by key while rows_ still holds the rows.
            for (int i = begin; i <= end; ++i) {
                const int kept = findKept(rows_[std::size_t(i)].bytes(kClipKeyColumn));
                if (kept >= 0)
                    all_.erase(std::size_t(kept), std::size_t(kept) + 1);
            }
        }
        beginRemoveRows({}, begin, end);
        rows_.erase(std::size_t(begin), std::size_t(end) + 1);
        endRemoveRows();
    }
}

void ClipListModel::sortRows(int column, bool descending) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (selection, current row) are remembered by clip key, then pointed at the
    // row holding that key after sorting; a key not found gets an invalid index.
    const QModelIndexList before = persistentIndexList();
    std::vector<QString> keys;
    keys.reserve(std::size_t(before.size()));
    for (const QModelIndex& i : before)
        keys.push_back(clipKey(i.row()));
    loadAll();
    sortClipRows(rows_.contiguous(), column, descending);
    // all_ is sorted too, so clearing the filter keeps the chosen order.
    if (filtering_)
        sortClipRows(all_.contiguous(), column, descending);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int r = findClip(keys[std::size_t(i)]);
        after.append(r < 0 ? QModelIndex() : index(r, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ClipListModel::findClip(const QString& clipKey) const {
    const QByteArray key = clipKey.toUtf8();
    const std::string_view k(key.constData(), std::size_t(key.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].bytes(kClipKeyColumn) == k)
            return int(i);
    return -1;
}

std::size_t ClipListModel::memoryBytes() const {
    // Capacity counts the free room and the spare slots as well as the rows.
    std::size_t bytes = (rows_.capacity() + all_.capacity()) * sizeof(PackedClipRow);
    for (const PackedClipRow& r : rows_)
        bytes += r.heapBytes();
    for (const PackedClipRow& r : all_)
        bytes += r.heapBytes();
    return bytes;
}

void ClipListModel::setLinkColour(int urlColor) {
    // Example: 0x0000FF has red in the low byte and gives QColor(255, 0, 0); only the URL column's
    // foreground is refreshed.
    linkColour_ = QColor(urlColor & 0xff, (urlColor >> 8) & 0xff, (urlColor >> 16) & 0xff);
    if (!rows_.empty())
        emit dataChanged(index(0, kUrlColumn), index(rowCount() - 1, kUrlColumn),
                         {Qt::ForegroundRole});
}

int ClipListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ClipListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kClipListColumns;
}

QVariant ClipListModel::data(const QModelIndex& index, int role) const {
    // Asking for a row's data may read its texts through the row reader.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PackedClipRow& r = packedRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return r.text(index.column());
    case Qt::ToolTipRole:
        // The key column gets no tooltip.
        if (index.column() != kClipKeyColumn)
            return r.text(index.column());
        break;
    case Qt::DecorationRole:
        if (index.column() == kNameColumn)
            return IconList::icon(r.icon());
        break;
    case Qt::FontRole:
        if (index.column() == kNameColumn || index.column() == kUrlColumn) {
            QFont font;
            font.setBold(index.column() == kNameColumn);
            font.setUnderline(index.column() == kUrlColumn);
            return font;
        }
        break;
    case Qt::ForegroundRole:
        if (index.column() == kUrlColumn)
            return linkColour_;
        break;
    }
    return {};
}

QVariant ClipListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The last caption is empty: the key column.
    static const char* const captions[kClipListColumns] = {"Name", "Size", "Date", "Window",
                                                           "Type", "URL",  ""};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kClipListColumns)
        return QString::fromLatin1(captions[section]);
    return {};
}

// ---- Delegate ----

void ClipListDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == kNameColumn)
        option->font.setBold(true);
    if (index.column() == kUrlColumn)
        option->font.setUnderline(true);
    if (index.column() == kClipKeyColumn) {
        // The key is there for the program, not for the eye.
        const QColor background = option->palette.color(QPalette::Base);
        // Both the normal and the highlighted text colour take the Base colour.
        option->palette.setColor(QPalette::Text, background);
        option->palette.setColor(QPalette::HighlightedText, background);
    }
}

bool ClipListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (linksEnabled_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        index.column() != kClipKeyColumn) {
        const QString text = index.data(Qt::DisplayRole).toString();
        // Only a containment test: the whole cell text is emitted, not an address taken out of it.
        if (text.contains(QStringLiteral("://")) || text.contains(QStringLiteral("mailto:")))
            emit linkClicked(text);
    }
    // The base handling still runs after a link click is reported.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace scrapwell

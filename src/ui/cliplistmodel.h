#pragma once
// The rows of the clip list lstDetails (one per clip of the listed category, newest first until
// a column header is clicked) and the delegate that draws and clicks their cells.

#include "capture/clipcreation.h"
#include "model/detailrecord.h"
#include "search/quickfilter.h"
#include "ui/clipcommands.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace qdb {
class TQDB;
}

namespace scrapwell {

// The rows in list order, with free room kept before the first one: putting a row on top (every
// capture does) or taking the top rows away costs the same in a list of a thousand rows and in
// one of a million.
class ClipRowList {
public:
    ClipRowList() = default;
    explicit ClipRowList(std::vector<PackedClipRow> rows) : slots_(std::move(rows)) {}
    ClipRowList(ClipRowList&& other) noexcept
        : slots_(std::move(other.slots_)), head_(std::exchange(other.head_, 0)) {}
    ClipRowList& operator=(ClipRowList&& other) noexcept {
        slots_ = std::move(other.slots_);
        head_ = std::exchange(other.head_, 0);
        return *this;
    }

    std::size_t size() const { return slots_.size() - head_; }
    bool empty() const { return size() == 0; }
    PackedClipRow& operator[](std::size_t i) { return slots_[head_ + i]; }
    const PackedClipRow& operator[](std::size_t i) const { return slots_[head_ + i]; }
    PackedClipRow& at(std::size_t i);
    const PackedClipRow& at(std::size_t i) const { return const_cast<ClipRowList*>(this)->at(i); }
    auto begin() { return slots_.begin() + std::ptrdiff_t(head_); }
    auto end() { return slots_.end(); }
    auto begin() const { return slots_.begin() + std::ptrdiff_t(head_); }
    auto end() const { return slots_.end(); }
    // Row objects held, the free room included.
    std::size_t capacity() const { return slots_.capacity(); }

    void pushFront(PackedClipRow row);
    void pushBack(PackedClipRow row) { slots_.push_back(std::move(row)); }
    void append(std::vector<PackedClipRow> rows);
    // Removes the rows [first, last).
    void erase(std::size_t first, std::size_t last);
    void clear();
    void shrinkToFit();
    // The rows as one vector in list order, for sorting them in place.
    std::vector<PackedClipRow>& contiguous();

private:
    std::vector<PackedClipRow> slots_;
    std::size_t head_ = 0; // empty slots before the first row
};

class ClipListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Reads the texts of a row that holds its key only (PackedClipRow::keyOnly), when the row
    // is first shown or asked for: a list of a million clips reads what is on screen.
    using RowReader = std::function<PackedClipRow(std::string_view clipKey)>;
    void setRowReader(RowReader reader) { reader_ = std::move(reader); }

    void setPackedRows(std::vector<PackedClipRow> rows);
    void setRows(const std::vector<ClipListRow>& rows);
    // Changes the texts of one row in place (selection and order stay).
    void replaceRow(int index, const ClipListRow& row);
    void insertTopRow(const ClipListRow& row);
    // Puts the rows after the last one, in their order (while filtering, the matching ones).
    void appendRows(std::vector<PackedClipRow> rows);
    // Removes the rows at the given indexes (any order, duplicates allowed).
    void removeRowsAt(std::vector<int> indexes);
    void sortRows(int column, bool descending);

    // The row's texts, read now when they were not yet; index must be valid.
    ClipListRow row(int index) const { return packedRow(index).toRow(); }
    const PackedClipRow& packedRow(int index) const;
    QString clipKey(int index) const { return rows_.at(std::size_t(index)).clipKey(); }
    // -1 when no row holds the key.
    int findClip(const QString& clipKey) const;
    // Bytes the rows hold on the heap, the row objects included.
    std::size_t memoryBytes() const;

    // The quick filter: only the matching rows are rows of the model; the others are kept and
    // come back when the filter changes or empties. A new list (setPackedRows, setRows) ends
    // the filter and emits filterCleared. While filtering, a row inserted on top is shown
    // whether it matches or not, and removals, replacements and sorting reach the kept rows.
    void setFilter(const QuickFilter& filter);
    const QuickFilter& filter() const { return filter_; }

    // "URLColor" as stored: red in bits 0-7, green 8-15, blue 16-23.
    void setLinkColour(int urlColor);
    QColor linkColour() const { return linkColour_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void filterCleared();

private:
    const PackedClipRow& loaded(ClipRowList& rows, std::size_t index) const;
    // Sorting and filtering compare the texts of every row.
    void loadAll();

    // Rows are read as they are asked for, from const accessors too.
    mutable ClipRowList rows_;
    RowReader reader_;
    QColor linkColour_{Qt::blue};
    QuickFilter filter_;
    // Every row of the list while a filter is set; empty otherwise.
    ClipRowList all_;
    bool filtering_ = false;
    // The position in all_ of the row with the key, -1 none.
    int findKept(std::string_view clipKey) const;
};

// Owner-drawn cells: names bold, addresses underlined in the link colour, the key column in
// the background colour. A left click on a cell holding an address reports it (unless links are
// switched off by "DisableURLs").
class ClipListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setLinksEnabled(bool on) { linksEnabled_ = on; }
    bool linksEnabled() const { return linksEnabled_; }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void linkClicked(const QString& cellText);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    bool linksEnabled_ = true;
};

} // namespace scrapwell

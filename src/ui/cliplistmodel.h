#pragma once
// The rows of the clip list lstDetails: one per clip of the listed category, newest first.

#include "capture/clipcreation.h"
#include "model/detailrecord.h"

#include <QAbstractTableModel>
#include <QColor>
#include <vector>

namespace qdb {
class TQDB;
}

namespace scrapwell {

// "Name", "Size", "Date", "Window", "Type", "URL" and the clip key without caption.
inline constexpr int kClipListColumns = 7;
inline constexpr int kClipKeyColumn = 6;

// The row of a detail record: trimmed fields, the full type name, the icon by type and URL.
ClipListRow clipListRow(const QString& clipKey, const DetailRecord& record);

// The clips of a category in Details, from the last key to the first (newest first). A store
// error ends the visit and keeps the rows read so far.
std::vector<ClipListRow> readClipRows(qdb::TQDB& details, const QString& categoryKey);

class ClipListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<ClipListRow> rows);
    void insertTopRow(const ClipListRow& row);
    const std::vector<ClipListRow>& rows() const { return rows_; }
    const ClipListRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }

    // "URLColor" as stored: red in bits 0-7, green 8-15, blue 16-23.
    void setLinkColour(int urlColor);
    QColor linkColour() const { return linkColour_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<ClipListRow> rows_;
    QColor linkColour_{Qt::blue};
};

} // namespace scrapwell

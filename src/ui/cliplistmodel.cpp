#include "ui/cliplistmodel.h"

#include "store/qdb.h"
#include "ui/iconlist.h"

#include <QFont>
#include <string>

namespace scrapwell {

ClipListRow clipListRow(const QString& clipKey, const DetailRecord& record) {
    ClipListRow row;
    row.caption = record.name.trimmed();
    row.size = record.size.trimmed();
    row.date = record.date.trimmed();
    row.window = record.window.trimmed();
    const QString stored = record.type.trimmed();
    const std::optional<ClipType> type = clipTypeFromName(stored);
    row.type = type ? clipTypeName(*type) : stored;
    row.url = record.url.trimmed();
    row.clipKey = clipKey;
    if (!row.url.isEmpty())
        row.icon = kIconUrlClip;
    else if (type == ClipType::Bitmap)
        row.icon = kIconBitmapClip;
    else if (type == ClipType::DropFiles)
        row.icon = kIconDropFilesClip;
    else
        row.icon = kIconTextClip;
    return row;
}

std::vector<ClipListRow> readClipRows(qdb::TQDB& details, const QString& categoryKey) {
    std::vector<ClipListRow> rows;
    try {
        if (details.ItemCount() == 0)
            return rows;
        std::string content;
        details.MoveLast();
        for (;;) {
            details.ReadItem(content);
            const DetailRecord record =
                parseDetailRecord(QByteArrayView(content.data(), qsizetype(content.size())));
            if (record.category == categoryKey)
                rows.push_back(clipListRow(QString::fromStdString(details.CurrentKey()), record));
            if (details.AtStart())
                break;
            details.MovePrior();
        }
    } catch (const qdb::EQDBError&) {
        // The list keeps what was read.
    }
    return rows;
}

void ClipListModel::setRows(std::vector<ClipListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ClipListModel::insertTopRow(const ClipListRow& row) {
    beginInsertRows({}, 0, 0);
    rows_.insert(rows_.begin(), row);
    endInsertRows();
}

void ClipListModel::setLinkColour(int urlColor) {
    linkColour_ = QColor(urlColor & 0xff, (urlColor >> 8) & 0xff, (urlColor >> 16) & 0xff);
    if (!rows_.empty())
        emit dataChanged(index(0, 5), index(rowCount() - 1, 5), {Qt::ForegroundRole});
}

int ClipListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ClipListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kClipListColumns;
}

QVariant ClipListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ClipListRow& r = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case 0:
            return r.caption;
        case 1:
            return r.size;
        case 2:
            return r.date;
        case 3:
            return r.window;
        case 4:
            return r.type;
        case 5:
            return r.url;
        case kClipKeyColumn:
            return role == Qt::DisplayRole ? QVariant(r.clipKey) : QVariant();
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == 0)
            return IconList::icon(r.icon);
        break;
    case Qt::FontRole:
        if (index.column() == 0 || index.column() == 5) {
            QFont font;
            font.setBold(index.column() == 0);
            font.setUnderline(index.column() == 5);
            return font;
        }
        break;
    case Qt::ForegroundRole:
        if (index.column() == 5)
            return linkColour_;
        break;
    }
    return {};
}

QVariant ClipListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const captions[kClipListColumns] = {"Name", "Size", "Date", "Window",
                                                           "Type", "URL",  ""};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kClipListColumns)
        return QString::fromLatin1(captions[section]);
    return {};
}

} // namespace scrapwell

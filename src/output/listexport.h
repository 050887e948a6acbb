#pragma once
// "&Export Category List": the clip list as it stands written as a cell file (".TXT"), a
// tab-delimited file (".CSV") or an HTML table (".HTM", ".HTML"); and the same rows in the
// forms scrapwell-cli writes for scripts. Only the bytes are made here; the caller writes them.

#include "capture/clipcreation.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace scrapwell {

inline const QString kExportListFilter =
    QStringLiteral("Text File (*.txt);;CSV File (*.csv);;HTML File (*.htm);;All Files (*)");

enum class ExportFormat { None, Cells, Delimited, Html };

// By the file's extension, letter case ignored; any other extension writes nothing.
ExportFormat exportFormatOf(const QString& fileName);

// The list as it stands: its rows in the shown order and its columns.
struct ExportedList {
    std::vector<ClipListRow> rows;
    std::array<QString, kClipListColumns> captions;
    std::array<int, kClipListColumns> widths{};
    // The header cells' background.
    QColor headerColour;
    // "DisableURLs": no cell becomes a link.
    bool linksDisabled = false;
};

// The texts of a row by column: the name, then the sub-items.
QString exportCellText(const ClipListRow& row, int column);

// The file's bytes (UTF-8, lines ended by CR LF); nothing when no file is to be written (an
// unknown extension, or an empty list as CSV or HTML).
std::optional<QByteArray> exportList(const ExportedList& list, ExportFormat format);

QByteArray exportCells(const ExportedList& list);
std::optional<QByteArray> exportDelimited(const ExportedList& list);
std::optional<QByteArray> exportHtml(const ExportedList& list);

// One body cell's content in HTML: escaped, and a link when it is a whole http, https, ftp or
// mailto address (unless links are disabled).
QString htmlCellContent(const QString& text, bool linksDisabled);

// The forms of "scrapwell-cli export", in the columns "Name", "Type", "Size", "Date", "Window"
// and "URL" under a header line. UTF-8. Txt: fields separated by tabs, with backslash, tab, CR
// and LF written as \\, \t, \r and \n; lines end with LF. Csv: RFC 4180, every field quoted,
// lines end with CR LF. Html: a complete page with one table, every text escaped.
enum class ScriptListFormat { Txt, Csv, Html };
QByteArray exportListForScripts(const std::vector<ClipListRow>& rows, ScriptListFormat format);

// Text for HTML content and attribute values (quotes and apostrophes included).
QString escapeHtml(const QString& text);

} // namespace scrapwell

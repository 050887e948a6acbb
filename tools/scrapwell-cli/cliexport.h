#pragma once
// The clip list written as tab-separated text, CSV or an HTML table.

#include "cliargs.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace scrapwell::cli {

struct ExportRow {
    QString name;
    QString type;
    QString size;
    QString date;
    QString window;
    QString url;
};

// UTF-8. Txt: a header line and one line a clip, fields separated by tabs, with backslash,
// tab, CR and LF written as \\, \t, \r and \n; lines end with LF. Csv: RFC 4180, every field
// quoted, lines end with CR LF. Html: a complete page with one table, every text escaped.
QByteArray exportClipList(const std::vector<ExportRow>& rows, ExportFormat format);

// Text for HTML content and attribute values.
QString escapeHtml(const QString& text);

} // namespace scrapwell::cli

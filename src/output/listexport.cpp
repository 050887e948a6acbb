// The three export files of the clip list.

#include "output/listexport.h"

#include "content/rtfreader.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <initializer_list>

namespace scrapwell {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Each channel is written as two hex digits, zero-padded and uppercased, and alpha is ignored. For
// example red 10, green 255 and blue 0 give "0AFF00".
QString hexColour(const QColor& c) {
    return QStringLiteral("%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// A cell holding a rich-text document is exported as its plain text.
QString plainCellText(const QString& text) {
    // Only text starting with "{\" is handed to the RTF reader. If readRtfText yields nothing, the
    // raw text is kept.
    if (!text.startsWith(QStringLiteral("{\\")))
        return text;
    return readRtfText(text.toUtf8()).value_or(text);
}

// ---- The script forms ----

const QStringList kScriptHeaders{QStringLiteral("Name"),   QStringLiteral("Type"),
                                 QStringLiteral("Size"),   QStringLiteral("Date"),
                                 QStringLiteral("Window"), QStringLiteral("URL")};

// The script forms' columns, in their order.
constexpr int kScriptColumns[] = {kNameColumn, kTypeColumn,   kSizeColumn,
                                  kDateColumn, kWindowColumn, kUrlColumn};

// The fields come in the same order as kScriptHeaders. The clip key column is not among them.
QStringList fieldsOf(const ClipListRow& row) {
    QStringList fields;
    for (int column : kScriptColumns)
        fields.append(exportCellText(row, column));
    return fields;
}

struct Escape {
    char16_t character;
    QLatin1String written;
};

// text with each character of escapes written as its replacement.
QString escaped(const QString& text, std::initializer_list<Escape> escapes) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // This is a linear search per character, and the first matching escape wins. Matching is
        // by single UTF-16 code unit, so the two halves of a surrogate pair are never matched and
        // pass through unchanged.
        const auto* e = std::find_if(escapes.begin(), escapes.end(),
                                     [c](const Escape& x) { return x.character == c.unicode(); });
        if (e != escapes.end())
            out += e->written;
        else
            out += c;
    }
    return out;
}

// Backslash is escaped too, so a cell holding a real backslash followed by "n" comes out as three
// characters, while a line break comes out as the two characters "\n". Every record therefore
// stays on one line.
QString escapeTxt(const QString& text) {
    return escaped(text, {{u'\\', QLatin1String("\\\\")},
                          {u'\t', QLatin1String("\\t")},
                          {u'\n', QLatin1String("\\n")},
                          {u'\r', QLatin1String("\\r")}});
}

// Embedded quotes are doubled. For example, say "hi" becomes "say ""hi""" inside outer quotes.
// Line breaks are left inside the quoted field.
QString quoteCsv(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Line breaks inside a cell stay visible as breaks.
QString htmlCell(const QString& text) {
    // Escaping comes first: doing it after the replacements would turn each inserted <br> into
    // &lt;br&gt;. CR LF is replaced before lone CR and LF so that a Windows line break yields one
    // <br>, not two.
    QString escaped = escapeHtml(text);
    escaped.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return escaped;
}

// Only addresses a browser opens as pages or mail become links; "javascript:" and the like
// stay text.
bool isLinkable(const QString& url) {
    // The scheme prefix is matched case-insensitively at position 0, so an address with leading
    // spaces is not made a link.
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

// With no rows, the output is the header line alone.
QString scriptTxt(const std::vector<ClipListRow>& rows) {
    QString out = kScriptHeaders.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const ClipListRow& row : rows) {
        QStringList fields;
        for (const QString& f : fieldsOf(row))
            fields.append(escapeTxt(f));
        out += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return out;
}

QString scriptCsv(const std::vector<ClipListRow>& rows) {
    const auto line = [](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields)
            quoted.append(quoteCsv(f));
        return quoted.join(QLatin1Char(',')) + QLatin1String("\r\n");
    };
    QString out = line(kScriptHeaders);
    for (const ClipListRow& row : rows)
        out += line(fieldsOf(row));
    return out;
}

// The name cell is bold. In the URL cell the href attribute gets escapeHtml alone, while the
// visible text also goes through htmlCell's line-break handling.
QString scriptHtml(const std::vector<ClipListRow>& rows) {
    QString out = QStringLiteral("<!DOCTYPE html>\n"
                                 "<html>\n"
                                 "<head>\n"
                                 "<meta charset=\"utf-8\">\n"
                                 "<title>Scrapwell clips</title>\n"
                                 "</head>\n"
                                 "<body>\n"
                                 "<table border=\"1\" cellspacing=\"0\" width=\"100%\">\n"
                                 "<tr>");
    for (const QString& h : kScriptHeaders)
        out += QLatin1String("<th>") + h + QLatin1String("</th>");
    out += QLatin1String("</tr>\n");
    for (const ClipListRow& row : rows) {
        out += QLatin1String("<tr>");
        out += QLatin1String("<td><b>") + htmlCell(row.caption) + QLatin1String("</b></td>");
        for (const QString& f : {row.type, row.size, row.date, row.window})
            out += QLatin1String("<td>") + htmlCell(f) + QLatin1String("</td>");
        out += QLatin1String("<td>");
        if (isLinkable(row.url))
            out += QLatin1String("<a href=\"") + escapeHtml(row.url) + QLatin1String("\">") +
                   htmlCell(row.url) + QLatin1String("</a>");
        else
            out += htmlCell(row.url);
        out += QLatin1String("</td></tr>\n");
    }
    out += QLatin1String("</table>\n</body>\n</html>\n");
    return out;
}

} // namespace

// For example "list.htm" and "LIST.HTML" both map to Html. A name with no extension maps to None.
ExportFormat exportFormatOf(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QStringLiteral("TXT"))
        return ExportFormat::Cells;
    if (ext == QStringLiteral("CSV"))
        return ExportFormat::Delimited;
    if (ext == QStringLiteral("HTM") || ext == QStringLiteral("HTML"))
        return ExportFormat::Html;
    return ExportFormat::None;
}

// An unknown column yields an empty string, which exportCells then skips like any other empty
// cell.
QString exportCellText(const ClipListRow& row, int column) {
    switch (column) {
    case kNameColumn:
        return row.caption;
    case kSizeColumn:
        return row.size;
    case kDateColumn:
        return row.date;
    case kWindowColumn:
        return row.window;
    case kTypeColumn:
        return row.type;
    case kUrlColumn:
        return row.url;
    case kClipKeyColumn:
        return row.clipKey;
    default:
        return {};
    }
}

// Cells always yields bytes, even for an empty list. Only Delimited and Html can return nothing
// here.
std::optional<QByteArray> exportList(const ExportedList& list, ExportFormat format) {
    switch (format) {
    case ExportFormat::Cells:
        return exportCells(list);
    case ExportFormat::Delimited:
        return exportDelimited(list);
    case ExportFormat::Html:
        return exportHtml(list);
    case ExportFormat::None:
        break;
    }
    return std::nullopt;
}

QByteArray exportCells(const ExportedList& list) {
    // The first line is "<column count>,<row count>", for example "…,3" for three rows. It is
    // followed by one "cw <column>,<width>" line for each column.
    QString out = QStringLiteral("%1,%2").arg(kClipListColumns).arg(list.rows.size()) + kCrLf;
    for (int c = 0; c < kClipListColumns; ++c)
        out += QStringLiteral("cw %1,%2").arg(c).arg(list.widths[std::size_t(c)]) + kCrLf;
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        const ClipListRow& row = list.rows[r];
        for (int c = 0; c < kClipListColumns; ++c) {
            // Each non-empty cell is one record, "column,row,icon,text". Only column 0 carries the
            // row's icon; every other column writes -1.
            QString text = exportCellText(row, c);
            if (text.isEmpty())
                continue;
            // The cell file keeps one cell per line: its own line breaks become TAB and BS.
            text.replace(QLatin1Char('\r'), QLatin1Char('\t'));
            // A CR LF pair therefore becomes TAB followed by BS. For example "a\r\nb" becomes "a",
            // TAB, BS, "b".
            text.replace(QLatin1Char('\n'), QChar(8));
            out += QStringLiteral("%1,%2,%3,").arg(c).arg(r).arg(c == 0 ? row.icon : -1) + text +
                   kCrLf;
        }
    }
    return out.toUtf8();
}

// No header line is written. The caption comes first, then columns 1 onward, each preceded by a
// TAB.
std::optional<QByteArray> exportDelimited(const ExportedList& list) {
    if (list.rows.empty())
        return std::nullopt;
    // No quoting, as other programs read this form: a TAB or line break inside a field would
    // start another field or row, so it becomes a space.
    const auto field = [](QString text) {
        // text is a by-value copy, so the loop edits its characters in place without touching the
        // row.
        for (QChar& ch : text)
            if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
                ch = QLatin1Char(' ');
        return text;
    };
    QString out;
    for (const ClipListRow& row : list.rows) {
        out += field(row.caption);
        for (int c = 1; c < kClipListColumns; ++c)
            out += QLatin1Char('\t') + field(exportCellText(row, c));
        out += kCrLf;
    }
    return out.toUtf8();
}

QString htmlCellContent(const QString& text, bool linksDisabled) {
    if (!linksDisabled && !text.contains(QStringLiteral("</"))) {
        const QString trimmed = text.trimmed();
        const qsizetype sep = trimmed.indexOf(QStringLiteral("://"));
        QString shown;
        if (sep > 0) {
            const QString scheme = trimmed.left(sep).toLower();
            if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https") ||
                scheme == QStringLiteral("ftp"))
                shown = trimmed.mid(sep + 3).left(255);
        } else if (trimmed.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
            shown = trimmed.mid(7);
        }
        if (!shown.isEmpty())
            return QStringLiteral("<A HREF=\"") + trimmed.toHtmlEscaped() + QStringLiteral("\">") +
                   shown.toHtmlEscaped() + QStringLiteral("</A>");
    }
    return text.toHtmlEscaped();
}

// Returns nothing for an empty list. The header cells use the captions on the header colour, with
// an empty caption written as <BR>. Body cells are passed through plainCellText, so RTF cells show
// as plain text. The output has no html or body wrapper and ends with "</table><p>".
std::optional<QByteArray> exportHtml(const ExportedList& list) {
    if (list.rows.empty())
        return std::nullopt;
    QString out = QStringLiteral("<table border=1 cellspacing=0 width=100%>") + kCrLf;
    out += QStringLiteral("<tr>");
    // The colour string is the same for every header cell, so it is computed once.
    const QString bg = hexColour(list.headerColour);
    for (const QString& caption : list.captions)
        out += QStringLiteral("<td nowrap BGCOLOR=#") + bg + QStringLiteral("><B>") +
               (caption.isEmpty() ? QStringLiteral("<BR>") : caption.toHtmlEscaped()) +
               QStringLiteral("</B></td>");
    out += QStringLiteral("</tr>") + kCrLf;
    for (const ClipListRow& row : list.rows) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < kClipListColumns; ++c) {
            const QString text = plainCellText(exportCellText(row, c));
            QString content;
            if (text.isEmpty())
                content = c == kNameColumn ? QStringLiteral("<br>") : QStringLiteral("<BR>");
            else
                content = htmlCellContent(text, list.linksDisabled);
            // The URL column is shown blue and underlined whether or not htmlCellContent made it a
            // link.
            if (c == kNameColumn && !text.isEmpty())
                content = QStringLiteral("<B>") + content + QStringLiteral("</B>");
            else if (c == kUrlColumn && !text.isEmpty())
                content = QStringLiteral("<font color=#0000FF><U>") + content +
                          QStringLiteral("</U></font>");
            out += QStringLiteral("<td nowrap>") + content + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>") + kCrLf;
    }
    out += QStringLiteral("</table><p>") + kCrLf;
    return out.toUtf8();
}

// Because escaped() handles one source character at a time, the "&" inside "&lt;" is never escaped
// again, and the order of the entries does not matter.
QString escapeHtml(const QString& text) {
    return escaped(text, {{u'&', QLatin1String("&amp;")},
                          {u'<', QLatin1String("&lt;")},
                          {u'>', QLatin1String("&gt;")},
                          {u'"', QLatin1String("&quot;")},
                          {u'\'', QLatin1String("&#39;")}});
}

QByteArray exportListForScripts(const std::vector<ClipListRow>& rows, ScriptListFormat format) {
    switch (format) {
    case ScriptListFormat::Txt:
        return scriptTxt(rows).toUtf8();
    case ScriptListFormat::Csv:
        return scriptCsv(rows).toUtf8();
    case ScriptListFormat::Html:
        return scriptHtml(rows).toUtf8();
    }
    // This is reached only for a value outside the three enumerators.
    return {};
}

} // namespace scrapwell

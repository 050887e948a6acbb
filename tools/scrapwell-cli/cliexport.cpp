/*
 * Turns a list of ExportRow values into tab-separated text, CSV or an HTML page and returns it as
 * UTF-8 bytes. exportClipList picks one writer by format. Each writer emits the shared header row
 * first, then one row per clip with fields in the order fieldsOf gives. The text writer escapes
 * backslash and line-control characters so each clip stays on one line, the CSV writer quotes
 * every field, and the HTML writer escapes every cell and turns only URLs with a listed scheme
 * into links.
 */
#include "cliexport.h"

#include <QStringList>

namespace scrapwell::cli {

namespace {

// The column order here must match both fieldsOf and the cell order the html writer emits, or
// headers and values drift apart.
const QStringList kHeaders{QStringLiteral("Name"), QStringLiteral("Type"),   QStringLiteral("Size"),
                           QStringLiteral("Date"), QStringLiteral("Window"), QStringLiteral("URL")};

QStringList fieldsOf(const ExportRow& row) {
    return {row.name, row.type, row.size, row.date, row.window, row.url};
}

// Backslash is escaped too, so the output can be undone without ambiguity: a real tab becomes the
// two characters \t, while a backslash followed by t becomes \\t.
QString escapeTxt(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Embedded quotes are doubled, so say "hi" becomes "say ""hi""". Commas and line breaks need no
// other treatment because every field is wrapped in quotes.
QString quoteCsv(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Line breaks inside a cell stay visible as breaks.
QString htmlCell(const QString& text) {
    QString escaped = escapeHtml(text);
    // CR LF is replaced before the lone CR and LF, so a Windows line break yields one <br> rather
    // than two.
    escaped.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return escaped;
}

// Only addresses a browser opens as pages or mail become links; "javascript:" and the like
// stay text.
bool isLinkable(const QString& url) {
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

QString txt(const std::vector<ExportRow>& rows) {
    QString out = kHeaders.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const ExportRow& row : rows) {
        QStringList fields;
        for (const QString& f : fieldsOf(row))
            fields.append(escapeTxt(f));
        out += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return out;
}

QString csv(const std::vector<ExportRow>& rows) {
    // The header and the data rows both go through this lambda, so both are quoted and end with CR
    // LF.
    const auto line = [](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields)
            quoted.append(quoteCsv(f));
        return quoted.join(QLatin1Char(',')) + QLatin1String("\r\n");
    };
    QString out = line(kHeaders);
    for (const ExportRow& row : rows)
        out += line(fieldsOf(row));
    return out;
}

QString html(const std::vector<ExportRow>& rows) {
    QString out = QStringLiteral("<!DOCTYPE html>\n"
                                 "<html>\n"
                                 "<head>\n"
                                 "<meta charset=\"utf-8\">\n"
                                 "<title>Scrapwell clips</title>\n"
                                 "</head>\n"
                                 "<body>\n"
                                 "<table border=\"1\" cellspacing=\"0\" width=\"100%\">\n"
                                 "<tr>");
    for (const QString& h : kHeaders)
        out += QLatin1String("<th>") + h + QLatin1String("</th>");
    out += QLatin1String("</tr>\n");
    for (const ExportRow& row : rows) {
        out += QLatin1String("<tr>");
        // The name column is the only one rendered in bold.
        out += QLatin1String("<td><b>") + htmlCell(row.name) + QLatin1String("</b></td>");
        for (const QString& f : {row.type, row.size, row.date, row.window})
            out += QLatin1String("<td>") + htmlCell(f) + QLatin1String("</td>");
        out += QLatin1String("<td>");
        // The href gets plain escapeHtml because line breaks must not become <br> inside an
        // attribute, while the visible link text uses htmlCell.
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

QString escapeHtml(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray exportClipList(const std::vector<ExportRow>& rows, ExportFormat format) {
    switch (format) {
    case ExportFormat::Txt:
        return txt(rows).toUtf8();
    case ExportFormat::Csv:
        return csv(rows).toUtf8();
    case ExportFormat::Html:
        return html(rows).toUtf8();
    }
    // Reached only when format holds a value outside the three enumerators; the caller then gets
    // an empty byte array.
    return {};
}

} // namespace scrapwell::cli

#include "internet/webpanemodel.h"

#include "content/privatefile.h"
#include "internet/productlinks.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace scrapwell {

WebPaneModel::WebPaneModel(std::function<QString()> dataDir) : dataDir_(std::move(dataDir)) {}

HistoryFile WebPaneModel::history() const {
    return HistoryFile(dataDir_() + QLatin1Char('/') + kWebHistoryFileName);
}

void WebPaneModel::reloadAddresses() {
    addresses_ = history().sortedEntries();
}

void WebPaneModel::deleteHistory() {
    QFile::remove(history().fileName());
    addresses_.clear();
}

bool WebPaneModel::navigationComplete(const QString& location) {
    current_ = location;
    if (!history().addVisitedAddress(location))
        return false;
    reloadAddresses();
    return true;
}

std::optional<QString> WebPaneModel::addressTyped(const QString& text) {
    if (text == QLatin1String("www."))
        return QStringLiteral("http://www.");
    return std::nullopt;
}

std::optional<QString> WebPaneModel::addressChanged(const QString& text) {
    if (!std::exchange(dropDownOpen_, false) || text.isEmpty())
        return std::nullopt;
    return text;
}

QString viewAsHtmlSource(const QString& comments, const QString& clipText) {
    if (!comments.isEmpty() && comments.contains(QLatin1String("HTML"), Qt::CaseInsensitive))
        return comments;
    return clipText;
}

QString homePageHtml() {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Scrapwell</title>"
               "</head>\n<body>\n<h1 style=\"font-family: Arial, sans-serif; color: navy\">"
               "Welcome to Scrapwell</h1>\n<p>Thank you for using Scrapwell, the clipboard "
               "extender that keeps everything you copy.</p>\n<ul>\n"
               "<li><a href=\"%1\">Scrapwell on the web</a></li>\n"
               "<li><a href=\"%2\">More software from the Scrapwell project</a></li>\n"
               "<li><a href=\"%3\">Support</a></li>\n</ul>\n</body></html>\n")
        .arg(kProductAddress, kOtherSoftwareAddress, kSupportAddress);
}

QString ensureHomePage(const QString& folder) {
    const QString path = folder + QLatin1Char('/') + kHomePageFileName;
    if (QFileInfo(path).isFile())
        return path;
    const QString error = writePrivateFile(path, homePageHtml().toUtf8());
    if (!error.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, error).toStdString());
    return path;
}

} // namespace scrapwell

#pragma once
// The web pane's decisions, without the browser: the address history "_history" and the
// address box's list, the address box's typing rules, the home page, and what "View as HTML"
// shows.

#include "internet/historyfile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace scrapwell {

inline const QString kHomePageFileName = QStringLiteral("index.html");

class WebPaneModel {
public:
    // dataDir names the folder of "_history"; asked at each use, since the data directory can
    // move while the application runs.
    explicit WebPaneModel(std::function<QString()> dataDir);

    HistoryFile history() const;
    // The address box's list: the history's addresses, sorted.
    const QStringList& addresses() const { return addresses_; }
    void reloadAddresses();
    // "Delete Web History": the file goes and the list empties.
    void deleteHistory();

    // A completed navigation: the address goes into the address box and, when new, into the
    // history. True when the list was reloaded. Throws when the history cannot be written.
    bool navigationComplete(const QString& location);
    QString currentAddress() const { return current_; }

    // Typing that makes the whole text "www." gives "http://www." (caret at its end);
    // nothing otherwise.
    static std::optional<QString> addressTyped(const QString& text);
    // The drop-down opening makes the next text change a choice to navigate to.
    void dropDownOpened() { dropDownOpen_ = true; }
    // The address to navigate to for a text change: the chosen entry after the drop-down
    // opened, nothing for typing.
    std::optional<QString> addressChanged(const QString& text);

private:
    std::function<QString()> dataDir_;
    QStringList addresses_;
    QString current_;
    bool dropDownOpen_ = false;
};

// "View as HTML": the comments when they are not empty and hold "HTML" in any case (the page
// source of a clip taken from a browser), else the viewer's text.
QString viewAsHtmlSource(const QString& comments, const QString& clipText);

// The welcome page of the web pane.
QString homePageHtml();
// folder/index.html, written owner-only first when missing. Throws std::runtime_error when it
// cannot be written.
QString ensureHomePage(const QString& folder);

} // namespace scrapwell

#pragma once
// The main window's search commands: "&Search Clips..." with TfrmFind, "Find Within Clip..."
// and "Replace Within Clip..." in the clip editor, and the four case conversions. The
// decisions are in clipsearch, textmatch and textcase; this joins them to the window through
// its SearchHost.

#include "search/clipsearch.h"
#include "search/textcase.h"
#include "search/widgets/findclips.h"
#include "search/widgets/findreplacedialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace scrapwell {

class SearchHost;
class UserMessages;

inline const QString kNoSearchResultsMessage = QStringLiteral("No details match your criteria.");

// Status panel 2 while searching and afterwards.
QString searchProgressText(int visited);
QString searchResultsText(int rows);

class ClipSearchCommands : public QObject {
    Q_OBJECT
public:
    ClipSearchCommands(SearchHost& host, UserMessages& messages, QObject* parent = nullptr);

    // "&Search Clips...": TfrmFind, modal; BulkOperation while it is open.
    void SearchClips1Click();
    // "Find Now" of TfrmFind.
    void FindNowClick();
    void FindWithinClipClick();
    void ReplaceWithinClipClick();
    // The find-next button of either dialog; the replace buttons of the replace dialog.
    void FindTextFind(TfrmFindText* dialog);
    void ReplaceTextReplace(TfrmFindText* dialog, bool all);
    void changeCaseClick(CaseChange change);

    TfrmFind* findDialog() const { return frmFind_; }
    TfrmFindText* findTextDialog() const { return findText_; }
    TfrmFindText* replaceTextDialog() const { return replaceText_; }
    // Set while a replace runs; cleared when the replace dialog closes.
    bool ReplaceRunning = false;

private:
    // Shows the editor's selection (found) or the caret at 0 with the message (not found).
    bool showFindResult(bool found);
    void place(QWidget* dialog);

    SearchHost& host_;
    UserMessages& messages_;
    QPointer<TfrmFind> frmFind_;
    QPointer<TfrmFindText> findText_;
    QPointer<TfrmFindText> replaceText_;
};

} // namespace scrapwell

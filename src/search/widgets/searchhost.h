#pragma once
// What the search commands ask of the window that hosts them, and what they tell it.

#include "search/clipsearch.h"

#include <QString>
#include <functional>

class QTextEdit;
class QWidget;

namespace scrapwell {

class DataStores;

class SearchHost {
public:
    virtual ~SearchHost() = default;
    // The window the search's dialogs belong to and are placed by.
    virtual QWidget* searchWindow() = 0;
    virtual DataStores& searchedStores() = 0;
    // The category searched when not all are: the one selected in the tree, else the root.
    virtual QString searchedCategoryKey() = 0;
    // "&Search Clips..." opened: the window starts no bulk work of its own meanwhile.
    virtual void searchDialogOpened() = 0;
    // Closed: the clip commands follow the list as the search left it.
    virtual void searchDialogClosed() = 0;
    // The list is emptied (no row is the shown one), then holds the clips that search hands to
    // its collector, in that order and unsorted, once search returns. Returns their number.
    virtual int listFoundClips(const std::function<void(const FoundClip& collect)>& search) = 0;
    // Status panel 2.
    virtual void showSearchStatus(const QString& text) = 0;
    // The "Comments" tab, its panes set anew.
    virtual void showCommentsTab() = 0;
    // The "Clip" tab; its panes are set anew only when another tab was shown.
    virtual void showClipTab() = 0;
    // The clip editor that find, replace and the case conversions work in.
    virtual QTextEdit* clipEditor() = 0;
    // The clip the editor's text was loaded from.
    virtual QString shownClipKey() = 0;
};

} // namespace scrapwell

#pragma once
// What Save As, merging, the export and printing ask of the window that hosts them, and what
// they tell it.

#include "output/listexport.h"

#include <QImage>
#include <QString>
#include <vector>

class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace scrapwell {

class DataStores;
class EditCache;
struct LoadedSettings;

// A selected row of the list.
struct ListedClip {
    QString clipKey;
    QString type; // the list's type name
};

class ClipOutputHost {
public:
    virtual ~ClipOutputHost() = default;
    // The window the dialogs belong to.
    virtual QWidget* outputWindow() = 0;
    virtual DataStores& outputStores() = 0;
    virtual const LoadedSettings& outputSettings() = 0;
    // The shown panes: each null (or a null picture) unless it is visible.
    virtual QPlainTextEdit* shownComments() = 0;
    virtual QTextEdit* shownEditor() = 0;
    virtual QImage shownPicture() = 0;
    // The selected rows in the list's order.
    virtual std::vector<ListedClip> selectedClips() = 0;
    // The list as it stands: its rows in the shown order, the captions and widths of its
    // columns.
    virtual ExportedList listAsShown() = 0;
    // The hidden rich-text buffer a new text clip is made from.
    virtual EditCache& conversionBuffer() = 0;
    // AddClip of the buffer's text as a clip of the application's own, in the category the
    // list shows. Store errors are passed on.
    virtual void addTextClip(const QString& name, const QString& size) = 0;
    // The "Clip" tab, its panes set anew.
    virtual void refreshClipTab() = 0;
};

} // namespace scrapwell

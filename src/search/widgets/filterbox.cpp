/*
 * A line edit for the clip list's quick filter, with a clear button and one text shared by the
 * tooltip, status tip and accessible description.
 */
#include "search/widgets/filterbox.h"

#include <QKeyEvent>

namespace scrapwell {

ClipFilterBox::ClipFilterBox(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("txtFilter"));
    setPlaceholderText(QStringLiteral("Filter clips"));
    setClearButtonEnabled(true);
    setToolTip(QStringLiteral("Show only the clips whose name, window or URL contain this text"));
    setStatusTip(toolTip());
    setAccessibleName(QStringLiteral("Filter clips"));
    setAccessibleDescription(toolTip());
}

void ClipFilterBox::keyPressEvent(QKeyEvent* event) {
    // Escape empties a non-empty box and is consumed. In an empty box it falls through to the base
    // handling.
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace scrapwell

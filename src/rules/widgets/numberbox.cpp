#include "rules/widgets/numberbox.h"

#include "rules/purge.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace scrapwell {

TNumberBox::TNumberBox(QWidget* parent) : QLineEdit(parent) {
    // Pasted text is held to digits as well.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

void TNumberBox::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (!text.isEmpty() && !(event->modifiers() & Qt::ControlModifier) &&
        !acceptsNumberKey(text.front())) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace scrapwell

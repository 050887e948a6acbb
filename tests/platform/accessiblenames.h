#pragma once
// What a screen reader says for the controls of a dialog.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace scrapwell::test {

// The controls the keyboard reaches whose spoken name is empty, their object name or a
// designer-style name ("cboField"), as "class \"name\"".
inline QStringList unnamedControls(QWidget& dialog) {
    static const QRegularExpression designerName(
        QStringLiteral("^(cbo|txt|chk|btn|lst|et|tb|Speed)[A-Z0-9]"));
    QStringList unnamed;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
            !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractItemView*>(w))
            continue;
        // A header is never reached by the keyboard; a combo box's list is a pop-up of its own.
        if (w->focusPolicy() == Qt::NoFocus || w->window() != dialog.window())
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        if (name.trimmed().isEmpty() || name == w->objectName() ||
            designerName.match(name).hasMatch())
            unnamed << QStringLiteral("%1 \"%2\"")
                           .arg(QString::fromLatin1(w->metaObject()->className()), name);
    }
    return unnamed;
}

} // namespace scrapwell::test

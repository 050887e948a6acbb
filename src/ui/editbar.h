#pragma once
// The editor toolbar EditBar of the "Clip" tab: save, print, undo, the clipboard buttons, font
// name and size, styles, colour, alignment, bullets, the font dialog and the full view. The
// buttons follow the editor's selection; their own changes do nothing while they are brought
// in line with it (UpdatingToolbar).

#include <QColor>
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QFontComboBox;
class QSpinBox;
class QTextEdit;
class QToolBar;

namespace scrapwell {

class EditBarControls : public QObject {
    Q_OBJECT
public:
    // Fills bar with the buttons for editor.
    EditBarControls(QToolBar* bar, QTextEdit* editor, QObject* parent = nullptr);

    QAction* tbEVSave = nullptr;
    QAction* tbEVPrint = nullptr;
    QAction* UndoButton = nullptr;
    QAction* CutButton = nullptr;
    QAction* CopyButton = nullptr;
    QAction* PasteButton = nullptr;
    QFontComboBox* FontName = nullptr;
    QSpinBox* FontSize = nullptr;
    QAction* BoldButton = nullptr;
    QAction* ItalicButton = nullptr;
    QAction* UnderlineButton = nullptr;
    QAction* ColourButton = nullptr;
    QAction* LeftAlign = nullptr;
    QAction* CentreAlign = nullptr;
    QAction* RightAlign = nullptr;
    QAction* BulletsButton = nullptr;
    QAction* FontProperties = nullptr;
    QAction* FullViewButton = nullptr;

    bool UpdatingToolbar = false;

    // The editor's selection change: the buttons show the selection's attributes, then the
    // edit buttons are updated.
    void EditViewSelectionChange();
    // "Copy" and "Cut" are enabled exactly when the selection is not empty.
    void UpdateEditButtons();

    // The changes the buttons make to the selection (also for tests and the menus).
    void setFontName(const QString& family);
    void setFontSize(int points);
    void setBold(bool on);
    void setItalic(bool on);
    void setUnderline(bool on);
    void setColour(const QColor& colour);
    void setAlignment(Qt::Alignment alignment);
    void setBullets(bool on);

signals:
    void saveRequested();
    void fontDialogRequested();
    void fullViewRequested();
    // "Copy" changed its enabled state (the Edit menu follows it while the editor has focus).
    void copyStateChanged(bool enabled);

private:
    void refocus();
    QAction* toggle(QToolBar* bar, const QString& name, const QString& text);

    QTextEdit* editor_;
    QActionGroup* alignment_ = nullptr;
};

} // namespace scrapwell

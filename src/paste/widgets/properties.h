#pragma once
// TfrmProperties: one clip's details, comments and hotkey. A view over ClipProperties: it
// shows what load() read, keeps the hotkey editor's controls consistent and hands the edited
// fields to save().

#include "common/dialogplacement.h"
#include "paste/clipproperties.h"

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace scrapwell {

class UserMessages;

// The 32 x 32 picture of a type icon.
QPixmap propertiesIconPixmap(PropertiesIcon icon);

class TfrmProperties : public QDialog {
    Q_OBJECT
public:
    // mainWindow: the window the dialog centres over (and its parent); may be null.
    TfrmProperties(qdb::TQDB& details, qdb::TQDB& notes, qdb::TQDB& hotKeys, UserMessages& messages,
                   QWidget* mainWindow = nullptr);

    // The clip shown when the dialog is shown.
    void setClipKey(const QString& clipKey) { clipKey_ = clipKey; }
    const QString& clipKey() const { return clipKey_; }
    // After Save closed the dialog (result Accepted): what was written.
    const DetailRecord& savedDetail() const { return logic_.savedDetail(); }
    const QString& savedComments() const { return savedComments_; }

    // Centres the dialog, empties it and fills it with the clip's details.
    void FormShow();
    void btnSaveClick();
    void chkAssignClick();
    void cboModifierChange();

    QTabWidget* PageControl1 = nullptr;
    QWidget* tsDetails = nullptr;
    QWidget* tsComments = nullptr;
    QLabel* imgType = nullptr;
    QLabel* lblType = nullptr;
    QLabel* lblSize = nullptr;
    QLabel* lblDate = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtWindow = nullptr;
    QLineEdit* txtURL = nullptr;
    QGroupBox* gbHotKey = nullptr;
    QCheckBox* chkAssign = nullptr;
    QComboBox* cboModifier = nullptr;
    QComboBox* cboKey = nullptr;
    QCheckBox* chkPaste = nullptr;
    QCheckBox* chkTypeKeys = nullptr;
    QPlainTextEdit* memoComments = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearHotkeyEditor();
    ClipPropertiesFields fields() const;

    ClipProperties logic_;
    UserMessages& messages_;
    QWidget* mainWindow_;
    QString clipKey_;
    QString clipType_;
    QString savedComments_;
    // Set while the controls are filled, so that filling is not taken for the user's choice.
    bool filling_ = false;
};

} // namespace scrapwell

#pragma once
// TfrmSettings: the Options dialog. A view over OptionsForm: it shows the form, keeps the
// dependent boxes enabled with their check boxes, and hands the edited form to the caller's
// accept function, which writes it.

#include "settings/optionsform.h"

#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace scrapwell {

class UserMessages;
class SoundPlayer;

// A box that takes one key combination as it is pressed and shows its shortcut text.
class THotKeyBox : public QLineEdit {
    Q_OBJECT
public:
    explicit THotKeyBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
};

struct SettingsDialogServices {
    UserMessages& messages;
    // Plays the chosen wave file once; none: nothing is played.
    SoundPlayer* sound = nullptr;
    // The installed fonts.
    QStringList fonts;
    // The languages of the installed dictionaries: (identifier, name).
    std::vector<std::pair<int, QString>> languages;
    bool webBrowserAvailable = false;
    // The data directory the history files are in.
    QString dataDir;
    // After "Delete Web History": the web pane forgets its addresses.
    std::function<void()> webHistoryDeleted;
    // OK: writes the form; false keeps the dialog open (the reason was shown).
    std::function<bool(const OptionsForm&)> accept;
};

class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    TfrmSettings(SettingsDialogServices services, const OptionsForm& form,
                 QWidget* mainWindow = nullptr);

    // The controls as the form holds them.
    OptionsForm form() const;

    void btnOKClick();
    void btnBrowseClick();
    void btnDeleteWebHistoryClick();
    void btnDeleteEmailHistoryClick();
    void btnDataDirClick();
    // A check box changed: its dependent boxes follow.
    void updateDependentBoxes();

    QTabWidget* PageControl = nullptr;
    // General
    QSpinBox* txtNumClips = nullptr;
    QCheckBox* chkPastePicker = nullptr;
    THotKeyBox* txtPickerHotkey = nullptr;
    QCheckBox* chkShowTrash = nullptr;
    QRadioButton* rbViewProperties = nullptr;
    QRadioButton* rbCopyToClipboard = nullptr;
    QCheckBox* chkPlayWav = nullptr;
    QLineEdit* txtWavFile = nullptr;
    QToolButton* btnBrowse = nullptr;
    QCheckBox* chkStartMin = nullptr;
    QCheckBox* chkStartAtLogin = nullptr;
    QCheckBox* chkCloseButton = nullptr;
    QCheckBox* chkBackup = nullptr;
    QSpinBox* txtNumBaks = nullptr;
    QCheckBox* chkIgnoreHDROPS = nullptr;
    QComboBox* cboLanguage = nullptr;
    // Appearance
    QComboBox* cboCommentFont = nullptr;
    QLineEdit* txtCommentSize = nullptr;
    QComboBox* cboDefFont = nullptr;
    QLineEdit* txtDefSize = nullptr;
    QCheckBox* chkEnableURLs = nullptr;
    QComboBox* cboURLColour = nullptr;
    QCheckBox* chkAutoExpand = nullptr;
    QCheckBox* chkExpandOnStart = nullptr;
    QCheckBox* chkSplash = nullptr;
    QRadioButton* rbScroll = nullptr;
    QRadioButton* rbScale = nullptr;
    QRadioButton* rbStretch = nullptr;
    // Internet
    QGroupBox* gbLaunchURLs = nullptr;
    QRadioButton* rbExternal = nullptr;
    QRadioButton* rbInternal = nullptr;
    QCheckBox* chkAltIE = nullptr;
    QLineEdit* txtAltIE = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtSmtpServer = nullptr;
    QLineEdit* txtDelicious = nullptr;
    QPushButton* btnDeleteWebHistory = nullptr;
    QPushButton* btnDeleteEmailHistory = nullptr;
    // Advanced
    QCheckBox* chkIgnoreText = nullptr;
    QLineEdit* txtTextSize = nullptr;
    QCheckBox* chkIgnoreImage = nullptr;
    QLineEdit* txtImageSize = nullptr;
    QCheckBox* chkPurgeDefault = nullptr;
    QLineEdit* txtDefaultDays = nullptr;
    QCheckBox* chkPurgeTrash = nullptr;
    QLineEdit* txtTrashDays = nullptr;
    QLineEdit* txtDataDir = nullptr;
    QPushButton* btnDataDir = nullptr;
    // Performance
    QRadioButton* rbSaveOnClose = nullptr;
    QRadioButton* rbSaveEachClip = nullptr;
    QSlider* sldCacheSize = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildGeneral();
    void buildAppearance();
    void buildInternet();
    void buildAdvanced();
    void buildPerformance();
    void fill(const OptionsForm& form);
    void chkPastePickerClick();

    SettingsDialogServices services_;
    QWidget* mainWindow_;
    bool pickerWasOn_ = false;
    // The number box of "Keep ... Backups" and the language list hold no value the form lacks.
    std::optional<int> initialLanguage_;
};

} // namespace scrapwell

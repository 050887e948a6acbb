#include "settings/widgets/settingsdialog.h"

#include "common/dialogplacement.h"
#include "platform/messages.h"
#include "platform/soundplayer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace scrapwell {

namespace {

const char* const kExplanation[] = {
    "Scrapwell does all its work in memory to make things as ",
    "fast as possible, and then saves its work to disk when ",
    "Scrapwell closes down.",
    "",
    "The problem with this is that it increases the chance of ",
    "data loss should your system crash.  By selecting the ",
    "second option above you can make Scrapwell tidy and ",
    "save its data to disk each time data is retrieved.  The ",
    "trade off for increased data security is speed.",
};

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// A box for digits only: any other typed character is discarded.
QLineEdit* numberBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    box->setMaximumWidth(80);
    return box;
}

QGroupBox* group(const char* caption, QVBoxLayout* page) {
    auto* box = new QGroupBox(text(caption));
    page->addWidget(box);
    return box;
}

QHBoxLayout* row(QVBoxLayout* into) {
    auto* layout = new QHBoxLayout;
    into->addLayout(layout);
    return layout;
}

} // namespace

THotKeyBox::THotKeyBox(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setMaximumWidth(140);
}

bool THotKeyBox::event(QEvent* event) {
    // Tab with a modifier is a combination for this box, not a move of the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void THotKeyBox::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if (key == Qt::Key_Backtab)
        key = Qt::Key_Tab;
    const QString shortcut = shortcutText(key, event->modifiers());
    // A modifier alone, or a key the shortcut texts cannot name, leaves the box as it is.
    if (!shortcut.isEmpty())
        setText(shortcut);
    event->accept();
}

TfrmSettings::TfrmSettings(SettingsDialogServices services, const OptionsForm& form,
                           QWidget* mainWindow)
    : QDialog(mainWindow), services_(std::move(services)), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("TfrmSettings"));
    setWindowTitle(kOptionsCaption);
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget;
    layout->addWidget(PageControl);
    buildGeneral();
    buildAppearance();
    buildInternet();
    buildAdvanced();
    buildPerformance();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // Cancel (and Escape) writes nothing.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    fill(form);
    for (QCheckBox* box : {chkPlayWav, chkIgnoreText, chkIgnoreImage, chkPurgeDefault,
                           chkPurgeTrash, chkAltIE, chkBackup})
        connect(box, &QCheckBox::toggled, this, [this] { updateDependentBoxes(); });
    connect(chkPastePicker, &QCheckBox::clicked, this, [this] { chkPastePickerClick(); });
    updateDependentBoxes();
}

void TfrmSettings::buildGeneral() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* tray = new QVBoxLayout(group("Tray Clip Menu && Paste Picker : ", v));
    QHBoxLayout* r = row(tray);
    r->addWidget(new QLabel(text("Show")));
    txtNumClips = new QSpinBox;
    txtNumClips->setRange(5, 50);
    r->addWidget(txtNumClips);
    r->addWidget(new QLabel(text("clips in tray menu and PastePicker.")));
    r->addStretch(1);
    r = row(tray);
    chkPastePicker = new QCheckBox(text("Display PastePicker Box  with:"));
    txtPickerHotkey = new THotKeyBox;
    r->addWidget(chkPastePicker);
    r->addWidget(txtPickerHotkey);
    r->addStretch(1);
    chkShowTrash = new QCheckBox(text("Display Items in Trash Category"));
    tray->addWidget(chkShowTrash);

    auto* dbl = new QHBoxLayout(group("Double Click Action : ", v));
    rbViewProperties = new QRadioButton(text("View Properties"));
    rbCopyToClipboard = new QRadioButton(text("Copy To Clipboard"));
    dbl->addWidget(rbViewProperties);
    dbl->addWidget(rbCopyToClipboard);

    auto* sound = new QVBoxLayout(group("Sound Effect : ", v));
    chkPlayWav = new QCheckBox(text("Play this wav file when capturing clips :"));
    sound->addWidget(chkPlayWav);
    r = row(sound);
    txtWavFile = new QLineEdit;
    btnBrowse = new QToolButton;
    btnBrowse->setText(QStringLiteral("..."));
    r->addWidget(txtWavFile, 1);
    r->addWidget(btnBrowse);
    connect(btnBrowse, &QToolButton::clicked, this, [this] { btnBrowseClick(); });

    auto* startup = new QVBoxLayout(group("Startup : ", v));
    chkStartMin = new QCheckBox(text("Start Minimized."));
    chkStartAtLogin = new QCheckBox(text("Start Scrapwell when I log in"));
    startup->addWidget(chkStartMin);
    startup->addWidget(chkStartAtLogin);

    auto* close = new QVBoxLayout(group("Close Button : ", v));
    chkCloseButton = new QCheckBox(text("Minimizes Window."));
    close->addWidget(chkCloseButton);

    auto* backup = new QHBoxLayout(group("Database Backup : ", v));
    chkBackup = new QCheckBox(text("Create copy on exit."));
    backup->addWidget(chkBackup);
    backup->addWidget(new QLabel(text("Keep")));
    txtNumBaks = new QSpinBox;
    txtNumBaks->setRange(1, 999);
    backup->addWidget(txtNumBaks);
    backup->addWidget(new QLabel(text("Backups")));
    backup->addStretch(1);

    auto* drop = new QVBoxLayout(group("Drop Files : ", v));
    chkIgnoreHDROPS = new QCheckBox(text("Ignore Drop Files."));
    drop->addWidget(chkIgnoreHDROPS);

    auto* spelling = new QHBoxLayout(group("Spelling : ", v));
    spelling->addWidget(new QLabel(text("Language: ")));
    cboLanguage = new QComboBox;
    for (const auto& [id, name] : services_.languages)
        cboLanguage->addItem(name, id);
    spelling->addWidget(cboLanguage, 1);
    v->addStretch(1);
    PageControl->addTab(page, text("General"));
}

void TfrmSettings::buildAppearance() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* fonts = new QFormLayout(group("Fonts : ", v));
    const auto fontRow = [&](const char* caption, QComboBox*& font, QLineEdit*& size) {
        font = new QComboBox;
        font->addItems(services_.fonts);
        size = numberBox(nullptr);
        auto* r = new QHBoxLayout;
        r->addWidget(font, 1);
        r->addWidget(new QLabel(text("Size : ")));
        r->addWidget(size);
        fonts->addRow(text(caption), r);
    };
    fontRow("Comments : ", cboCommentFont, txtCommentSize);
    fontRow("Plain Text Clip :", cboDefFont, txtDefSize);

    auto* urls = new QVBoxLayout(group("URL Display : ", v));
    chkEnableURLs = new QCheckBox(text("Enable URLs in Clip List"));
    urls->addWidget(chkEnableURLs);
    QHBoxLayout* r = row(urls);
    r->addWidget(new QLabel(text("Active URL Color:")));
    cboURLColour = new QComboBox;
    for (const NamedColour& c : kUrlColours)
        cboURLColour->addItem(text(c.name), c.value);
    r->addWidget(cboURLColour);
    r->addStretch(1);

    auto* tree = new QVBoxLayout(group("Category Tree : ", v));
    chkAutoExpand = new QCheckBox(text("Auto Expand Selection"));
    chkExpandOnStart = new QCheckBox(text("Expand on Startup"));
    tree->addWidget(chkAutoExpand);
    tree->addWidget(chkExpandOnStart);

    auto* splash = new QVBoxLayout(group("Splash Screen : ", v));
    chkSplash = new QCheckBox(text("Enable Splash Screen - Displays Startup Progress."));
    splash->addWidget(chkSplash);

    auto* images = new QHBoxLayout(group("Image Clips : ", v));
    rbScroll = new QRadioButton(text("Scroll"));
    rbScale = new QRadioButton(text("Scale"));
    rbStretch = new QRadioButton(text("Stretch"));
    images->addWidget(rbScroll);
    images->addWidget(rbScale);
    images->addWidget(rbStretch);
    v->addStretch(1);
    PageControl->addTab(page, text("Appearance"));
}

void TfrmSettings::buildInternet() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    gbLaunchURLs = group("Launching URLs : ", v);
    auto* launch = new QVBoxLayout(gbLaunchURLs);
    rbExternal = new QRadioButton(text("Launch Internet Links in External Browser"));
    rbInternal = new QRadioButton(text("Launch Internet Links in Internal Browser"));
    launch->addWidget(rbExternal);
    launch->addWidget(rbInternal);
    gbLaunchURLs->setEnabled(services_.webBrowserAvailable);

    auto* alt = new QVBoxLayout(group("Non IE/FireFox/Mozilla/Opera Browser : ", v));
    QHBoxLayout* r = row(alt);
    chkAltIE = new QCheckBox(text("Attempt to get URL from Following Browser:"));
    txtAltIE = new QLineEdit;
    r->addWidget(chkAltIE);
    r->addWidget(txtAltIE, 1);
    alt->addWidget(new QLabel(text("Enter the name as it appears in the title bar ...")));

    auto* mail = new QFormLayout(group("Email Settings : ", v));
    txtEmail = new QLineEdit;
    txtSmtpServer = new QLineEdit;
    mail->addRow(text("Email Address : "), txtEmail);
    mail->addRow(text("SMTP Server : "), txtSmtpServer);

    auto* bookmarks = new QFormLayout(group("Bookmarks Username:", v));
    txtDelicious = new QLineEdit;
    bookmarks->addRow(text("Username:"), txtDelicious);

    auto* history = new QHBoxLayout(group("History : ", v));
    btnDeleteWebHistory = new QPushButton(text("Delete Web History"));
    btnDeleteEmailHistory = new QPushButton(text("Delete Email History"));
    history->addWidget(btnDeleteWebHistory);
    history->addWidget(btnDeleteEmailHistory);
    connect(btnDeleteWebHistory, &QPushButton::clicked, this,
            [this] { btnDeleteWebHistoryClick(); });
    connect(btnDeleteEmailHistory, &QPushButton::clicked, this,
            [this] { btnDeleteEmailHistoryClick(); });
    v->addStretch(1);
    PageControl->addTab(page, text("Internet"));
}

void TfrmSettings::buildAdvanced() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* limits = new QVBoxLayout(group("Size Limits : ", v));
    const auto limitRow = [&](const char* caption, QCheckBox*& box, QLineEdit*& number,
                              const char* after) {
        QHBoxLayout* r = row(limits);
        box = new QCheckBox(text(caption));
        number = numberBox(nullptr);
        r->addWidget(box);
        r->addWidget(number);
        r->addWidget(new QLabel(text(after)));
        r->addStretch(1);
    };
    limitRow("Ignore text clips larger than :", chkIgnoreText, txtTextSize, "bytes");
    limitRow("Ignore images larger than :", chkIgnoreImage, txtImageSize, "bytes");

    auto* purge = new QVBoxLayout(group("Auto Purge : ", v));
    const auto purgeRow = [&](const char* caption, QCheckBox*& box, QLineEdit*& days) {
        box = new QCheckBox(text(caption));
        purge->addWidget(box);
        QHBoxLayout* r = row(purge);
        days = numberBox(nullptr);
        r->addSpacing(20);
        r->addWidget(new QLabel(text("which are older than : ")));
        r->addWidget(days);
        r->addWidget(new QLabel(text("days")));
        r->addStretch(1);
    };
    purgeRow("Delete clips in default category", chkPurgeDefault, txtDefaultDays);
    purgeRow("Delete clips from Trash folder", chkPurgeTrash, txtTrashDays);

    auto* location = new QHBoxLayout(group("Data Location : ", v));
    txtDataDir = new QLineEdit;
    txtDataDir->setReadOnly(true);
    btnDataDir = new QPushButton(text("Choose ..."));
    location->addWidget(txtDataDir, 1);
    location->addWidget(btnDataDir);
    connect(btnDataDir, &QPushButton::clicked, this, [this] { btnDataDirClick(); });
    v->addStretch(1);
    PageControl->addTab(page, text("Advanced"));
}

void TfrmSettings::buildPerformance() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* save = new QVBoxLayout(group("Save Action : ", v));
    rbSaveOnClose = new QRadioButton(text("Write to disk and clean on close down (fast)."));
    rbSaveEachClip = new QRadioButton(text("Write to disk and clean after each clip (secure)."));
    save->addWidget(rbSaveOnClose);
    save->addWidget(rbSaveEachClip);

    auto* explanation = new QVBoxLayout(group("Explanation : ", v));
    QStringList lines;
    for (const char* line : kExplanation)
        lines << text(line);
    auto* label = new QLabel(lines.join(QLatin1Char('\n')));
    label->setWordWrap(true);
    explanation->addWidget(label);

    auto* memory = new QVBoxLayout(group("Memory Usage : ", v));
    sldCacheSize = new QSlider(Qt::Horizontal);
    sldCacheSize->setRange(0, 100);
    sldCacheSize->setSingleStep(10);
    sldCacheSize->setPageStep(10);
    sldCacheSize->setTickInterval(10);
    sldCacheSize->setTickPosition(QSlider::TicksBelow);
    memory->addWidget(sldCacheSize);
    QHBoxLayout* r = row(memory);
    r->addWidget(new QLabel(text("Mostly RAM")));
    r->addStretch(1);
    r->addWidget(new QLabel(text("Mostly Disk Cache")));
    v->addStretch(1);
    PageControl->addTab(page, text("Performance"));
}

void TfrmSettings::fill(const OptionsForm& f) {
    txtNumClips->setValue(f.numClips.toInt());
    chkPastePicker->setChecked(f.pastePicker);
    pickerWasOn_ = f.pastePicker;
    txtPickerHotkey->setText(f.pickerHotkey);
    chkShowTrash->setChecked(f.showTrash);
    (f.dblClickChoice == 1 ? rbCopyToClipboard : rbViewProperties)->setChecked(true);
    chkPlayWav->setChecked(f.playWav);
    txtWavFile->setText(f.wavFile);
    chkStartMin->setChecked(f.startMin);
    chkStartAtLogin->setChecked(f.startAtLogin);
    chkCloseButton->setChecked(f.closeButton);
    chkBackup->setChecked(f.backup);
    txtNumBaks->setValue(f.numBaks.toInt());
    chkIgnoreHDROPS->setChecked(f.ignoreHDROPS);
    initialLanguage_ = f.language;
    cboLanguage->setCurrentIndex(f.language ? cboLanguage->findData(*f.language) : -1);
    if (cboCommentFont->findText(f.commentFont) < 0)
        cboCommentFont->addItem(f.commentFont);
    cboCommentFont->setCurrentIndex(cboCommentFont->findText(f.commentFont));
    txtCommentSize->setText(f.commentSize);
    if (cboDefFont->findText(f.defFont) < 0)
        cboDefFont->addItem(f.defFont);
    cboDefFont->setCurrentIndex(cboDefFont->findText(f.defFont));
    txtDefSize->setText(f.defSize);
    chkEnableURLs->setChecked(f.enableURLs);
    cboURLColour->setCurrentIndex(f.colourIndex);
    chkAutoExpand->setChecked(f.autoExpand);
    chkExpandOnStart->setChecked(f.expandOnStart);
    chkSplash->setChecked(f.splash);
    (f.imageScale == 2 ? rbStretch : f.imageScale == 1 ? rbScale : rbScroll)->setChecked(true);
    (f.urlLaunch == 1 ? rbInternal : rbExternal)->setChecked(true);
    chkAltIE->setChecked(f.altIEOn);
    txtAltIE->setText(f.altIE);
    txtEmail->setText(f.email);
    txtSmtpServer->setText(f.smtpServer);
    txtDelicious->setText(f.delicious);
    chkIgnoreText->setChecked(f.ignoreText);
    txtTextSize->setText(f.textSize);
    chkIgnoreImage->setChecked(f.ignoreImage);
    txtImageSize->setText(f.imageSize);
    chkPurgeDefault->setChecked(f.purgeDefault);
    txtDefaultDays->setText(f.defaultDays);
    chkPurgeTrash->setChecked(f.purgeTrash);
    txtTrashDays->setText(f.trashDays);
    txtDataDir->setText(f.dataDir);
    (f.saveWhenChoice == 1 ? rbSaveEachClip : rbSaveOnClose)->setChecked(true);
    sldCacheSize->setValue(f.cacheSize);
}

OptionsForm TfrmSettings::form() const {
    OptionsForm f;
    f.numClips = QString::number(txtNumClips->value());
    f.pastePicker = chkPastePicker->isChecked();
    f.pickerHotkey = txtPickerHotkey->text();
    f.showTrash = chkShowTrash->isChecked();
    f.dblClickChoice = rbCopyToClipboard->isChecked() ? 1 : 0;
    f.playWav = chkPlayWav->isChecked();
    f.wavFile = txtWavFile->text();
    f.startMin = chkStartMin->isChecked();
    f.startAtLogin = chkStartAtLogin->isChecked();
    f.closeButton = chkCloseButton->isChecked();
    f.backup = chkBackup->isChecked();
    f.numBaks = QString::number(txtNumBaks->value());
    f.ignoreHDROPS = chkIgnoreHDROPS->isChecked();
    f.language = cboLanguage->currentIndex() >= 0
                     ? std::optional<int>(cboLanguage->currentData().toInt())
                     : initialLanguage_;
    f.commentFont = cboCommentFont->currentText();
    f.commentSize = txtCommentSize->text();
    f.defFont = cboDefFont->currentText();
    f.defSize = txtDefSize->text();
    f.enableURLs = chkEnableURLs->isChecked();
    f.colourIndex = cboURLColour->currentIndex();
    f.autoExpand = chkAutoExpand->isChecked();
    f.expandOnStart = chkExpandOnStart->isChecked();
    f.splash = chkSplash->isChecked();
    f.imageScale = rbStretch->isChecked() ? 2 : rbScale->isChecked() ? 1 : 0;
    f.urlLaunch = rbInternal->isChecked() ? 1 : 0;
    f.altIEOn = chkAltIE->isChecked();
    f.altIE = txtAltIE->text();
    f.email = txtEmail->text();
    f.smtpServer = txtSmtpServer->text();
    f.delicious = txtDelicious->text();
    f.ignoreText = chkIgnoreText->isChecked();
    f.textSize = txtTextSize->text();
    f.ignoreImage = chkIgnoreImage->isChecked();
    f.imageSize = txtImageSize->text();
    f.purgeDefault = chkPurgeDefault->isChecked();
    f.defaultDays = txtDefaultDays->text();
    f.purgeTrash = chkPurgeTrash->isChecked();
    f.trashDays = txtTrashDays->text();
    f.dataDir = txtDataDir->text();
    f.saveWhenChoice = rbSaveEachClip->isChecked() ? 1 : 0;
    f.cacheSize = sldCacheSize->value();
    return f;
}

void TfrmSettings::updateDependentBoxes() {
    txtWavFile->setEnabled(chkPlayWav->isChecked());
    btnBrowse->setEnabled(chkPlayWav->isChecked());
    txtTextSize->setEnabled(chkIgnoreText->isChecked());
    txtImageSize->setEnabled(chkIgnoreImage->isChecked());
    txtDefaultDays->setEnabled(chkPurgeDefault->isChecked());
    txtTrashDays->setEnabled(chkPurgeTrash->isChecked());
    txtAltIE->setEnabled(chkAltIE->isChecked());
    txtPickerHotkey->setEnabled(chkPastePicker->isChecked());
    chkShowTrash->setEnabled(chkPastePicker->isChecked());
}

void TfrmSettings::chkPastePickerClick() {
    txtPickerHotkey->setText(pickerHotkeyAfterToggle(chkPastePicker->isChecked(), pickerWasOn_,
                                                     txtPickerHotkey->text()));
    if (!chkPastePicker->isChecked())
        chkShowTrash->setChecked(false);
    updateDependentBoxes();
}

void TfrmSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QScreen* screen = mainWindow_ && mainWindow_->screen() ? mainWindow_->screen()
                                                                 : QGuiApplication::primaryScreen();
    const QRect owner = mainWindow_ && mainWindow_->isVisible()
                            ? mainWindow_->frameGeometry()
                            : (screen ? screen->geometry() : QRect());
    move(centredDialogPosition(owner, frameGeometry().size(),
                               screen ? screen->availableGeometry() : QRect()));
    PageControl->setCurrentIndex(0);
    PageControl->setFocus();
}

void TfrmSettings::btnBrowseClick() {
    const std::optional<QString> file = services_.messages.chooseFile(
        FileDialogMode::Open, QString(), txtWavFile->text(), QStringLiteral("Wav Files (*.wav)"));
    if (!file)
        return;
    txtWavFile->setText(*file);
    if (services_.sound)
        services_.sound->playWav(*file);
}

void TfrmSettings::btnDataDirClick() {
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Data Location"),
                                                          txtDataDir->text());
    if (!dir.isEmpty())
        txtDataDir->setText(QDir::toNativeSeparators(dir));
}

void TfrmSettings::btnDeleteWebHistoryClick() {
    QFile::remove(services_.dataDir + QLatin1Char('/') + kWebHistoryFileName);
    if (services_.webHistoryDeleted)
        services_.webHistoryDeleted();
    services_.messages.showMessage(kWebHistoryDeletedMessage, MessageIcon::Information);
}

void TfrmSettings::btnDeleteEmailHistoryClick() {
    QFile::remove(services_.dataDir + QLatin1Char('/') + kEmailHistoryFileName);
    services_.messages.showMessage(kEmailHistoryDeletedMessage, MessageIcon::Information);
}

void TfrmSettings::btnOKClick() {
    const OptionsForm f = form();
    // Nothing is written while a needed number is missing; the dialog stays open.
    if (const std::optional<QString> missing = missingNumber(f)) {
        services_.messages.showMessage(kNumberMissingMessage.arg(*missing), MessageIcon::Warning);
        return;
    }
    if (services_.accept && !services_.accept(f))
        return;
    accept();
}

} // namespace scrapwell

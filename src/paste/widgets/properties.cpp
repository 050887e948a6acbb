/*
 * Draws the 32 x 32 type icons and runs the Properties dialog over ClipProperties. Each show from
 * the application goes through FormShow, which places the dialog, empties every control and fills
 * them from logic_.load(). Save gathers the controls into a ClipPropertiesFields for
 * logic_.save(), whose result decides between accept, reject, and a message that keeps the dialog
 * open. filling_ is the state shared by the handlers: while it is set, changes made by code to
 * chkAssign and cboModifier do not run chkAssignClick or cboModifierChange. Exceptions from load
 * and save are shown through messages_.
 */
#include "paste/widgets/properties.h"

#include "model/cliptype.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

namespace scrapwell {

namespace {

void drawPage(QPainter& p, const QRect& r, const QColor& lines) {
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(lines, 1.5));
    for (int y = r.top() + 5; y < r.bottom() - 3; y += 4)
        p.drawLine(r.left() + 4, y, r.right() - 4, y);
}

} // namespace

// Starts from a transparent pixmap, so an icon value without a case gives an empty picture.
QPixmap propertiesIconPixmap(PropertiesIcon icon) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case PropertiesIcon::Bitmap: // a framed landscape
        p.setPen(QColor(70, 70, 70));
        p.setBrush(QColor(150, 200, 240));
        p.drawRect(2, 5, 27, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 210, 60));
        p.drawEllipse(20, 8, 6, 6);
        p.setBrush(QColor(60, 150, 70));
        p.drawPolygon(QPolygon(
            {QPoint(3, 26), QPoint(12, 13), QPoint(19, 21), QPoint(23, 17), QPoint(28, 26)}));
        break;
    case PropertiesIcon::Text:
        drawPage(p, QRect(6, 2, 20, 27), QColor(60, 60, 60));
        break;
    case PropertiesIcon::TextWithUrl: // a page with a globe
        drawPage(p, QRect(3, 2, 20, 27), QColor(60, 60, 60));
        p.setPen(QColor(20, 60, 140));
        p.setBrush(QColor(70, 130, 220));
        p.drawEllipse(15, 15, 15, 15);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1));
        p.drawEllipse(19, 15, 7, 15);
        p.drawLine(15, 22, 30, 22);
        break;
    case PropertiesIcon::DropFiles: // stacked files
        // The back page is drawn first, and the front page overlaps it.
        drawPage(p, QRect(10, 2, 18, 22), QColor(120, 120, 120));
        drawPage(p, QRect(4, 8, 18, 22), QColor(200, 140, 40));
        break;
    }
    return pixmap;
}

TfrmProperties::TfrmProperties(qdb::TQDB& details, qdb::TQDB& notes, qdb::TQDB& hotKeys,
                               UserMessages& messages, QWidget* mainWindow)
    : QDialog(mainWindow), logic_(details, notes, hotKeys), messages_(messages),
      mainWindow_(mainWindow) {
    setWindowTitle(QStringLiteral("Properties"));

    PageControl1 = new QTabWidget(this);
    tsDetails = new QWidget;
    tsComments = new QWidget;
    PageControl1->addTab(tsDetails, QStringLiteral("Details"));
    PageControl1->addTab(tsComments, QStringLiteral("Comments"));

    imgType = new QLabel(tsDetails);
    imgType->setFixedSize(32, 32);
    lblType = new QLabel(tsDetails);
    lblSize = new QLabel(tsDetails);
    lblDate = new QLabel(tsDetails);
    auto* labels = new QVBoxLayout;
    labels->addWidget(lblType);
    labels->addWidget(lblSize);
    labels->addWidget(lblDate);
    auto* heading = new QHBoxLayout;
    heading->addWidget(imgType, 0, Qt::AlignTop);
    heading->addLayout(labels, 1);

    txtName = new QLineEdit(tsDetails);
    txtWindow = new QLineEdit(tsDetails);
    txtURL = new QLineEdit(tsDetails);
    auto* edits = new QFormLayout;
    edits->addRow(QStringLiteral("Name :"), txtName);
    edits->addRow(QStringLiteral("Window :"), txtWindow);
    edits->addRow(QStringLiteral("URL :"), txtURL);

    gbHotKey = new QGroupBox(QStringLiteral("Hot Key : "), tsDetails);
    chkAssign = new QCheckBox(QStringLiteral("Assign this Hot Key :"), gbHotKey);
    cboModifier = new QComboBox(gbHotKey);
    // The index chosen in each list is what is stored as the hotkey; index -1 means nothing
    // chosen.
    cboModifier->addItems(hotkeyModifierEntries());
    cboKey = new QComboBox(gbHotKey);
    cboKey->addItems(hotkeyKeyEntries());
    chkPaste = new QCheckBox(QStringLiteral("Paste straight into active application."), gbHotKey);
    chkTypeKeys = new QCheckBox(
        QStringLiteral("Send text into active application using keyboard events."), gbHotKey);
    auto* combination = new QHBoxLayout;
    combination->addWidget(chkAssign);
    combination->addWidget(cboModifier);
    combination->addWidget(cboKey);
    combination->addStretch(1);
    auto* group = new QVBoxLayout(gbHotKey);
    group->addLayout(combination);
    group->addWidget(chkPaste);
    group->addWidget(chkTypeKeys);

    auto* detailsLayout = new QVBoxLayout(tsDetails);
    detailsLayout->addLayout(heading);
    detailsLayout->addLayout(edits);
    detailsLayout->addWidget(gbHotKey);
    detailsLayout->addStretch(1);

    memoComments = new QPlainTextEdit(tsComments);
    memoComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* commentsLayout = new QVBoxLayout(tsComments);
    commentsLayout->addWidget(memoComments);

    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    resize(460, 420);

    connect(btnSave, &QPushButton::clicked, this, &TfrmProperties::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // toggled also fires for setChecked() calls made by code, so the handler runs only outside
    // filling.
    connect(chkAssign, &QCheckBox::toggled, this, [this] {
        if (!filling_)
            chkAssignClick();
    });
    connect(cboModifier, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            cboModifierChange();
    });
    // The two actions exclude each other.
    connect(chkPaste, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkTypeKeys->setChecked(false);
    });
    connect(chkTypeKeys, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkPaste->setChecked(false);
    });
    // Ctrl+Tab goes to the other tab wherever the focus is, the comments editor included.
    auto* nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(nextTab, &QShortcut::activated, this, [this] {
        // Wraps back to the first tab: with two tabs, index 1 goes to (1 + 1) % 2 = 0.
        PageControl1->setCurrentIndex((PageControl1->currentIndex() + 1) % PageControl1->count());
    });
}

void TfrmProperties::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimized dialog is
    // restored. They do not reload the clip, so edits in progress are kept.
    if (!event->spontaneous())
        FormShow();
}

void TfrmProperties::FormShow() {
    // Uses the main window's screen, then the dialog's own, then the primary one.
    const QScreen* screen = mainWindow_ ? mainWindow_->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // Without a main window, the whole screen is the rectangle the dialog is placed over.
        const QRect owner = mainWindow_ ? mainWindow_->frameGeometry() : screen->geometry();
        move(centredDialogPosition(owner, frameGeometry().size(), screen->availableGeometry()));
    }

    // Set before clearing, so the clearHotkeyEditor() call below does not run chkAssignClick.
    filling_ = true;
    PageControl1->setCurrentWidget(tsDetails);
    txtName->clear();
    txtWindow->clear();
    txtURL->clear();
    memoComments->clear();
    lblType->clear();
    lblSize->clear();
    lblDate->clear();
    imgType->clear();
    clipType_.clear();
    clearHotkeyEditor();

    // When load throws, the message is shown and this default-constructed value is used, so the
    // controls stay as cleared above unless its found flag is set.
    LoadedClipProperties loaded;
    try {
        loaded = logic_.load(clipKey_);
    } catch (const std::exception& e) {
        messages_.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
    if (loaded.found) {
        clipType_ = loaded.detail.type;
        txtName->setText(loaded.fields.name);
        txtWindow->setText(loaded.fields.window);
        txtURL->setText(loaded.fields.url);
        lblDate->setText(loaded.dateLabel);
        lblType->setText(loaded.typeLabel);
        lblSize->setText(loaded.sizeLabel);
        imgType->setPixmap(propertiesIconPixmap(loaded.icon));
        memoComments->setPlainText(loaded.fields.comments);
        if (loaded.fields.assignHotkey) {
            chkAssign->setChecked(true);
            cboModifier->setEnabled(true);
            cboModifier->setCurrentIndex(loaded.fields.hotkey.modifier);
            // A stored text naming no combination leaves both lists to choose from.
            const int modifier = loaded.fields.hotkey.modifier;
            // The key list is open when the modifier needs a key, or when no modifier was matched
            // (-1).
            cboKey->setEnabled(modifier < 0 || needsKey(modifier));
            cboKey->setCurrentIndex(loaded.fields.hotkey.key);
            chkPaste->setEnabled(true);
            chkTypeKeys->setEnabled(true);
            chkPaste->setChecked(loaded.fields.paste);
            chkTypeKeys->setChecked(loaded.fields.typeKeys);
        }
    }
    // Cleared only after every control is set, so from here on changes come from the user.
    filling_ = false;
    PageControl1->setFocus();
}

void TfrmProperties::clearHotkeyEditor() {
    chkAssign->setChecked(false);
    cboModifier->setCurrentIndex(-1);
    cboKey->setCurrentIndex(-1);
    cboModifier->setEnabled(false);
    cboKey->setEnabled(false);
    chkPaste->setChecked(false);
    chkTypeKeys->setChecked(false);
    chkPaste->setEnabled(false);
    chkTypeKeys->setEnabled(false);
}

void TfrmProperties::chkAssignClick() {
    if (!chkAssign->isChecked()) {
        // The earlier value is restored instead of cleared, because FormShow may already have set
        // it.
        const bool wasFilling = filling_;
        filling_ = true;
        clearHotkeyEditor();
        filling_ = wasFilling;
        return;
    }
    // The two index changes below would otherwise run cboModifierChange.
    filling_ = true;
    cboModifier->setEnabled(true);
    cboKey->setEnabled(true);
    cboModifier->setCurrentIndex(0);
    cboKey->setCurrentIndex(0);
    filling_ = false;
    // Paste is offered for every type. A type name that clipTypeFromStoredName does not know gives
    // no value and leaves typing keys disabled.
    chkPaste->setEnabled(true);
    // Only text can be typed.
    const std::optional<ClipType> type = clipTypeFromStoredName(clipType_);
    chkTypeKeys->setEnabled(type == ClipType::Text || type == ClipType::RTF);
}

void TfrmProperties::cboModifierChange() {
    if (needsKey(cboModifier->currentIndex())) {
        cboKey->setEnabled(true);
    } else {
        // The key is set to -1 so that no key is saved with a modifier that does not need one.
        cboKey->setCurrentIndex(-1);
        cboKey->setEnabled(false);
    }
}

ClipPropertiesFields TfrmProperties::fields() const {
    ClipPropertiesFields f;
    f.name = txtName->text();
    f.window = txtWindow->text();
    f.url = txtURL->text();
    f.comments = memoComments->toPlainText();
    f.assignHotkey = chkAssign->isChecked();
    // Passed as indices into the two lists, -1 where nothing is chosen.
    f.hotkey = {cboModifier->currentIndex(), cboKey->currentIndex()};
    f.paste = chkPaste->isChecked();
    f.typeKeys = chkTypeKeys->isChecked();
    return f;
}

void TfrmProperties::btnSaveClick() {
    // savedComments_ below comes from this same snapshot, so it matches what save() was given.
    const ClipPropertiesFields edited = fields();
    ClipProperties::SaveResult result;
    try {
        result = logic_.save(clipKey_, edited);
    } catch (const std::exception& e) {
        // The dialog stays open with the user's edits.
        messages_.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
        return;
    }
    switch (result) {
    case ClipProperties::SaveResult::Saved:
        // Set before accept() so the caller can read it once exec() returns.
        savedComments_ = edited.comments;
        accept();
        break;
    case ClipProperties::SaveResult::NoClip:
        // Nothing of the clip is left to save.
        reject();
        break;
    case ClipProperties::SaveResult::KeyMissing:
        // The dialog stays open so the hotkey can be corrected.
        messages_.showMessage(kHotkeyKeyMissingMessage, MessageIcon::Information);
        break;
    case ClipProperties::SaveResult::HotkeyInUse:
        messages_.showMessage(kHotkeyInUseMessage, MessageIcon::Information);
        break;
    }
}

} // namespace scrapwell

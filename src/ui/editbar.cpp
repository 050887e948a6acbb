#include "ui/editbar.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QFontComboBox>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>

namespace scrapwell {

namespace {

QAction* button(QToolBar* bar, const QString& name, const QString& text) {
    auto* action = new QAction(text, bar);
    action->setObjectName(name);
    action->setToolTip(text);
    action->setStatusTip(text);
    bar->addAction(action);
    return action;
}

} // namespace

QAction* EditBarControls::toggle(QToolBar* bar, const QString& name, const QString& text) {
    QAction* action = button(bar, name, text);
    action->setCheckable(true);
    return action;
}

EditBarControls::EditBarControls(QToolBar* bar, QTextEdit* editor, QObject* parent)
    : QObject(parent), editor_(editor) {
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbEVSave = button(bar, QStringLiteral("tbEVSave"), tr("Save Clip"));
    tbEVPrint = button(bar, QStringLiteral("tbEVPrint"), tr("Print Clip"));
    UndoButton = button(bar, QStringLiteral("UndoButton"), tr("Undo"));
    bar->addSeparator();
    CutButton = button(bar, QStringLiteral("CutButton"), tr("Cut"));
    CopyButton = button(bar, QStringLiteral("CopyButton"), tr("Copy"));
    PasteButton = button(bar, QStringLiteral("PasteButton"), tr("Paste"));
    bar->addSeparator();

    // Every installed face, sorted.
    FontName = new QFontComboBox;
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setEditable(false);
    bar->addWidget(FontName);
    FontSize = new QSpinBox;
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setRange(1, 1638);
    FontSize->setValue(10);
    bar->addWidget(FontSize);

    BoldButton = toggle(bar, QStringLiteral("BoldButton"), tr("Bold"));
    ItalicButton = toggle(bar, QStringLiteral("ItalicButton"), tr("Italic"));
    UnderlineButton = toggle(bar, QStringLiteral("UnderlineButton"), tr("Underline"));
    ColourButton = button(bar, QStringLiteral("ColourButton"), tr("Font Colour"));
    bar->addSeparator();
    alignment_ = new QActionGroup(this);
    LeftAlign = toggle(bar, QStringLiteral("LeftAlign"), tr("Align Left"));
    CentreAlign = toggle(bar, QStringLiteral("CentreAlign"), tr("Centre"));
    RightAlign = toggle(bar, QStringLiteral("RightAlign"), tr("Align Right"));
    for (QAction* a : {LeftAlign, CentreAlign, RightAlign})
        alignment_->addAction(a);
    LeftAlign->setChecked(true);
    BulletsButton = toggle(bar, QStringLiteral("BulletsButton"), tr("Bullets"));
    bar->addSeparator();
    FontProperties = button(bar, QStringLiteral("FontProperties"), tr("Font Properties"));
    FullViewButton = button(bar, QStringLiteral("FullViewButton"), tr("Toggle full view"));

    connect(tbEVSave, &QAction::triggered, this, &EditBarControls::saveRequested);
    connect(UndoButton, &QAction::triggered, editor_, &QTextEdit::undo);
    connect(CutButton, &QAction::triggered, editor_, &QTextEdit::cut);
    connect(CopyButton, &QAction::triggered, editor_, &QTextEdit::copy);
    connect(PasteButton, &QAction::triggered, editor_, &QTextEdit::paste);
    connect(FontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        if (!UpdatingToolbar)
            setFontName(font.family());
    });
    connect(FontSize, &QSpinBox::valueChanged, this, [this](int points) {
        if (!UpdatingToolbar)
            setFontSize(points);
    });
    connect(BoldButton, &QAction::toggled, this, [this](bool on) {
        if (!UpdatingToolbar)
            setBold(on);
    });
    connect(ItalicButton, &QAction::toggled, this, [this](bool on) {
        if (!UpdatingToolbar)
            setItalic(on);
    });
    connect(UnderlineButton, &QAction::toggled, this, [this](bool on) {
        if (!UpdatingToolbar)
            setUnderline(on);
    });
    connect(ColourButton, &QAction::triggered, this, [this] {
        if (UpdatingToolbar)
            return;
        const QColor colour =
            QColorDialog::getColor(editor_->currentCharFormat().foreground().color(), editor_);
        if (colour.isValid())
            setColour(colour);
    });
    connect(alignment_, &QActionGroup::triggered, this, [this](QAction* a) {
        if (UpdatingToolbar)
            return;
        setAlignment(a == CentreAlign  ? Qt::AlignHCenter
                     : a == RightAlign ? Qt::AlignRight
                                       : Qt::AlignLeft);
    });
    connect(BulletsButton, &QAction::toggled, this, [this](bool on) {
        if (!UpdatingToolbar)
            setBullets(on);
    });
    connect(FontProperties, &QAction::triggered, this, &EditBarControls::fontDialogRequested);
    connect(FullViewButton, &QAction::triggered, this, &EditBarControls::fullViewRequested);

    connect(editor_, &QTextEdit::cursorPositionChanged, this,
            &EditBarControls::EditViewSelectionChange);
    connect(editor_, &QTextEdit::selectionChanged, this, &EditBarControls::EditViewSelectionChange);
    connect(editor_, &QTextEdit::currentCharFormatChanged, this,
            &EditBarControls::EditViewSelectionChange);
    EditViewSelectionChange();
}

void EditBarControls::EditViewSelectionChange() {
    UpdatingToolbar = true;
    const QTextCharFormat format = editor_->currentCharFormat();
    const QTextCursor cursor = editor_->textCursor();
    BoldButton->setChecked(format.fontWeight() >= QFont::Bold);
    ItalicButton->setChecked(format.fontItalic());
    UnderlineButton->setChecked(format.fontUnderline());
    BulletsButton->setChecked(cursor.currentList() != nullptr);
    const QFont font = format.font();
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : editor_->font().pointSizeF();
    if (points > 0)
        FontSize->setValue(int(points + 0.5));
    const QStringList families = format.fontFamilies().toStringList();
    FontName->setCurrentFont(QFont(families.isEmpty() ? editor_->font().family() : families[0]));
    const Qt::Alignment align = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    (align & Qt::AlignHCenter ? CentreAlign
     : align & Qt::AlignRight ? RightAlign
                              : LeftAlign)
        ->setChecked(true);
    UpdatingToolbar = false;
    UpdateEditButtons();
}

void EditBarControls::UpdateEditButtons() {
    const bool selected = editor_->textCursor().hasSelection();
    const bool was = CopyButton->isEnabled();
    CopyButton->setEnabled(selected);
    CutButton->setEnabled(selected);
    if (was != selected)
        emit copyStateChanged(selected);
}

void EditBarControls::refocus() {
    if (editor_->isVisible() && editor_->isEnabled())
        editor_->setFocus();
}

void EditBarControls::setFontName(const QString& family) {
    QTextCharFormat format;
    format.setFontFamilies({family});
    editor_->mergeCurrentCharFormat(format);
    refocus();
}

void EditBarControls::setFontSize(int points) {
    if (points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    editor_->mergeCurrentCharFormat(format);
    refocus();
}

void EditBarControls::setBold(bool on) {
    QTextCharFormat format;
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    editor_->mergeCurrentCharFormat(format);
}

void EditBarControls::setItalic(bool on) {
    QTextCharFormat format;
    format.setFontItalic(on);
    editor_->mergeCurrentCharFormat(format);
}

void EditBarControls::setUnderline(bool on) {
    QTextCharFormat format;
    format.setFontUnderline(on);
    editor_->mergeCurrentCharFormat(format);
}

void EditBarControls::setColour(const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    editor_->mergeCurrentCharFormat(format);
}

void EditBarControls::setAlignment(Qt::Alignment alignment) {
    editor_->setAlignment(alignment);
}

void EditBarControls::setBullets(bool on) {
    QTextCursor cursor = editor_->textCursor();
    cursor.beginEditBlock();
    if (on) {
        if (!cursor.currentList()) {
            QTextListFormat list;
            list.setStyle(QTextListFormat::ListDisc);
            cursor.createList(list);
        }
    } else if (QTextList* list = cursor.currentList()) {
        // Every paragraph of the selection leaves the list.
        const QTextBlock first = editor_->document()->findBlock(cursor.selectionStart());
        const QTextBlock last = editor_->document()->findBlock(cursor.selectionEnd());
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            if (QTextList* l = b.textList())
                l->remove(b);
            QTextBlockFormat format = b.blockFormat();
            format.setIndent(0);
            QTextCursor(b).setBlockFormat(format);
            if (b == last)
                break;
        }
        (void)list;
    }
    cursor.endEditBlock();
}

} // namespace scrapwell

// The window as the desktop presents it: the icons of its commands and the names and
// descriptions a screen reader announces for its panes and toolbar buttons.

#include "common/appicons.h"
#include "ui/editbar.h"
#include "ui/main.h"

#include <QAction>
#include <QFontComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <utility>

namespace scrapwell {

namespace {

void describe(QWidget* widget, const QString& name, const QString& description) {
    if (!widget)
        return;
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

// The editor bar's buttons by object name: icon and what the button does.
struct EditBarButton {
    const char* name;
    const char* icon;
    const char* description;
};
constexpr EditBarButton kEditBarButtons[] = {
    {"tbEVSave", "document-save", "Save the changes to the shown clip"},
    {"tbEVPrint", "document-print", "Print the shown clip"},
    {"UndoButton", "edit-undo", "Undo the last change in the clip editor"},
    {"CutButton", "edit-cut", "Cut the selected text to the clipboard"},
    {"CopyButton", "edit-copy", "Copy the selected text to the clipboard"},
    {"PasteButton", "edit-paste", "Paste the clipboard into the clip"},
    {"BoldButton", "format-text-bold", "Bold on or off for the selected text"},
    {"ItalicButton", "format-text-italic", "Italic on or off for the selected text"},
    {"UnderlineButton", "format-text-underline", "Underline on or off for the selected text"},
    {"ColourButton", "format-text-color", "Choose the colour of the selected text"},
    {"LeftAlign", "format-justify-left", "Align the paragraph to the left"},
    {"CentreAlign", "format-justify-center", "Centre the paragraph"},
    {"RightAlign", "format-justify-right", "Align the paragraph to the right"},
    {"BulletsButton", "format-list-unordered", "Bullets on or off for the paragraph"},
    {"FontProperties", "preferences-desktop-font", "Choose the font of the selected text"},
    {"FullViewButton", "view-fullscreen", "Show the clip in the whole window or back"},
};

} // namespace

void TfrmMain::decorateCommands() {
    // Menu commands by their freedesktop icon names; a toolbar button shows its command's.
    const std::pair<QAction*, const char*> icons[] = {
        {mnuNew, "document-new"},
        {mnuSave, "document-save"},
        {mnuSaveAs, "document-save-as"},
        {mnuPageSetup, "document-page-setup"},
        {mnuPrintPreview, "document-print-preview"},
        {mnuPrint, "document-print"},
        {mnuEmail, "mail-send"},
        {mnuExit, "application-exit"},
        {mnuUndo, "edit-undo"},
        {mnuCut, "edit-cut"},
        {mnuCopy, "edit-copy"},
        {mnuPaste, "edit-paste"},
        {mnuDelete, "edit-delete"},
        {mnuSelectAll, "edit-select-all"},
        {mnuSearch, "edit-find"},
        {mnuFindWithin, "edit-find"},
        {mnuReplaceWithin, "edit-find-replace"},
        {mnuClipFont, "preferences-desktop-font"},
        {mnuRefresh, "view-refresh"},
        {mnuFullPane, "view-fullscreen"},
        {mnuNewCategory, "folder-new"},
        {mnuProp, "document-properties"},
        {mnuRules, "view-filter"},
        {mnuPack, "package-x-generic"},
        {mnuEmptyTrash, "user-trash"},
        {mnuLaunchURL, "internet-web-browser"},
        {mnuReformat, "format-justify-fill"},
        {mnuSpellCheck, "tools-check-spelling"},
        {mnuContents, "help-contents"},
        {mnuDonate, "emblem-favorite"},
        {mnuAbout, "help-about"},
        {popCopy, "edit-copy"},
        {popDelete, "edit-delete"},
        {popProp, "document-properties"},
        {popPrint, "document-print"},
        {popSaveAs, "document-save-as"},
        {popEmail, "mail-send"},
        {popNewCategory, "folder-new"},
        {vpCopy, "edit-copy"},
        {vpPaste, "edit-paste"},
        {vpUndo, "edit-undo"},
        {vpSaveAs, "document-save-as"},
    };
    for (const auto& [action, name] : icons)
        if (action)
            action->setIcon(commandIcon(QString::fromLatin1(name)));

    for (const EditBarButton& b : kEditBarButtons) {
        auto* action = EditBar->findChild<QAction*>(QString::fromLatin1(b.name));
        if (!action)
            continue;
        action->setIcon(commandIcon(QString::fromLatin1(b.icon)));
        describe(EditBar->widgetForAction(action), action->text(),
                 QString::fromLatin1(b.description));
    }
    if (editBar_) {
        describe(editBar_->FontName, tr("Font"), tr("Font of the selected text"));
        describe(editBar_->FontSize, tr("Font size"), tr("Size in points of the selected text"));
    }

    describe(etCategories, tr("Categories"),
             tr("The category tree; the selected category's clips are listed beside it"));
    describe(lstDetails, tr("Clips"),
             tr("The clips of the selected category, newest first: name, size, date, source "
                "window, type and web address"));
    describe(tc1, tr("Clip view"), tr("The selected clip, its comments and its web page"));
    describe(EditView, tr("Clip text"),
             tr("The text of the selected clip; changes are kept with Save Clip"));
    describe(ImageView, tr("Clip picture"), tr("The picture of the selected clip"));
    describe(memoComments, tr("Comments"), tr("Your comments on the selected clip"));
    // A screen reader names a toolbar by its title.
    EditBar->setWindowTitle(tr("Clip Editor"));
    EditBar->setAccessibleDescription(tr("Formatting and editing of the clip text"));
    for (QToolBar* bar : {FileBar, EditToolBar, ToolsBar})
        bar->setAccessibleDescription(tr("Buttons for the %1 commands").arg(bar->windowTitle()));
    // The button a toolbar shows when it is too narrow for all of its own has no text.
    for (QToolBar* bar : findChildren<QToolBar*>())
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            if (!button->defaultAction() && button->text().isEmpty())
                describe(button, tr("More buttons"),
                         tr("Show the buttons of this toolbar that do not fit"));
}

} // namespace scrapwell

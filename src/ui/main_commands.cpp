// The command set of the main window: the main menu, the three toolbars of MainDock and the
// pop-up menus, with captions, shortcuts and hints. Each concern connects its own commands in
// its hook; commands whose feature this build does not have stay disabled and unconnected.

#include "common/appfiles.h"
#include "platform/platformfactory.h"
#include "ui/main.h"
#include "ui/panegeometry.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <utility>

namespace scrapwell {

namespace {

// Bits combined into the flags argument of addCommand and addSubmenu. Enabled is the empty set, so
// a plain command passes nothing. Checked alone is enough to make a command checkable, because
// addCommand tests Checkable and Checked together.
enum CommandFlag : unsigned {
    Enabled = 0,
    Disabled = 1u << 0,
    Checkable = 1u << 1,
    Checked = 1u << 2,
};

// Appends a new action to menu, which takes ownership of it, and returns it so the caller can keep
// it in a field and connect it. The hint is passed through longHint before it becomes the status
// tip.
QAction* addCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                    const QString& hint, unsigned flags = Enabled) {
    QAction* action = menu->addAction(caption);
    // Callers pass the empty sequence none for commands without a key, and those get no shortcut
    // at all.
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    action->setStatusTip(longHint(hint));
    // Only the Disabled bit decides the starting state. A command created enabled can still change
    // later, as the Edit menu does for the font command.
    action->setEnabled(!(flags & Disabled));
    // Either bit makes the action checkable. With flags Checkable (2), 2 & 6 = 2 gives a
    // checkable, unchecked action. With flags Checked (4), 4 & 6 = 4 makes it checkable and 4 & 4
    // makes it checked. Enabled (0) or Disabled (1) leaves a plain action.
    if (flags & (Checkable | Checked)) {
        action->setCheckable(true);
        action->setChecked(flags & Checked);
    }
    return action;
}

// Adds a submenu whose entry in the parent menu is its menuAction. The hint and the Disabled bit
// go to that entry, so a disabled submenu cannot be opened. Checkable and Checked have no effect
// here.
QMenu* addSubmenu(QMenu* menu, const QString& caption, const QString& hint,
                  unsigned flags = Enabled) {
    QMenu* sub = menu->addMenu(caption);
    sub->menuAction()->setStatusTip(longHint(hint));
    sub->menuAction()->setEnabled(!(flags & Disabled));
    return sub;
}

} // namespace

// Builds the command set in a fixed order: the six menus of the menu bar, then the toolbars, then
// the pop-up menus, then the object names, then the connections. createToolbars reads each menu
// command's enabled state and icon, so the menu commands must exist first. The naming loop covers
// the pop-up commands, so it must follow createPopupMenus.
void TfrmMain::createCommands() {
    // The empty key sequence, meaning no shortcut.
    const QKeySequence none;
    // Turns portable text such as "Ctrl+N" into a key sequence. The text is read as Latin-1 and
    // parsed by QKeySequence's string constructor.
    const auto key = [](const char* text) { return QKeySequence(QString::fromLatin1(text)); };

    // ---- "&File" ----
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // Created enabled with Ctrl+N. The File toolbar's New button mirrors this action's enabled
    // state and icon.
    mnuNew = addCommand(file, QStringLiteral("&New (Manual Entry)"), key("Ctrl+N"),
                        QStringLiteral("Type a new text clip"));
    // Enabled from the start and connected below to Save1Click.
    mnuSave = addCommand(file, QStringLiteral("&Save"), none,
                         QStringLiteral("Save all changes to database"));
    mnuSaveAs = addCommand(file, QStringLiteral("Save &As ..."), none,
                           QStringLiteral("Save the shown clip to a file"), Disabled);
    file->addSeparator();
    mnuPageSetup = addCommand(file, QStringLiteral("Page Set&up ..."), none,
                              QStringLiteral("Page setup for printing"), Disabled);
    mnuPrintPreview = addCommand(file, QStringLiteral("Print Pre&view ..."), none,
                                 QStringLiteral("Preview the shown pane as printed"), Disabled);
    mnuPrint = addCommand(file, QStringLiteral("&Print ..."), key("Ctrl+P"),
                          QStringLiteral("Print the shown pane"), Disabled);
    mnuPrintSelected = addCommand(file, QStringLiteral("P&rint Selected Clips"), none,
                                  QStringLiteral("Print every selected clip"), Disabled);
    // The Merge submenu and both of its entries start disabled. Its entry in File must be enabled
    // before either merge command can be reached from this menu.
    mnuMerge = addSubmenu(file, QStringLiteral("&Merge Clips"),
                          QStringLiteral("Merge the selected clips"), Disabled);
    mnuMergeToClip =
        addCommand(mnuMerge, QStringLiteral("To New &Clip"), none,
                   QStringLiteral("Merge the selected clips into a new clip"), Disabled);
    mnuMergeToFile = addCommand(mnuMerge, QStringLiteral("To &File"), none,
                                QStringLiteral("Merge the selected clips into a file"), Disabled);
    file->addSeparator();
    // Enabled from the start and connected below to BackupDatabase1Click.
    mnuBackup = addCommand(file, QStringLiteral("&Backup Database"), none,
                           QStringLiteral("Back up the data files"));
    mnuExportList =
        addCommand(file, QStringLiteral("&Export Category List"), none,
                   QStringLiteral("Export the clip list to TXT, CSV or HTML"), Disabled);
    mnuEmail = addCommand(file, QStringLiteral("Send Clip by Emai&l..."), none,
                          QStringLiteral("E-mail the selected clip"), Disabled);
    file->addSeparator();
    mnuHide = addCommand(file, QStringLiteral("&Hide Scrapwell"), none,
                         QStringLiteral("Hide to the tray"), Disabled);
    // Connected below to close(). That sends a close event that is not spontaneous, so closeEvent
    // skips the branch that only hides the window and runs closeOrderly.
    mnuExit = addCommand(file, QStringLiteral("E&xit"), none, QStringLiteral("Close Scrapwell"));

    // ---- "&Edit" ----
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuUndo = addCommand(edit, QStringLiteral("&Undo"), key("Ctrl+Z"),
                         QStringLiteral("Undo in the clip editor"));
    edit->addSeparator();
    mnuCut = addCommand(edit, QStringLiteral("Cu&t"), none,
                        QStringLiteral("Cut the selection or the clip"), Disabled);
    mnuCopy = addCommand(edit, QStringLiteral("&Copy"), key("Ctrl+C"),
                         QStringLiteral("Copy the clip to the clipboard"), Disabled);
    mnuPaste = addCommand(edit, QStringLiteral("&Paste"), key("Ctrl+V"),
                          QStringLiteral("Paste into the clip or its comments"));
    mnuDelete = addCommand(edit, QStringLiteral("&Delete"), key("Shift+Del"),
                           QStringLiteral("Delete the selected clips"), Disabled);
    mnuSelectAll = addCommand(edit, QStringLiteral("Se&lect All"), key("Ctrl+A"),
                              QStringLiteral("Select every clip of the list"));
    edit->addSeparator();
    // The submenu itself starts enabled while its three entries start disabled, so it opens onto
    // greyed entries.
    QMenu* find = addSubmenu(edit, QStringLiteral("&Find"), QStringLiteral("Find clips"));
    mnuSearch = addCommand(find, QStringLiteral("&Search Clips..."), key("Ctrl+Alt+F"),
                           QStringLiteral("Search the clips"), Disabled);
    mnuFindWithin = addCommand(find, QStringLiteral("Find Within Clip..."), key("Ctrl+F"),
                               QStringLiteral("Find in the shown text"), Disabled);
    mnuReplaceWithin = addCommand(find, QStringLiteral("Replace Within Clip..."), key("Ctrl+R"),
                                  QStringLiteral("Replace in the shown text"), Disabled);
    // Created enabled. Each time Edit opens, the connection below sets its state from whether the
    // editor shows. The Font toolbar button follows it through its changed link.
    mnuClipFont = addCommand(edit, QStringLiteral("Clip F&ont..."), none,
                             QStringLiteral("Font of the selected text"));
    // The font applies to the editor only: usable exactly while it shows.
    connect(edit, &QMenu::aboutToShow, this,
            [this] { mnuClipFont->setEnabled(EditView->isVisibleTo(this)); });

    // ---- "&View" ----
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    // F5 reloads the tree through Refresh1Click, connected below.
    mnuRefresh = addCommand(view, QStringLiteral("&Refresh"), key("F5"),
                            QStringLiteral("Reload the category tree"));
    mnuHKs = addCommand(view, QStringLiteral("&HotKey Items Only"), none,
                        QStringLiteral("List only the clips that have a hotkey"), Checkable);
    view->addSeparator();
    // Ctrl+T runs mnuToggleClick, which switches the viewer tab.
    mnuToggleClipComments = addCommand(view, QStringLiteral("&Toggle Clip/Comments"), key("Ctrl+T"),
                                       QStringLiteral("Switch between the clip and its comments"));
    // Checkable and unchecked at start. Triggering it runs FullPane, which FormCloseQuery also
    // calls while FullPaneOn is set, before the layout is written.
    mnuFullPane = addCommand(view, QStringLiteral("&Full Pane View"), key("F11"),
                             QStringLiteral("Zoom the viewer to the whole window"), Checkable);

    // ---- "&Categories" ----
    QMenu* categories = menuBar()->addMenu(QStringLiteral("&Categories"));
    mnuSetDefault = addCommand(categories, QStringLiteral("&Set as Default"), none,
                               QStringLiteral("Make the selected category the default"));
    mnuCatProperties = addCommand(categories, QStringLiteral("Category &Properties"), none,
                                  QStringLiteral("Purge settings of the category"), Disabled);
    categories->addSeparator();
    // Ctrl+Ins and Ctrl+Del are given to the category commands here and again to their pop-up
    // twins in CatPop.
    mnuNewCategory = addCommand(categories, QStringLiteral("New &Category"), key("Ctrl+Ins"),
                                QStringLiteral("Make a new category"));
    mnuRenameCategory = addCommand(categories, QStringLiteral("&Rename Category"), none,
                                   QStringLiteral("Rename the selected category"));
    mnuDeleteCategory = addCommand(categories, QStringLiteral("&Delete Category"), key("Ctrl+Del"),
                                   QStringLiteral("Delete the selected category"));

    // ---- "&Tools" ----
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    mnuProp = addCommand(tools, QStringLiteral("&Item Properties"), none,
                         QStringLiteral("Properties and hotkey of the clip"), Disabled);
    mnuRules = addCommand(tools, QStringLiteral("&Filters / Rules"), none,
                          QStringLiteral("Edit filters and rules"), Disabled);
    // One of the few Tools commands created enabled. It is connected below to mnuPackClick.
    mnuPack =
        addCommand(tools, QStringLiteral("&Pack Data"), none, QStringLiteral("Compress data"));
    mnuEmptyTrash = addCommand(tools, QStringLiteral("&Empty Trash"), none,
                               QStringLiteral("Delete every clip in the Trash for good"), Disabled);
    tools->addSeparator();
    mnuLaunchURL = addCommand(tools, QStringLiteral("&Launch URL"), key("Ctrl+L"),
                              QStringLiteral("Open the clip's web address"), Disabled);
    mnuViewAsHTML = addCommand(tools, QStringLiteral("View as &HTML"), none,
                               QStringLiteral("Show the clip as HTML"), Disabled);
    mnuPostBookmark =
        addCommand(tools, QStringLiteral("Post to &Bookmarks"), none,
                   QStringLiteral("Post the clip's web address as a bookmark"), Disabled);
    mnuReformat = addCommand(tools, QStringLiteral("Reforma&t Clip"), none,
                             QStringLiteral("Remove doubled spaces and line breaks"), Disabled);
    mnuChangeCase = addSubmenu(tools, QStringLiteral("Change Ca&se..."),
                               QStringLiteral("Change the case of the text"), Disabled);
    mnuUpperCase = addCommand(mnuChangeCase, QStringLiteral("&Upper Case"), none,
                              QStringLiteral("Upper case"), Disabled);
    mnuLowerCase = addCommand(mnuChangeCase, QStringLiteral("&Lower Case"), none,
                              QStringLiteral("Lower case"), Disabled);
    mnuMixedCase = addCommand(mnuChangeCase, QStringLiteral("&Mixed Case"), none,
                              QStringLiteral("Mixed case"), Disabled);
    mnuToggleCase = addCommand(mnuChangeCase, QStringLiteral("&Toggle Case"), none,
                               QStringLiteral("Toggle case"), Disabled);
    mnuSpellCheck = addCommand(tools, QStringLiteral("&Spell Check Clip"), none,
                               QStringLiteral("Spell check the clip's text"), Disabled);
    mnuFilterSelected = addCommand(tools, kProcessRulesCaption, none, kProcessRulesHint, Disabled);
    tools->addSeparator();
    // Starts checked, which also makes it checkable. It is not in the naming list below, so its
    // object name is set here; the same holds for mnuRulesOn.
    mnuCapOn = addCommand(tools, kCaptureOnCaption, none, kCaptureOnHint, Checked);
    mnuCapOn->setObjectName(QStringLiteral("mnuCapOn"));
    // Both choices are checkable, and only the state differs. With the rules switch on, the flags
    // are Checked (4) and the entry is ticked; otherwise they are Checkable (2) and it is not.
    mnuRulesOn = addCommand(tools, kRulesOnCaption, none, kRulesOnHint,
                            rulesSwitch_.enabled() ? Checked : Checkable);
    mnuRulesOn->setObjectName(QStringLiteral("mnuRulesOn"));
    mnuMagicPaste = addCommand(tools, QStringLiteral("&MagicPaste On"), none,
                               QStringLiteral("|Allow copy to paste into active app"), Checkable);
    // Its toggled signal passes the new state to the clip creator, connected below.
    mnuAppendClips = addCommand(tools, QStringLiteral("&Append Clips"), none,
                                QStringLiteral("Append new clips together"), Checkable);
    mnuLaunchOnSelect =
        addCommand(tools, QStringLiteral("Launch &URL on Select"), none,
                   QStringLiteral("Open a clip's web address when it is selected"), Checkable);
    tools->addSeparator();
    mnuCaptureScreen =
        addCommand(tools, QStringLiteral("Capture Screen"), key("Shift+F12"),
                   QStringLiteral("Copy the whole screen to the clipboard"), Disabled);
    mnuCaptureArea = addCommand(tools, QStringLiteral("Capture Screen Area"), key("Shift+Ctrl+F12"),
                                QStringLiteral("Copy a screen area to the clipboard"), Disabled);
    tools->addSeparator();
    mnuOptions = addCommand(tools, QStringLiteral("&Options ..."), none, QStringLiteral("Options"),
                            Disabled);

    // ---- "&Help" ----
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuContents =
        addCommand(help, QStringLiteral("&Contents"), none, QStringLiteral("Open the help"));
    mnuOtherSoftware = addCommand(help, QStringLiteral("&Other Time Saving Software"), none,
                                  QStringLiteral("Open the maker's product page"), Disabled);
    mnuDonate = addCommand(help, QStringLiteral("&Donate (&& Help Fund Development)"), none,
                           QStringLiteral("Please donate if you like this software"), Disabled);
    help->addSeparator();
    // Connected below to ReconnecttoClipboardChain1Click and set off by separators on both sides.
    mnuReconnect = addCommand(help, kReconnectCaption, none, kReconnectHint);
    help->addSeparator();
    mnuAbout = addCommand(help, QStringLiteral("&About Scrapwell"), none,
                          QStringLiteral("About Scrapwell"));

    // Both helpers use the menu commands built above. The pop-up commands they create are named by
    // the loop that follows.
    createToolbars();
    createPopupMenus();
    // Screen readers' tools and the tests find the commands by their names.
    // clang-format off
#define NAMED(command) std::pair<QObject*, const char*>(command, #command)
    // NAMED pairs each pointer with its own identifier spelled out by the preprocessor, so
    // NAMED(mnuNew) yields the object name "mnuNew". The submenus mnuMerge, mnuChangeCase and
    // vpChangeCase enter as QMenu pointers, so the name goes on the menu and not on its entry
    // action. Every pointer must be set by now, since setObjectName is called without a check.
    for (const auto& [command, name] : {
        NAMED(mnuNew), NAMED(mnuSave), NAMED(mnuSaveAs), NAMED(mnuPageSetup),
        NAMED(mnuPrintPreview), NAMED(mnuPrint), NAMED(mnuPrintSelected), NAMED(mnuMerge),
        NAMED(mnuMergeToClip), NAMED(mnuMergeToFile), NAMED(mnuBackup), NAMED(mnuExportList),
        NAMED(mnuPostBookmark), NAMED(mnuEmail), NAMED(mnuHide), NAMED(mnuExit), NAMED(mnuUndo),
        NAMED(mnuCut), NAMED(mnuCopy), NAMED(mnuPaste), NAMED(mnuDelete), NAMED(mnuSelectAll),
        NAMED(mnuSearch), NAMED(mnuFindWithin), NAMED(mnuReplaceWithin), NAMED(mnuClipFont),
        NAMED(mnuRefresh), NAMED(mnuHKs), NAMED(mnuToggleClipComments), NAMED(mnuFullPane),
        NAMED(mnuSetDefault), NAMED(mnuCatProperties), NAMED(mnuNewCategory),
        NAMED(mnuRenameCategory), NAMED(mnuDeleteCategory), NAMED(mnuProp), NAMED(mnuRules),
        NAMED(mnuPack), NAMED(mnuEmptyTrash), NAMED(mnuLaunchURL), NAMED(mnuViewAsHTML),
        NAMED(mnuReformat), NAMED(mnuChangeCase), NAMED(mnuUpperCase), NAMED(mnuLowerCase),
        NAMED(mnuMixedCase), NAMED(mnuToggleCase), NAMED(mnuSpellCheck), NAMED(mnuFilterSelected),
        NAMED(mnuMagicPaste), NAMED(mnuAppendClips), NAMED(mnuLaunchOnSelect),
        NAMED(mnuCaptureScreen), NAMED(mnuCaptureArea), NAMED(mnuOptions), NAMED(mnuContents),
        NAMED(mnuOtherSoftware), NAMED(mnuDonate), NAMED(mnuReconnect), NAMED(mnuAbout),
        NAMED(popCopy), NAMED(popDelete), NAMED(popProp), NAMED(popPrint), NAMED(popSaveAs),
        NAMED(popMergeToClip), NAMED(popMergeToFile), NAMED(popEmail), NAMED(popSelectAll),
        NAMED(popSetDefault), NAMED(popCatProperties), NAMED(popNewCategory),
        NAMED(popRenameCategory), NAMED(popDeleteCategory), NAMED(vpCopy), NAMED(vpPaste),
        NAMED(vpUndo), NAMED(vpReformat), NAMED(vpChangeCase), NAMED(vpUpperCase),
        NAMED(vpLowerCase), NAMED(vpMixedCase), NAMED(vpToggleCase), NAMED(vpSaveAs),
        NAMED(vpViewAsHTML), NAMED(vpShowFormatting)})
        command->setObjectName(QString::fromLatin1(name));
#undef NAMED
    // clang-format on

    // The commands of this window itself and of start-up, store maintenance and capture.
    connect(mnuSave, &QAction::triggered, this, [this] { Save1Click(); });
    // Each lambda calls the window's handler with no arguments and drops the checked flag that
    // triggered carries.
    connect(mnuBackup, &QAction::triggered, this, [this] { BackupDatabase1Click(); });
    connect(mnuExit, &QAction::triggered, this, [this] { close(); });
    connect(mnuRefresh, &QAction::triggered, this, [this] { Refresh1Click(); });
    connect(mnuPack, &QAction::triggered, this, [this] { mnuPackClick(); });
    // For these checkable commands, Qt has already flipped the check mark by the time triggered
    // fires.
    connect(mnuCapOn, &QAction::triggered, this, [this] { mnuCapOnClick(); });
    connect(mnuRulesOn, &QAction::triggered, this, [this] { mnuRulesOnClick(); });
    connect(mnuReconnect, &QAction::triggered, this, [this] { ReconnecttoClipboardChain1Click(); });
    connect(mnuToggleClipComments, &QAction::triggered, this, [this] { mnuToggleClick(); });
    connect(mnuFullPane, &QAction::triggered, this, [this] { FullPane(); });
    connect(mnuContents, &QAction::triggered, this, [this] { Contents1Click(); });
    connect(mnuAbout, &QAction::triggered, this, [this] { About1Click(); });
    // Clip creation appends while "&Append Clips" is checked; "Launch &URL on Select" carries
    // only its check mark, which the list reads.
    connect(mnuAppendClips, &QAction::toggled, this, [this](bool on) {
        // toggled fires for setChecked calls as well as for clicks. clipCreator_ is only made when
        // openStores succeeds, so after a failed start the new state is dropped.
        if (clipCreator_)
            clipCreator_->setAppendClips(on);
    });

    // F1 opens the help, as the status bar says.
    auto* helpKey = new QAction(this);
    // HelpContents is the platform's standard help key, F1 on the common desktops.
    // ApplicationShortcut lets it fire in any window of the application. Adding the action to this
    // window is what makes the shortcut work without a menu entry.
    helpKey->setShortcut(QKeySequence::HelpContents);
    helpKey->setShortcutContext(Qt::ApplicationShortcut);
    addAction(helpKey);
    connect(helpKey, &QAction::triggered, this, [this] { Contents1Click(); });

    // Each hook connects its own concern's commands. They run after the naming loop, so every
    // command already carries its object name.
    connectTreeCommands();
    connectListCommands();
    connectViewerCommands();
    connectPasteCommands();
    connectPastePickerCommands();
    connectHotkeyCommands();
    connectInternetCommands();
    connectSettingsCommands();
    connectSearchCommands();
    connectRulesCommands();
    connectOutputCommands();
}

// Builds three top toolbars whose buttons are separate actions mirroring menu commands. This way a
// button keeps its short text while the menu keeps its caption with mnemonic.
void TfrmMain::createToolbars() {
    // A button is an action of its own: its hint is its text, it runs the menu command and is
    // usable exactly when the command is.
    const auto button = [this](QToolBar* bar, const QString& name, const QString& text,
                               QAction* command) {
        // Each button action is owned by its toolbar. The menu command remains the one place where
        // the handler is connected.
        auto* action = new QAction(text, bar);
        action->setObjectName(name);
        action->setToolTip(text);
        action->setStatusTip(text);
        action->setEnabled(command->isEnabled());
        action->setIcon(command->icon());
        // Triggering the button triggers the command, so the command's own triggered connections
        // run and, for a checkable command, its check mark flips. The button action itself is not
        // checkable.
        connect(action, &QAction::triggered, command, &QAction::trigger);
        // changed fires on any property change of the command, but the button copies only the
        // enabled state and icon. The connection has action as its context, so it ends when the
        // button action is destroyed.
        connect(command, &QAction::changed, action, [action, command] {
            action->setEnabled(command->isEnabled());
            action->setIcon(command->icon());
        });
        bar->addAction(action);
        // A screen reader says what the button does, not only its text.
        if (QWidget* widget = bar->widgetForAction(action))
            widget->setAccessibleDescription(command->statusTip());
        return action;
    };
    // Each toolbar gets its title plus "Bar" as its object name, so "File" becomes "FileBar".
    // QMainWindow::saveState and restoreState tell toolbars apart by object name.
    const auto toolbar = [this](const QString& title) {
        auto* bar = new QToolBar(title, this);
        bar->setObjectName(title + QStringLiteral("Bar"));
        // Hovering the bar outside its buttons shows the press-F1 hint.
        bar->setStatusTip(longHint(kPressF1Hint));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };

    // Added to the top area in creation order: File, Edit, Tools.
    FileBar = toolbar(QStringLiteral("File"));
    button(FileBar, QStringLiteral("tbNew"), QStringLiteral("New Manual Entry"), mnuNew);
    button(FileBar, QStringLiteral("tbSaveAs"), QStringLiteral("Save As"), mnuSaveAs);
    button(FileBar, QStringLiteral("tbPrint"), QStringLiteral("Print"), mnuPrint);
    button(FileBar, QStringLiteral("tbEmail"), QStringLiteral("Send Clip by Email"), mnuEmail);

    EditToolBar = toolbar(QStringLiteral("Edit"));
    button(EditToolBar, QStringLiteral("tbDelete"), QStringLiteral("Delete Item"), mnuDelete);
    button(EditToolBar, QStringLiteral("tbCopy"), QStringLiteral("Copy Item"), mnuCopy);
    button(EditToolBar, QStringLiteral("tbSearch"), QStringLiteral("Search Clips"), mnuSearch);
    // The Font and Reformat buttons are kept in fields. The other buttons are reached only through
    // their commands.
    tbFont = button(EditToolBar, QStringLiteral("tbFont"), QStringLiteral("Font"), mnuClipFont);

    ToolsBar = toolbar(QStringLiteral("Tools"));
    button(ToolsBar, QStringLiteral("tbNewCategory"), QStringLiteral("New Category"),
           mnuNewCategory);
    button(ToolsBar, QStringLiteral("tbProperties"), QStringLiteral("Properties/Edit"), mnuProp);
    button(ToolsBar, QStringLiteral("tbFilters"), QStringLiteral("Filters/Rules"), mnuRules);
    button(ToolsBar, QStringLiteral("tbPack"), QStringLiteral("Pack Data"), mnuPack);
    button(ToolsBar, QStringLiteral("tbEmptyTrash"), QStringLiteral("Empty Trash"), mnuEmptyTrash);
    button(ToolsBar, QStringLiteral("tbLaunchURL"), QStringLiteral("Launch URL"), mnuLaunchURL);
    tbReformat = button(ToolsBar, QStringLiteral("tbReformat"),
                        QStringLiteral("Reformat Text Clip"), mnuReformat);
    button(ToolsBar, QStringLiteral("tbSpellCheck"), QStringLiteral("Spell Check Clip"),
           mnuSpellCheck);
    ToolsBar->addSeparator();
    button(ToolsBar, QStringLiteral("tbHelp"), QStringLiteral("Help"), mnuContents);
    // Donate gets a longer tooltip and status tip than its button text. These stay fixed
    // afterwards, because the changed link copies only the enabled state and icon.
    QAction* donate =
        button(ToolsBar, QStringLiteral("tbDonate"), QStringLiteral("Donate"), mnuDonate);
    donate->setToolTip(QStringLiteral("Please donate if you like this software"));
    donate->setStatusTip(donate->toolTip());
}

// Builds three context menus: DetPop for the clip list, CatPop for the category tree and ViewerPop
// for EditView and ImageView. Their commands are separate actions from the menu bar's, with the
// same captions, hints and keys.
void TfrmMain::createPopupMenus() {
    const QKeySequence none;
    const auto key = [](const char* text) { return QKeySequence(QString::fromLatin1(text)); };

    // Parented to the window, which owns and deletes it. The same holds for CatPop and ViewerPop.
    DetPop = new QMenu(this);
    DetPop->setObjectName(QStringLiteral("DetPop"));
    popCopy = addCommand(DetPop, QStringLiteral("&Copy Clip"), key("Ctrl+C"),
                         QStringLiteral("Copy the clip to the clipboard"), Disabled);
    popDelete = addCommand(DetPop, QStringLiteral("&Delete Clip"), key("Shift+Del"),
                           QStringLiteral("Delete the selected clips"), Disabled);
    popProp = addCommand(DetPop, QStringLiteral("&Item Properties"), none,
                         QStringLiteral("Properties and hotkey of the clip"), Disabled);
    DetPop->addSeparator();
    popPrint = addCommand(DetPop, QStringLiteral("Print"), none,
                          QStringLiteral("Print every selected clip"), Disabled);
    popSaveAs = addCommand(DetPop, QStringLiteral("Save As"), none,
                           QStringLiteral("Save the clip to a file"), Disabled);
    popMergeToClip =
        addCommand(DetPop, QStringLiteral("&Merge to Clip"), none,
                   QStringLiteral("Merge the selected clips into a new clip"), Disabled);
    popMergeToFile = addCommand(DetPop, QStringLiteral("Merge to &File"), none,
                                QStringLiteral("Merge the selected clips into a file"), Disabled);
    popEmail = addCommand(DetPop, QStringLiteral("Send Clip by &Email"), none,
                          QStringLiteral("E-mail the selected clip"), Disabled);
    DetPop->addSeparator();
    popSelectAll = addCommand(DetPop, QStringLiteral("Se&lect All"), none,
                              QStringLiteral("Select every clip of the list"));
    // For a scroll area, the requested position is in viewport coordinates, which is why it is
    // mapped through the viewport. popup returns at once and does not wait for a choice.
    lstDetails->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstDetails, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The clip under the pointer is the one the commands act on.
        lstDetailsClick();
        DetPop->popup(lstDetails->viewport()->mapToGlobal(at));
    });

    CatPop = new QMenu(this);
    CatPop->setObjectName(QStringLiteral("CatPop"));
    popSetDefault = addCommand(CatPop, QStringLiteral("&Set as Default"), none,
                               QStringLiteral("Make the selected category the default"));
    popCatProperties = addCommand(CatPop, QStringLiteral("Category &Properties"), none,
                                  QStringLiteral("Purge settings of the category"), Disabled);
    CatPop->addSeparator();
    popNewCategory = addCommand(CatPop, QStringLiteral("New &Category"), key("Ctrl+Ins"),
                                QStringLiteral("Make a new category"));
    popRenameCategory = addCommand(CatPop, QStringLiteral("&Rename Category"), none,
                                   QStringLiteral("Rename the selected category"));
    popDeleteCategory = addCommand(CatPop, QStringLiteral("&Delete Category"), key("Ctrl+Del"),
                                   QStringLiteral("Delete the selected category"));
    // The tree's position is mapped through its viewport, just as for the list.
    etCategories->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(etCategories, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { CatPop->popup(etCategories->viewport()->mapToGlobal(at)); });

    ViewerPop = new QMenu(this);
    ViewerPop->setObjectName(QStringLiteral("ViewerPop"));
    vpCopy = addCommand(ViewerPop, QStringLiteral("&Copy"), key("Ctrl+C"),
                        QStringLiteral("Copy the selection"));
    vpPaste = addCommand(ViewerPop, QStringLiteral("&Paste"), key("Ctrl+V"),
                         QStringLiteral("Paste into the clip"));
    vpUndo = addCommand(ViewerPop, QStringLiteral("&Undo"), key("Ctrl+Z"),
                        QStringLiteral("Undo in the clip editor"));
    vpReformat = addCommand(ViewerPop, QStringLiteral("&Reformat"), none,
                            QStringLiteral("Remove doubled spaces and line breaks"));
    vpChangeCase = addSubmenu(ViewerPop, QStringLiteral("Change Ca&se..."),
                              QStringLiteral("Change the case of the text"), Disabled);
    vpUpperCase = addCommand(vpChangeCase, QStringLiteral("&Upper Case"), none,
                             QStringLiteral("Upper case"), Disabled);
    vpLowerCase = addCommand(vpChangeCase, QStringLiteral("&Lower Case"), none,
                             QStringLiteral("Lower case"), Disabled);
    vpMixedCase = addCommand(vpChangeCase, QStringLiteral("&Mixed Case"), none,
                             QStringLiteral("Mixed case"), Disabled);
    vpToggleCase = addCommand(vpChangeCase, QStringLiteral("&Toggle Case"), none,
                              QStringLiteral("Toggle case"), Disabled);
    vpSaveAs = addCommand(ViewerPop, QStringLiteral("Save &As..."), none,
                          QStringLiteral("Save the shown clip to a file"), Disabled);
    ViewerPop->addSeparator();
    vpViewAsHTML = addCommand(ViewerPop, QStringLiteral("View as &HTML"), none,
                              QStringLiteral("Show the clip as HTML"), Disabled);
    // Shown only for a large clip stored with formatting, which is shown plain until asked.
    vpShowFormatting =
        addCommand(ViewerPop, QStringLiteral("Show &Formatting"), none,
                   QStringLiteral("Show the large clip with its formatting"), Checkable);
    // Starts hidden and unchecked, and a hidden action cannot be chosen from the menu.
    vpShowFormatting->setVisible(false);
    // A null viewer is skipped, so either one may be absent. The lambda captures the pointer by
    // value, so each viewer maps the point through itself.
    for (QWidget* viewer : std::initializer_list<QWidget*>{EditView, ImageView}) {
        if (!viewer)
            continue;
        viewer->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(viewer, &QWidget::customContextMenuRequested, this,
                [this, viewer](const QPoint& at) { ViewerPop->popup(viewer->mapToGlobal(at)); });
    }
}

// ---- Commands of the window itself ----

void TfrmMain::ShowAppHint(const QString& hint) {
    // A control without a hint shows its window's, as the design's hints inherit.
    setStatusPanelText(0, hint.isEmpty() ? longHint(kPressF1Hint) : longHint(hint));
}

// Intercepts two event types before QMainWindow handles them. A StatusTip event is consumed by
// returning true, so QMainWindow's own status bar message never shows the tip. WindowActivate is
// only observed: firstActivation runs on each activation, and the event still reaches the base
// class.
bool TfrmMain::event(QEvent* event) {
    // Hints go to panel 0 of the status bar, not over the panels.
    if (event->type() == QEvent::StatusTip) {
        ShowAppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    if (event->type() == QEvent::WindowActivate)
        firstActivation();
    return QMainWindow::event(event);
}

// Maps the shown tab through toggledTab and shows the result. It then calls tc1Change with false
// itself instead of relying on a tab signal.
void TfrmMain::mnuToggleClick() {
    tc1->setCurrentIndex(int(toggledTab(ViewerTab(tc1->currentIndex()))));
    tc1Change(false);
}

// A help file set in the services wins when it is not empty. Otherwise the file named by
// kHelpFileName is located through findApplicationFile.
QString TfrmMain::helpFileName() const {
    if (!services_.helpFile.isEmpty())
        return services_.helpFile;
    return findApplicationFile(kHelpFileName);
}

// Checks that the help path names a regular file before any launcher is asked, so a missing file
// gets an informational message with the path filled in. A launcher that reports failure gets an
// error message instead.
void TfrmMain::Contents1Click() {
    const QString help = helpFileName();
    if (!QFileInfo(help).isFile()) {
        services_.messages.showMessage(kHelpMissingMessage.arg(help), MessageIcon::Information);
        return;
    }
    // A launcher supplied in the services is used first. Only without one is the platform's
    // launcher built.
    UrlLauncher& launcher = services_.urlLauncher ? *services_.urlLauncher : desktopLauncher();
    if (!launcher.openUrl(QUrl::fromLocalFile(help)))
        services_.messages.showMessage(kHelpNotOpenedMessage.arg(help), MessageIcon::Error);
}

// Builds the platform's URL launcher on first use and keeps it in urlLauncher_, so later calls
// return the same object.
UrlLauncher& TfrmMain::desktopLauncher() {
    if (!urlLauncher_)
        urlLauncher_ = PlatformFactory().createUrlLauncher();
    return *urlLauncher_;
}

void TfrmMain::About1Click() {
    // Without a capture object, the count shown is zero.
    const int copies = capture_ ? capture_->CopyCount : 0;
    services_.messages.showMessage(aboutText(QStringLiteral(SCRAPWELL_VERSION), copies),
                                   MessageIcon::Information, QStringLiteral("About Scrapwell"));
}

// Builds the About text. For example, version "beta" and copyCount 3 give kApplicationTitle, a
// space, "beta", the description line, a blank line and "Number of Copies Made: 3". An empty
// version adds neither the space nor a version.
QString aboutText(const QString& version, int copyCount) {
    QString text = kApplicationTitle;
    if (!version.isEmpty())
        text += QStringLiteral(" ") + version;
    text += QStringLiteral("\nA clipboard extender for the Linux desktop.\n\nNumber of Copies "
                           "Made: ") +
            QString::number(copyCount);
    return text;
}

} // namespace scrapwell

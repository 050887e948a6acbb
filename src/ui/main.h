#pragma once
// TfrmMain: the main window. It owns the six stores, the hidden conversion buffers and the
// state shared by the window's parts. The class is split into files by concern:
// main.cpp (panes and settings effects), main_create.cpp (start-up), main_tree.cpp (category
// tree), main_list.cpp (clip list and viewer), main_capture.cpp (clipboard capture and Timer1),
// main_close.cpp (shutdown). Its data is private: other code reads it through small
// accessors and the host interfaces, and finds its commands and panes by their object names.

#include "capture/capturepipeline.h"
#include "capture/clipcreation.h"
#include "content/editcache.h"
#include "content/imagecache.h"
#include "content/reformat.h"
#include "data/datastores.h"
#include "data/storemaintenance.h"
#include "model/categories.h"
#include "model/categorytree.h"
#include "model/clipkey.h"
#include "output/widgets/outputhost.h"
#include "output/widgets/screencapturehost.h"
#include "paste/cliphotkeys.h"
#include "paste/hotkeyatoms.h"
#include "platform/messages.h"
#include "platform/urllauncher.h"
#include "rules/purge.h"
#include "rules/rules.h"
#include "search/widgets/searchhost.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"
#include "ui/getcomments.h"
#include "ui/panegeometry.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTabWidget;
class QTableView;
class QKeyEvent;
class QTextEdit;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class QMenu;
class QTimer;
class QToolBar;
class QScrollArea;

namespace scrapwell {

class ClipListModel;
class SplitterBar;
class EditBarControls;
class TfrmSpellCheck;
class TfrmMoveClip;
class ClipboardNotifier;
class GlobalHotkeys;
class TfrmCTRLV;
class ClipboardWriter;
struct CaptureDesktop;
class SecretStore;
class TWebPane;
struct InternetFeatures;
class TTrayIcon;
class TfrmSettings;
class TrayBehaviour;

// The desktop services of the capture. Tests pass scripted ones; the entry passes none, and
// the main window uses the session's clipboard and windows.
struct CaptureServicesOverride {
    ClipboardNotifier& notifier;
    ClipboardReader& clipboard;
    ClipboardViewerChain& chain;
    DesktopWindows& windows;
    BrowserInquiry& browser;
    SoundPlayer& sound;
    // Activation and typing for the rules' paste into a window; no paste when null.
    DesktopInput* input = nullptr;
    // System-wide hotkeys (Paste Picker, clip hotkeys, list stepping); none when null.
    GlobalHotkeys* hotkeys = nullptr;
    // Where clips are put back on the clipboard; nothing is written when null.
    ClipboardWriter* clipboardWriter = nullptr;
};

// The rules of a data directory's stores as the rule evaluation reads them.
RuleContext ruleContextOf(DataStores& stores, SettingsBackend& settings,
                          const RulesSwitch& rulesSwitch);

inline const QString kApplicationTitle = QStringLiteral("Scrapwell");
// Shown once at start when stores of the data directory cannot be written; %1 the folder,
// %2 the files.
inline const QString kReadOnlyDataMessage = QStringLiteral(
    "Scrapwell cannot write to its data folder %1 (%2 read-only). Capture is off and no change "
    "is saved until Scrapwell is started again with a writable data folder; the clips already "
    "there can be viewed and copied.");
inline const QString kDataDirMissingMessage =
    QStringLiteral("Error - Data directory does not exist. Check Tools/Options/Advanced.");
inline const QString kNoDefaultCategoryMessage =
    QStringLiteral("You do not appear to have a default category, please create one.");
inline const QString kLoadingCategoryText = QStringLiteral("Loading category, please wait ... ");
inline const QString kWelcomeClipName = QStringLiteral("Welcome to Scrapwell");

// What the main window needs from outside; the entry passes the desktop's, tests their own.
struct MainWindowServices {
    SettingsBackend& settings;
    UserMessages& messages;
    // Advances the splash's progress bar (10, 80, 90, 100); empty without a splash.
    std::function<void(int)> splashProgress;
    // Where LoadSettings finds the default data directory.
    LoadSettingsOptions settingsOptions;
    // Time and tick count of new clip keys; the system clock when null.
    const ClipClock* clock = nullptr;
    // The capture's desktop services; the session's own when null.
    CaptureServicesOverride* captureDesktop = nullptr;
    // Asks for the comments of a prompting rule; the TfrmGetComments dialog when null.
    ClipCommentsPrompt* commentsPrompt = nullptr;
    // Opens the help in the browser; the desktop's handler when null.
    UrlLauncher* urlLauncher = nullptr;
    // The help file; kHelpFileName where findApplicationFile finds it when empty.
    QString helpFile;
    // Where the SMTP password is kept; the desktop's secret store when null.
    SecretStore* secrets = nullptr;
    // Whether the desktop has a notification area; asked of the desktop when unset.
    std::optional<bool> trayAvailable;
};

// ---- Hints and help ----
// The hint of the window and its panes: panel 0 of the status bar shows its long part.
inline const QString kPressF1Hint = QStringLiteral("|Press F1 for Help");
inline const QString kHelpFileName = QStringLiteral("scrapwell.html");
inline const QString kHelpMissingMessage = QStringLiteral("The help file %1 is not installed.");
inline const QString kHelpNotOpenedMessage =
    QStringLiteral("The help file %1 could not be opened in the browser.");
// The about box's text.
QString aboutText(const QString& version, int copyCount);

class TfrmMain : public QMainWindow,
                 public SettingsApplier,
                 public CategoryRecordListener,
                 public ClipListView,
                 public StoreProgressDisplay,
                 public CaptureHost,
                 public SearchHost,
                 public ClipOutputHost,
                 public ScreenCaptureHost {
    Q_OBJECT
public:
    // Builds the panes and runs FormCreate.
    explicit TfrmMain(MainWindowServices services, QWidget* parent = nullptr);
    // Closes the stores (each writes its file).
    ~TfrmMain() override;

    // ---- Start-up (main_create.cpp) ----
    void FormCreate();
    bool startupFailed() const { return StartupFailed; }
    bool databaseFailed() const { return DatabaseFailed; }
    bool firstRun() const { return FirstRun; }
    bool expandedOnStart() const { return ExpandedOnStart; }

private:
    bool StartupFailed = false;
    bool DatabaseFailed = false;
    bool FirstRun = false;
    bool WebBrowserAvailable = false;
    bool ExpandedOnStart = false;

public:
    // ---- Category tree (main_tree.cpp) ----
    void LoadCategoryTree();
    void Refresh1Click();
    void FormShow();
    // The tree as the tree file holds it.
    CategoryTree categoryTree() const;
    QString currentCategoryKey() const { return CurrentCategoryKey; }
    // The category commands: "New &Category", "&Rename Category", "&Delete Category",
    // "&Set as Default" (each does nothing without a selected category).
    void mnuCategoryClick();
    void mnuRenameClick();
    void mnuDeleteClick();
    void mnuDefaultClick();
    // Enables the "&Categories" menu and CatPop for the selected item.
    void updateCategoryCommands();
    // Moving a category inside the tree: whether the selected item may be dropped on target,
    // and the drop itself.
    bool etCategoriesDragOver(QTreeWidgetItem* target);
    bool etCategoriesDragDrop(QTreeWidgetItem* target);
    // The category chooser of the tray: "Move Last Clip ..." files the newest clip in the
    // chosen category; "Set Default Category" makes it the default. Nothing when one is
    // already open; the chooser comes placed at the pointer, for the caller to show.
    TfrmMoveClip* MoveClip1Click();
    TfrmMoveClip* SetDefaultCategory1Click();
    // The open category chooser; null when none is open.
    TfrmMoveClip* moveClipChooser() const;

private:
    QString DefaultCategoryKey;
    QString CurrentCategoryKey;
    QPointer<TfrmMoveClip> MoveClipChooser;
    bool AutoExpand = false;

public:
    // ---- Clip list and viewer (main_list.cpp) ----
    void FillClipList();
    // Lists the rest of a category listed before the index was built (the index built now):
    // for what needs the whole list. Nothing when the list is whole.
    void completeClipList();
    bool clipListComplete() const { return listOlderThan_.empty(); }
    void lstDetailsClick();
    void ShowSelectedClip();
    QString shownClipKey() const { return ShownClipKey; }
    int shownItemIndex() const { return ShownItemIndex; }
    bool bulkOperation() const { return BulkOperation; }
    bool draggingClips() const { return DraggingClips; }
    bool sortDescending() const { return SortDescending; }

private:
    QString ShownClipKey;
    int ShownItemIndex = -1;
    bool BulkOperation = false;
    bool DraggingClips = false;
    bool CopyingClip = false;
    int SortColumn = 0;
    bool SortDescending = false;
    // Set while the row click is handled: no drag may start then.
    bool ClickInProgress = false;
    bool ListMouseDown = false;
    // Set while clips are deleted for good: selection changes leave the commands alone.
    bool DeletingClip = false;

public:
    // A click on a column header sorts by it; a second click turns the order round.
    void lstDetailsColumnClick(int column);
    // Double click and Enter: "DblClick" 1 opens the properties, 2 copies the clip.
    void lstDetailsDblClick();
    // The selection change: enables and disables the clip commands.
    void lstDetailsChange();
    // "&Delete", "&Delete Clip", the Delete key: to the Trash, or for good inside it.
    void popDetDelClick();
    void EmptyTrash1Click();
    void mnuNewClick();
    void mnuCutClick();
    void mnuHKsClick();
    void SelectAll1Click();
    void mnuFilterSelectedClick();
    void SetClipCategory(const QString& categoryKey, const QString& clipKey);
    void DeselectAllClips();
    // Drags the selected rows; drops them into the category of a tree item (false: refused).
    void startClipDrag();
    bool dropClipsOnCategory(QTreeWidgetItem* item);
    // Opens a web or mail address of a cell or a clip's URL with the desktop's handler.
    void openClipLink(const QString& text);
    // First selected row, -1 none; every selected row ascending.
    int selectedClipRow() const;
    std::vector<int> selectedClipRows() const;
    // The clip keys of those rows, in the same order.
    QStringList clipKeysOf(const std::vector<int>& rows) const;
    void updateListStatus();

    // ---- Viewer and editor (main_view.cpp) ----
    bool shownIsText() const { return ShownIsText; }
    QString loadedText() const { return LoadedText; }
    bool editorFocused() const { return EditorFocused; }
    bool reformatUndoAvailable() const { return ReformatUndoAvailable; }
    QString urlUnderPointer() const { return UrlUnderPointer; }
    const QImage& shownImage() const { return ShownImage; }
    // Where the spell check looks for dictionaries.
    void setSpellDictionaryFolders(const QStringList& folders) { SpellDictionaryFolders = folders; }

private:
    // The shown clip is a text clip; the editor's text as loaded (the edit check compares
    // against it); the editor has the focus; "bak.tmp" holds the text from before the last
    // reformat; the address under the pointer in the editor.
    bool ShownIsText = false;
    QString LoadedText;
    bool EditorFocused = false;
    bool ReformatUndoAvailable = false;
    QString UrlUnderPointer;
    // "ImageScale" as applied; the picture the image pane shows.
    ImageScaleMode ImageScale = ImageScaleMode::Natural;
    QImage ShownImage;
    // "Language" (a Windows language identifier) and where its dictionaries are looked for.
    int SpellLanguage = 2057;
    QStringList SpellDictionaryFolders;

public:
    // Saves pending edits of the shown text clip (on leaving the editor and by "Save Clip").
    void EditViewExit();
    // Saves an edit of the shown text clip before its text is replaced or the window closes,
    // also one made by a command while the editor did not have the focus.
    void keepShownClipEdit();
    void tbEVSaveClick();
    void memoCommentsExit();
    // "&Paste" of the Edit menu and of ViewerPop: into EditView and memoComments if visible.
    void mnuPasteClick();
    // "Clip F&ont...": the font dialog; applyClipFont gives the selection the chosen font.
    void mnuClipFontClick();
    void applyClipFont(const QFont& font);
    // "Reforma&t Clip", ViewerPop's "&Reformat" and its "&Undo".
    void mnuReformatClick();
    void vpUndoClick();
    void mnuSpellCheckClick();
    // Fit mode: scales and centres the picture in ImageView (after loads and layout passes).
    void FitImageToView();
    // The pointer over the editor: the hand cursor over an address; a press opens it.
    void EditViewMouseMove(const QPoint& at);
    bool EditViewMouseDown();
    EditBarControls* editBar() const { return editBar_; }
    ReformatUndoFile& reformatUndo() { return *reformatUndo_; }
    // The open spell check dialog; null when none is open.
    TfrmSpellCheck* spellCheckDialog() const;

    // ---- Clipboard capture and Timer1 (main_capture.cpp) ----
    // Null until the stores are open.
    CapturePipeline* capture() { return capture_.get(); }
    // The desktop services in use: the ones the caller gave, else the session's own (made on
    // first use).
    CaptureServicesOverride& desktop();
    const RulesSwitch& rulesSwitch() const { return rulesSwitch_; }

    // ---- Clipboard output and Magic Paste (main_paste.cpp) ----
    // Puts the clip of clipKey on the clipboard in the formats of its type, then pastes it
    // into MagicPasteTarget when Magic Paste is on.
    void CopyClipToClipboard(const QString& clipKey);
    WindowHandle magicPasteTarget() const { return MagicPasteTarget; }
    // The window the next Magic Paste goes to, as if it had last been in front.
    void setMagicPasteTarget(WindowHandle window) { MagicPasteTarget = window; }
    // Edit menu "&Copy", the list's "&Copy Clip" and the "Copy Item" button.
    void mnuCopyClick();
    // The viewer pop-up's "&Copy".
    void vpCopyClick();
    // Switches Magic Paste and writes "MagicPaste".
    void mnuMagicPasteClick();
    bool magicPasteOn() const;
    // Timer1's first duty: remembers the window of another program in front.
    void trackMagicPasteTarget();
    // A top-level window of this application (the main window, its dialogs and pop-ups).
    bool isOwnWindow(WindowHandle window) const;
    const HotkeyAtoms& atoms() const { return Atoms; }
    int pastePickerAtom() const { return PastePickerAtom; }
    int prevClipAtom() const { return PrevClipAtom; }
    int nextClipAtom() const { return NextClipAtom; }

private:
    // The last window of another program in front while Magic Paste was on.
    WindowHandle MagicPasteTarget = kNoWindow;
    // Hotkey identifiers: one per hotkey name ("SCRAPWELLCTRLV", "HPPrevClip", "HPNextClip"
    // and the clip hotkey texts).
    scrapwell::HotkeyAtoms Atoms;
    int PastePickerAtom = 0;
    int PrevClipAtom = 0;
    int NextClipAtom = 0;

public:
    // ---- Paste Picker (main_pastepicker.cpp) ----
    // RegisterPastePickerHotKey is registerPastePickerHotkey() of SettingsApplier.
    void UnregisterPastePickerHotKey();
    void PastePicker();
    // WM_ACTIVATEAPP: the application got or lost the input focus. Losing it cancels the
    // picker.
    void WMActivateApp(bool active);
    // The picker while PastePicker runs; null otherwise.
    TfrmCTRLV* pastePickerDialog() const { return frmCTRLV; }
    // The open picker counts as not yet focused, as just after it was shown: losing the
    // focus leaves it open until it has had the focus again.
    void resetPickerActivation() { pickerActivated = false; }

private:
    TfrmCTRLV* frmCTRLV = nullptr;
    // The picker has had the focus since it was shown.
    bool pickerActivated = false;

public:
    // ---- Clip properties and hotkeys (main_hotkeys.cpp) ----
    void RegisterClipHotKeys();
    void UnregisterClipHotKeys();
    // The registered clip hotkeys; rebuilt by every RegisterClipHotKeys.
    const ClipHotKeyTable& clipHotKeys() const { return ClipHotKeys; }
    // "&Item Properties": the properties dialog of the selected clip, then the hotkeys are
    // registered again.
    void mnuPropClick();
    // A registered hotkey was pressed (the design's WM_HOTKEY through AppMessage).
    void AppMessage(int hotkeyId);
    // A command of a second start (app/instancecommand.h): what its hotkey, menu item or tray
    // item does. False for an unknown command or a clip hotkey no clip has.
    bool runInstanceCommand(const QString& command, const QString& argument);

private:
    scrapwell::ClipHotKeyTable ClipHotKeys;

public:
    // ---- Internet: web pane, LaunchURL, e-mail, bookmark posting (main_internet.cpp) ----
    // The "Web Browser" tab when this build has the browser engine; sets WebBrowserAvailable.
    void SetUpWebPane();
    // Opens an address in the web pane or the desktop's browser, as "URLLaunch" says; showTab
    // false keeps the tab (launch on select). Addresses other than web and mail are refused.
    void LaunchURL(const QString& address, bool showTab = true);
    void mnuSMTPClick();
    void mnudeliciousClick();
    void mnuViewHTMLClick();
    // Null without the web pane.
    TWebPane* webPane() const;
    // ---- Options dialog and tray (main_settings.cpp) ----
    // "&Options ..." and the tray's "Options ...": the dialog, the two purge rules, then
    // LoadSettings. Nothing while the dialog is open.
    void Options2Click();
    // "&Hide Scrapwell" and every other hiding: into the tray, or minimised without one.
    void mnuHideClick();
    bool HiddenToTray() const;
    // The end of the start: the window shows, or with "StartMin" goes straight to the tray.
    void showAtStart();
    // Another start of the application: the window comes back and in front.
    void bringForward();
    // Null without a notification area.
    TTrayIcon* trayIcon() const;
    TrayBehaviour& trayBehaviour();
    // The open Options dialog; null when none is open.
    TfrmSettings* settingsDialog() const;

    // ---- Rules and purge rules (main_rules.cpp) ----
    // "&Filters / Rules" and tbFilters: the rules list.
    void Filters1Click();
    // "Category &Properties" of the "&Categories" menu and CatPop: the selected category's
    // purge rule (nothing for the root and the Trash).
    void mnuCatPropsClick();
    // The purge of start-up, with its progress between 10 and 80 on the splash.
    PurgeResult purgeAtStart();

    // ---- Shutdown (main_close.cpp) ----
    // The close request: writes the tree file and the layout, then backs up and packs the
    // stores (nothing of it after a start-up failure). Always allows the close.
    bool FormCloseQuery();
    // Runs the close request once, whoever asks first (the window's close button, "E&xit",
    // a termination signal or the end of the session), and hides the window.
    void closeOrderly();
    bool closed() const { return closeDone_; }
    // Stores of the data directory opened read-only: capture stays off for the run.
    bool dataReadOnly() const { return dataReadOnly_; }
    bool fullPaneOn() const { return FullPaneOn; }

    // ---- Layout and state of the window (main_layout.cpp, main_commands.cpp) ----
    // Writes the long part of a hint into panel 0 of the status bar.
    void ShowAppHint(const QString& hint);
    // Applies the tab state machine to the panes; fromUser when the user clicked a tab, which
    // loads the selected clip again.
    void tc1Change(bool fromUser = false);
    void FullPane();
    // Lays out list, HSplit and tab pane for the splitter top t and places the panes.
    void RePosition(int t);
    // Splitter1 moved: the tree takes the new width.
    void Splitter1Moved(int treeWidth);
    // The pane rectangles as last laid out.
    const MainLayout& paneLayout() const { return layout_; }
    void mnuToggleClick();
    void Contents1Click();
    void About1Click();
    QString helpFileName() const;

private:
    bool FullPaneOn = false;
    // MainDock's toolbars "File", "Edit", "Tools"; the buttons the tab state machine sets.
    QToolBar* FileBar = nullptr;
    QToolBar* EditToolBar = nullptr;
    QToolBar* ToolsBar = nullptr;
    QAction* tbFont = nullptr;
    QAction* tbReformat = nullptr;

    // ---- Commands: menus, toolbars and pop-up menus (main_commands.cpp creates them all with
    // their captions, shortcuts and hints; each concern connects its own in its hook below).
    // A toolbar button is an action of its own that triggers the menu action and follows its
    // enabled state, so only the menu actions below are enabled, disabled and connected.
    // "&File"
    QAction* mnuNew = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuPageSetup = nullptr;
    QAction* mnuPrintPreview = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuPrintSelected = nullptr;
    QMenu* mnuMerge = nullptr;
    QAction* mnuMergeToClip = nullptr;
    QAction* mnuMergeToFile = nullptr;
    QAction* mnuBackup = nullptr;
    QAction* mnuExportList = nullptr;
    QAction* mnuPostBookmark = nullptr;
    QAction* mnuEmail = nullptr;
    QAction* mnuHide = nullptr;
    QAction* mnuExit = nullptr;
    // "&Edit"
    QAction* mnuUndo = nullptr;
    QAction* mnuCut = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuPaste = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuSelectAll = nullptr;
    QAction* mnuSearch = nullptr;
    QAction* mnuFindWithin = nullptr;
    QAction* mnuReplaceWithin = nullptr;
    QAction* mnuClipFont = nullptr;
    // "&View"
    QAction* mnuRefresh = nullptr;
    QAction* mnuHKs = nullptr;
    QAction* mnuToggleClipComments = nullptr;
    QAction* mnuFullPane = nullptr;
    // "&Categories"
    QAction* mnuSetDefault = nullptr;
    QAction* mnuCatProperties = nullptr;
    QAction* mnuNewCategory = nullptr;
    QAction* mnuRenameCategory = nullptr;
    QAction* mnuDeleteCategory = nullptr;
    // "&Tools"
    QAction* mnuProp = nullptr;
    QAction* mnuRules = nullptr;
    QAction* mnuPack = nullptr;
    QAction* mnuEmptyTrash = nullptr;
    QAction* mnuLaunchURL = nullptr;
    QAction* mnuViewAsHTML = nullptr;
    QAction* mnuReformat = nullptr;
    QMenu* mnuChangeCase = nullptr;
    QAction* mnuUpperCase = nullptr;
    QAction* mnuLowerCase = nullptr;
    QAction* mnuMixedCase = nullptr;
    QAction* mnuToggleCase = nullptr;
    QAction* mnuSpellCheck = nullptr;
    QAction* mnuFilterSelected = nullptr;
    QAction* mnuCapOn = nullptr;
    QAction* mnuRulesOn = nullptr;
    QAction* mnuMagicPaste = nullptr;
    QAction* mnuAppendClips = nullptr;
    QAction* mnuLaunchOnSelect = nullptr;
    QAction* mnuCaptureScreen = nullptr;
    QAction* mnuCaptureArea = nullptr;
    QAction* mnuOptions = nullptr;
    // "&Help"
    QAction* mnuContents = nullptr;
    QAction* mnuOtherSoftware = nullptr;
    QAction* mnuDonate = nullptr;
    QAction* mnuReconnect = nullptr;
    QAction* mnuAbout = nullptr;
    // DetPop, on the clip list
    QMenu* DetPop = nullptr;
    QAction* popCopy = nullptr;
    QAction* popDelete = nullptr;
    QAction* popProp = nullptr;
    QAction* popPrint = nullptr;
    QAction* popSaveAs = nullptr;
    QAction* popMergeToClip = nullptr;
    QAction* popMergeToFile = nullptr;
    QAction* popEmail = nullptr;
    QAction* popSelectAll = nullptr;
    // CatPop, on the category tree
    QMenu* CatPop = nullptr;
    QAction* popSetDefault = nullptr;
    QAction* popCatProperties = nullptr;
    QAction* popNewCategory = nullptr;
    QAction* popRenameCategory = nullptr;
    QAction* popDeleteCategory = nullptr;
    // ViewerPop, on EditView and ImageView
    QMenu* ViewerPop = nullptr;
    QAction* vpCopy = nullptr;
    QAction* vpPaste = nullptr;
    QAction* vpUndo = nullptr;
    QAction* vpReformat = nullptr;
    QMenu* vpChangeCase = nullptr;
    QAction* vpUpperCase = nullptr;
    QAction* vpLowerCase = nullptr;
    QAction* vpMixedCase = nullptr;
    QAction* vpToggleCase = nullptr;
    QAction* vpSaveAs = nullptr;
    QAction* vpViewAsHTML = nullptr;
    QAction* vpShowFormatting = nullptr;

public:
    // ---- Settings as loaded; "Backup" is cleared in memory after a store failure ----
    const LoadedSettings& settings() const { return settings_; }
    QString dataDir() const { return settings_.dataDir; }
    QString treeFileName() const;
    DataStores& stores() { return *stores_; }
    // Makes clips as the capture does (AddClip).
    ClipCreator& clipCreator() { return *clipCreator_; }
    QString statusPanelText(int panel) const;
    void setStatusPanelText(int panel, const QString& text);

private:
    // ---- Panes ----
    QTreeWidget* etCategories = nullptr;
    QTableView* lstDetails = nullptr;
    ClipListModel* clipList = nullptr;
    SplitterBar* Splitter1 = nullptr; // between the tree and the right-hand panes
    SplitterBar* HSplit = nullptr;    // between the clip list and the tab pane
    QTabWidget* tc1 = nullptr;
    // The "Clip" page: EditBar on top, then EditView or ImageView (with ImageViewer).
    QToolBar* EditBar = nullptr;
    QTextEdit* EditView = nullptr;
    QScrollArea* ImageView = nullptr;
    QLabel* ImageViewer = nullptr;
    // The web pane's places; hidden, as this build has no browser control.
    QToolBar* webbar = nullptr;
    QStatusBar* WebStatus = nullptr;
    QPlainTextEdit* memoComments = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    // Builds the category index in idle time after a list of its newest clips; the clips of
    // partialListKey_ older than listOlderThan_ are listed when it is done.
    QTimer* indexPass_ = nullptr;
    std::string listOlderThan_;
    QString partialListKey_;
    void indexPassStep();
    static void returnFreedHeap();

    scrapwell::EditCache EditCache;
    scrapwell::ImageCache ImageCache;

public:
    // SettingsApplier
    void applySoundFile(const QString& wavFile) override;
    void applyCommentsFont(const QString& family, int pointSize) override;
    void applyLinkColour(int urlColor) override;
    void applyAutoExpand(bool on) override;
    void applyMagicPaste(bool on) override;
    void applyCapture(bool on) override;
    void applyShowLinks(bool on) override;
    void registerPastePickerHotkey() override;
    void applySpellLanguage(int languageId) override;
    void applyImageScale(ImageScaleMode mode) override;

    // CategoryRecordListener
    void categoryAlreadyExists() override;
    void categoryStoreMissing() override;

    // ClipListView
    QString selectedCategoryKey() override;
    void insertTopRow(const ClipListRow& row) override;
    void selectTopRow() override;
    void processPendingEvents() override;

    // StoreProgressDisplay
    void setStatusText(const QString& text) override;

    // CaptureHost (processPendingEvents is shared with ClipListView)
    void setTimerEnabled(bool on) override;
    WindowHandle mainWindow() override;
    bool copyingClip() override { return CopyingClip; }
    QString defaultCategoryKey() override { return DefaultCategoryKey; }
    void saveStores() override;
    void resetShownItem() override { ShownItemIndex = -1; }
    void tuneStoreCaches() override;
    void setPastePickerHotKeyActive(bool active) override;

    // SearchHost (main_search.cpp)
    QWidget* searchWindow() override;
    DataStores& searchedStores() override;
    QString searchedCategoryKey() override;
    void searchDialogOpened() override;
    void searchDialogClosed() override;
    int listFoundClips(const std::function<void(const FoundClip&)>& search) override;
    void showSearchStatus(const QString& text) override;
    void showCommentsTab() override;
    void showClipTab() override;
    QTextEdit* clipEditor() override;
    QString shownClipKey() override;

    // ClipOutputHost and ScreenCaptureHost (main_output.cpp)
    QWidget* outputWindow() override;
    DataStores& outputStores() override;
    const LoadedSettings& outputSettings() override;
    QPlainTextEdit* shownComments() override;
    QTextEdit* shownEditor() override;
    QImage shownPicture() override;
    std::vector<ListedClip> selectedClips() override;
    ExportedList listAsShown() override;
    scrapwell::EditCache& conversionBuffer() override;
    void addTextClip(const QString& name, const QString& size) override;
    void refreshClipTab() override;
    QWidget* captureWindow() override;
    ClipboardWriter* screenClipboard() override;
    void admitOwnClipboardWrite() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The event filters of the list, the tree and the viewer (main_list.cpp, main_tree.cpp,
    // main_view.cpp).
    class ListEvents;
    class TreeEvents;
    class ViewerEvents;

    void createPanes();
    void createCommands();
    void createToolbars();
    void createPopupMenus();
    // Icons of the commands, names and descriptions of panes and buttons (main_desktop.cpp).
    void decorateCommands();
    UrlLauncher& desktopLauncher();
    // Hooks run by createCommands once every action exists; each connects the commands of
    // its concern: category tree (main_tree.cpp), clip list (main_list.cpp), viewer and
    // editor (main_view.cpp), clipboard output and Magic Paste (main_paste.cpp), Paste Picker
    // (main_pastepicker.cpp), clip properties and hotkeys (main_hotkeys.cpp).
    void connectTreeCommands();
    void connectListCommands();
    void connectViewerCommands();
    void connectPasteCommands();
    // Step 7 of CopyClipToClipboard: the paste into MagicPasteTarget.
    void magicPasteStep();
    void connectPastePickerCommands();
    void connectHotkeyCommands();
    void connectInternetCommands();
    void connectSettingsCommands();
    // Searching clips, find and replace within the clip, case conversion (main_search.cpp).
    void connectSearchCommands();
    // The rule editors and the category properties (main_rules.cpp).
    void connectRulesCommands();
    // Save As, merging clips, exporting the list, printing, screen capture (main_output.cpp).
    void connectOutputCommands();
    // The window's close button hid the window to the tray ("CloseButton" = 1).
    bool closeButtonHides();
    // The first activation switches the tray icon on.
    void activateTray();
    struct SettingsFeature;
    struct SettingsFeatureDeleter {
        void operator()(SettingsFeature* feature) const;
    };
    std::unique_ptr<SettingsFeature, SettingsFeatureDeleter> settingsFeature_;
    // Hotkeys to AppMessage, the list-stepping and clip hotkeys registered (start-up); their
    // release (close request).
    void startHotkeys();
    void stopHotkeys();
    void updateClipRow(const QString& clipKey, const DetailRecord& saved);
    void splashProgress(int percentage);
    void failStartup();
    bool openStores();
    // Capture off and the warning, when stores were opened read-only.
    void checkReadOnlyData();
    void LoadWindowLayout();
    // The room for the panes changed (window resized, toolbars added, moved or resized):
    // the layout takes the window's measures and the panes are placed again.
    void updateWindowFrame();
    // Puts the panes where the layout says.
    void applyLayout();
    void connectSplitters();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The first activation: "StartMin", then the clip click handling once.
    void firstActivation();
    WindowLayout currentLayout() const;
    void showTree(const CategoryTree& tree);
    QTreeWidgetItem* findTreeItem(const QString& categoryKey) const;
    void etCategoriesChange(QTreeWidgetItem* item);
    void createWelcomeClip();
    void Save1Click();
    void BackupDatabase1Click();
    void mnuPackClick();
    void createTimer1();
    // Joins the chain, connects the clipboard notifications and starts Timer1 (start-up, once
    // the stores and the tree are there).
    void startCapture();
    void mnuCapOnClick();
    void mnuRulesOnClick();
    void ReconnecttoClipboardChain1Click();

    MainWindowServices services_;
    SystemClipClock systemClock_;
    LoadedSettings settings_;
    std::unique_ptr<DataStores> stores_;
    std::unique_ptr<StoreMaintenance> maintenance_;
    std::unique_ptr<ClipCreator> clipCreator_;
    GetCommentsPrompt commentsPrompt_;
    // Shared only so that its type can stay in main_capture.cpp.
    std::shared_ptr<CaptureDesktop> captureDesktop_;
    // Shared only so that its type can stay in main_internet.cpp.
    std::shared_ptr<InternetFeatures> internet_;
    CaptureServicesOverride* desktop_ = nullptr;
    // On at every start, never stored.
    RulesSwitch rulesSwitch_;
    std::unique_ptr<CaptureRules> captureRules_;
    std::unique_ptr<CapturePipeline> capture_;
    QLabel* statusPanels_[3] = {};
    // Holds the panes between MainDock and StatusBar1.
    QWidget* panes_ = nullptr;
    MainLayout layout_;
    // The left edge before any layout was applied: "Left"'s default.
    int startLeft_ = 0;
    bool tabClicked_ = false;
    bool firstActivation_ = true;
    // Splitter1 drag: the pointer's offset in the bar.
    int splitter1Grab_ = 0;
    std::unique_ptr<UrlLauncher> urlLauncher_;
    bool closeDone_ = false;
    bool dataReadOnly_ = false;
    // The viewer and editor. viewer_ filters the panes' events and holds the edit bar and the
    // viewer's connections; it is destroyed before the panes, so no late event of theirs reaches
    // a window being torn down.
    std::unique_ptr<QObject> viewer_;
    EditBarControls* editBar_ = nullptr;
    std::unique_ptr<ReformatUndoFile> reformatUndo_;
    QPointer<TfrmSpellCheck> spellCheck_;
    // The editor's text no longer comes from ShownClipKey (replaced, not edited).
    bool editorDetached_ = true;
    // The shown clip is large and laid out lazily; its edits show as the modified flag.
    bool lazyShown_ = false;
    // ShowSelectedClip is putting the clip's text in: no replacement of it by anything else.
    bool loadingClip_ = false;
    // The large clip the user asked to see with its formatting: laid out whole while it is shown.
    QString richShownKey_;
    // "Show &Formatting": the shown large clip again, with or without its formatting.
    void showFormatting(bool on);
    void saveShownClipEdit(bool checkSelection);
    // Up and down in the rows of a long line of a large clip, and the view kept on its caret.
    bool moveCaretInRows(const QKeyEvent& key);
    void showCaretInRows();
    // The editor's text differs from the shown clip's as loaded.
    bool shownClipEdited() const;
    void applyImageMode();
    void setTextCommandsEnabled(bool on);
    // The rows of the shown clip are gone: an empty editor and no picture.
    void showEmptyEditor();
    bool shownOnce_ = false;
};

} // namespace scrapwell

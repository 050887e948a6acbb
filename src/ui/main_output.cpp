// Save As, merging clips, exporting the list, printing and the screen capture: the features
// live in ClipOutputCommands, ClipPrintCommands and ScreenCaptureCommands; this hook creates
// them, connects their commands and is their ClipOutputHost and ScreenCaptureHost.

#include "model/cliptype.h"
#include "output/widgets/outputcommands.h"
#include "output/widgets/printcommands.h"
#include "output/widgets/screencapture.h"
#include "ui/cliplistmodel.h"
#include "ui/editbar.h"
#include "ui/main.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

namespace scrapwell {

// Each command object is parented to the window and named. Every connection uses the command
// object as its context, so it ends when that object is destroyed.
void TfrmMain::connectOutputCommands() {
    auto* output = new ClipOutputCommands(*this, services_.messages, this);
    output->setObjectName(QStringLiteral("ClipOutputCommands"));
    for (QAction* a : {mnuSaveAs, popSaveAs, vpSaveAs})
        connect(a, &QAction::triggered, output, [output] { output->SaveAsClick(); });
    for (QAction* a : {mnuMergeToClip, popMergeToClip})
        connect(a, &QAction::triggered, output, [output] { output->MergeSelectedClips(false); });
    for (QAction* a : {mnuMergeToFile, popMergeToFile})
        connect(a, &QAction::triggered, output, [output] { output->MergeSelectedClips(true); });
    connect(mnuExportList, &QAction::triggered, output, [output] { output->ExportListClick(); });
    // The list as it stands, even an empty one, can be exported.
    mnuExportList->setEnabled(true);

    auto* print = new ClipPrintCommands(*this, services_.messages, this);
    print->setObjectName(QStringLiteral("ClipPrintCommands"));
    for (QAction* a : {mnuPrint, editBar()->tbEVPrint})
        connect(a, &QAction::triggered, print, [print] { print->PrintIt(false); });
    connect(mnuPrintPreview, &QAction::triggered, print, [print] { print->PrintIt(true); });
    connect(mnuPageSetup, &QAction::triggered, print, [print] { print->PageSetupClick(); });
    for (QAction* a : {mnuPrintSelected, popPrint})
        connect(a, &QAction::triggered, print, [print] { print->PrintSelectedClick(); });
    // The page setup needs no clip.
    mnuPageSetup->setEnabled(true);

    auto* screen = new ScreenCaptureCommands(*this, this);
    screen->setObjectName(QStringLiteral("ScreenCaptureCommands"));
    connect(mnuCaptureScreen, &QAction::triggered, screen,
            [screen] { screen->CaptureScreenClick(); });
    // Both capture commands are enabled here once, whatever the selection.
    mnuCaptureScreen->setEnabled(true);
    connect(mnuCaptureArea, &QAction::triggered, screen, [screen] { screen->CaptureAreaClick(); });
    mnuCaptureArea->setEnabled(true);
}

QWidget* TfrmMain::outputWindow() {
    return this;
}

DataStores& TfrmMain::outputStores() {
    return stores();
}

const LoadedSettings& TfrmMain::outputSettings() {
    return settings();
}

// Returns null when the comments pane is not visible within the window, so output uses only the
// pane on screen.
QPlainTextEdit* TfrmMain::shownComments() {
    return memoComments->isVisibleTo(this) ? memoComments : nullptr;
}

// Returns null when the editor is not visible within the window.
QTextEdit* TfrmMain::shownEditor() {
    return EditView->isVisibleTo(this) ? EditView : nullptr;
}

// Gives an empty image unless the picture pane is visible, even when ShownImage still holds a
// picture.
QImage TfrmMain::shownPicture() {
    return ImageView->isVisibleTo(this) ? ShownImage : QImage();
}

// In ascending row order, each clip with its key and the text of its type column.
std::vector<ListedClip> TfrmMain::selectedClips() {
    std::vector<ListedClip> clips;
    for (const int row : selectedClipRows()) {
        const PackedClipRow& packed = clipList->packedRow(row);
        clips.push_back({packed.clipKey(), packed.text(kTypeColumn)});
    }
    return clips;
}

// The list is completed first so the export holds every clip. Each column's caption and on-screen
// width is taken from the header and the view.
ExportedList TfrmMain::listAsShown() {
    ExportedList list;
    completeClipList();
    const int count = clipList->rowCount();
    list.rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        list.rows.push_back(clipList->row(i));
    for (int c = 0; c < kClipListColumns; ++c) {
        list.captions[std::size_t(c)] =
            clipList->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        list.widths[std::size_t(c)] = lstDetails->columnWidth(c);
    }
    return list;
}

EditCache& TfrmMain::conversionBuffer() {
    return EditCache;
}

// The new text clip goes into the category being listed.
void TfrmMain::addTextClip(const QString& name, const QString& size) {
    clipCreator().AddClip(name, size, false, QString(), CurrentCategoryKey, QString(),
                          clipTypeName(ClipType::Text), kApplicationTitle);
}

// Switches to the clip tab and runs tc1Change for it.
void TfrmMain::refreshClipTab() {
    tc1->setCurrentIndex(int(ViewerTab::Clip));
    tc1Change();
}

QWidget* TfrmMain::captureWindow() {
    return this;
}

ClipboardWriter* TfrmMain::screenClipboard() {
    return desktop().clipboardWriter;
}

// Does nothing when there is no capture pipeline.
void TfrmMain::admitOwnClipboardWrite() {
    if (CapturePipeline* pipeline = capture())
        pipeline->admitOwnWrite();
}

} // namespace scrapwell

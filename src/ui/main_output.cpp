// Save As, merging clips, exporting the list, printing and the screen capture: the features
// live in ClipOutputCommands, ClipPrintCommands and ScreenCaptureCommands; this hook creates
// them and connects their commands.

#include "ui/editbar.h"
#include "ui/main.h"
#include "ui/outputcommands.h"
#include "ui/printcommands.h"
#include "ui/screencapture.h"

#include <QAction>

namespace scrapwell {

void TfrmMain::connectOutputCommands() {
    auto* output = new ClipOutputCommands(*this, services_.messages);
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

    auto* print = new ClipPrintCommands(*this, services_.messages);
    print->setObjectName(QStringLiteral("ClipPrintCommands"));
    for (QAction* a : {mnuPrint, editBar()->tbEVPrint})
        connect(a, &QAction::triggered, print, [print] { print->PrintIt(false); });
    connect(mnuPrintPreview, &QAction::triggered, print, [print] { print->PrintIt(true); });
    connect(mnuPageSetup, &QAction::triggered, print, [print] { print->PageSetupClick(); });
    for (QAction* a : {mnuPrintSelected, popPrint})
        connect(a, &QAction::triggered, print, [print] { print->PrintSelectedClick(); });
    // The page setup needs no clip.
    mnuPageSetup->setEnabled(true);

    auto* screen = new ScreenCaptureCommands(*this);
    screen->setObjectName(QStringLiteral("ScreenCaptureCommands"));
    connect(mnuCaptureScreen, &QAction::triggered, screen,
            [screen] { screen->CaptureScreenClick(); });
    mnuCaptureScreen->setEnabled(true);
    connect(mnuCaptureArea, &QAction::triggered, screen, [screen] { screen->CaptureAreaClick(); });
    mnuCaptureArea->setEnabled(true);
}

} // namespace scrapwell

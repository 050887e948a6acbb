// Save As, merging clips and exporting the list: the feature lives in ClipOutputCommands; this
// hook creates it and connects its commands.

#include "ui/main.h"
#include "ui/outputcommands.h"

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
}

} // namespace scrapwell

// Save As, merging and exporting the clip list.

#include "ui/outputcommands.h"

#include "content/rtfwriter.h"
#include "model/cliptype.h"
#include "store/qdb.h"
#include "ui/cliplistmodel.h"
#include "ui/clipoutput.h"
#include "ui/listexport.h"
#include "ui/main.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

namespace scrapwell {

// Parenting to the main window ties this object's lifetime to it. w_ and messages_ are references,
// so both must outlive this object.
ClipOutputCommands::ClipOutputCommands(TfrmMain& w, UserMessages& messages)
    : QObject(&w), w_(w), messages_(messages) {}

bool ClipOutputCommands::writeFile(const QString& fileName, const QByteArray& bytes) {
    // An empty error string means success. Otherwise the file name and the error are shown, and
    // false is returned.
    const QString error = writeFileAtomically(fileName, bytes);
    if (error.isEmpty())
        return true;
    messages_.showMessage(kFileNotWrittenMessage.arg(fileName, error), MessageIcon::Error);
    return false;
}

void ClipOutputCommands::SaveAsClick() {
    // The image and text branches are independent. When both views are visible, the user is asked
    // for two file names in turn. The image branch also needs a non-null ShownImage.
    if (w_.ImageView->isVisibleTo(&w_) && !w_.ShownImage.isNull()) {
        if (const auto name = messages_.chooseFile(FileDialogMode::Save, QString(), QString(),
                                                   kPictureFileFilter)) {
            const QByteArray bytes = pictureFileBytes(w_.ShownImage, *name);
            // Empty bytes mean no picture data was produced for that name, and the message then
            // carries an empty reason.
            if (bytes.isEmpty())
                messages_.showMessage(kFileNotWrittenMessage.arg(*name, QString()),
                                      MessageIcon::Error);
            else
                writeFile(*name, bytes);
        }
    }
    if (w_.EditView->isVisibleTo(&w_)) {
        if (const auto name =
                messages_.chooseFile(FileDialogMode::Save, QString(), QString(), kTextFileFilter)) {
            // The chosen name sets the format: names that isRtfFileName accepts get the edit
            // document as RTF, and all others get plain text.
            writeFile(*name, isRtfFileName(*name) ? writeRtf(*w_.EditView->document())
                                                  : textFileBytes(w_.EditView->toPlainText()));
        }
    }
}

void ClipOutputCommands::MergeSelectedClips(bool toFile) {
    const std::vector<int> rows = w_.selectedClipRows();
    // With nothing selected, nothing happens.
    if (rows.empty())
        return;
    std::vector<MergeSource> clips;
    for (int row : rows) {
        const PackedClipRow& r = w_.clipList->packedRow(row);
        // Each source pairs the clip key with the text of its type column, in the order the rows
        // were selected.
        clips.push_back({r.clipKey(), r.text(kTypeColumn)});
    }
    const LoadedSettings& s = w_.settings();
    QString merged;
    try {
        merged = mergeClips(w_.stores().ClipData, clips, w_.EditCache, s.defFont, s.defSize);
    } catch (const qdb::EQDBError& e) {
        messages_.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
        return;
    }
    if (toFile) {
        if (const auto name =
                messages_.chooseFile(FileDialogMode::Save, QString(), QString(), kTextFileFilter))
            writeFile(*name, isRtfFileName(*name) ? w_.EditCache.rtf() : textFileBytes(merged));
        return;
    }
    try {
        // The new clip is a text clip in the current category. Its second argument is the merged
        // text's length as a decimal string.
        w_.clipCreator().AddClip(kMergedClipName, QString::number(merged.size()), false, QString(),
                                 w_.CurrentCategoryKey, QString(), clipTypeName(ClipType::Text),
                                 kApplicationTitle);
    } catch (const qdb::EQDBError& e) {
        messages_.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
        return;
    }
    // Switches to the first tab and runs tc1Change so the panes follow the new clip.
    w_.tc1->setCurrentIndex(0);
    w_.tc1Change();
}

void ClipOutputCommands::ExportListClick() {
    const auto name =
        messages_.chooseFile(FileDialogMode::Save, QString(), QString(), kExportListFilter);
    if (!name)
        return;
    const ExportFormat format = exportFormatOf(*name);
    // A name matching no export format makes the command do nothing, with no message.
    if (format == ExportFormat::None)
        return;
    ExportedList list;
    const int count = w_.clipList->rowCount();
    list.rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        list.rows.push_back(w_.clipList->row(i));
    // Captions come from the model and widths from the view, so the export mirrors the list on
    // screen.
    for (int c = 0; c < kClipListColumns; ++c) {
        list.captions[std::size_t(c)] =
            w_.clipList->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        list.widths[std::size_t(c)] = w_.lstDetails->columnWidth(c);
    }
    list.headerColour = QApplication::palette().color(QPalette::Active, QPalette::Window);
    list.linksDisabled = w_.settings().disableURLs;
    // When exportList returns nothing, no file is written.
    if (const std::optional<QByteArray> bytes = exportList(list, format))
        writeFile(*name, *bytes);
}

} // namespace scrapwell

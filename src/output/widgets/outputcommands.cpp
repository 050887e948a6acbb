// Save As, merging and exporting the clip list.

#include "output/widgets/outputcommands.h"

#include "content/rtfwriter.h"
#include "data/datastores.h"
#include "output/clipfiles.h"
#include "output/listexport.h"
#include "output/widgets/outputhost.h"
#include "platform/messages.h"
#include "settings/loadsettings.h"
#include "store/qdb.h"

#include <QApplication>
#include <QPalette>
#include <QTextEdit>

namespace scrapwell {

ClipOutputCommands::ClipOutputCommands(ClipOutputHost& host, UserMessages& messages,
                                       QObject* parent)
    : QObject(parent), host_(host), messages_(messages) {}

bool ClipOutputCommands::writeFile(const QString& fileName, const QByteArray& bytes) {
    // writeFileAtomically returns an empty string on success, or else the reason, which fills the
    // second argument of the message.
    const QString error = writeFileAtomically(fileName, bytes);
    if (error.isEmpty())
        return true;
    messages_.showMessage(kFileNotWrittenMessage.arg(fileName, error), MessageIcon::Error);
    return false;
}

void ClipOutputCommands::SaveAsClick() {
    // The picture and the editor are checked one after the other, so if both panes are shown the
    // user gets two save dialogs.
    if (const QImage picture = host_.shownPicture(); !picture.isNull()) {
        if (const auto name = messages_.chooseFile(FileDialogMode::Save, QString(), QString(),
                                                   kPictureFileFilter)) {
            const QByteArray bytes = pictureFileBytes(picture, *name);
            // An empty encoding is reported as a file not written, with an empty reason, and
            // nothing is written.
            if (bytes.isEmpty())
                messages_.showMessage(kFileNotWrittenMessage.arg(*name, QString()),
                                      MessageIcon::Error);
            else
                writeFile(*name, bytes);
        }
    }
    if (QTextEdit* editor = host_.shownEditor()) {
        if (const auto name =
                messages_.chooseFile(FileDialogMode::Save, QString(), QString(), kTextFileFilter)) {
            // The chosen name's extension picks the format: RTF keeps the document's formatting,
            // and any other name gets its plain text.
            writeFile(*name, isRtfFileName(*name) ? writeRtf(*editor->document())
                                                  : textFileBytes(editor->toPlainText()));
        }
    }
}

void ClipOutputCommands::MergeSelectedClips(bool toFile) {
    const std::vector<ListedClip> selected = host_.selectedClips();
    // With nothing selected there is no merge, no dialog and no message.
    if (selected.empty())
        return;
    std::vector<MergeSource> clips;
    for (const ListedClip& clip : selected)
        clips.push_back({clip.clipKey, clip.type});
    const LoadedSettings& s = host_.outputSettings();
    EditCache& buffer = host_.conversionBuffer();
    QString merged;
    try {
        // mergeClips also fills the conversion buffer; its rtf() is what an RTF file gets below,
        // and addTextClip makes the new clip from it.
        merged = mergeClips(host_.outputStores().ClipData, clips, buffer, s.defFont, s.defSize);
    } catch (const qdb::EQDBError& e) {
        // A store error stops the command before any dialog opens or any clip is added.
        messages_.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
        return;
    }
    if (toFile) {
        if (const auto name =
                messages_.chooseFile(FileDialogMode::Save, QString(), QString(), kTextFileFilter))
            writeFile(*name, isRtfFileName(*name) ? buffer.rtf() : textFileBytes(merged));
        return;
    }
    try {
        // The size is the merged text's length in UTF-16 units, so "abc" is stored as "3".
        host_.addTextClip(kMergedClipName, QString::number(merged.size()));
    } catch (const qdb::EQDBError& e) {
        messages_.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
        return;
    }
    // The tab is refreshed only after the new clip was added without a store error.
    host_.refreshClipTab();
}

void ClipOutputCommands::ExportListClick() {
    const auto name =
        messages_.chooseFile(FileDialogMode::Save, QString(), QString(), kExportListFilter);
    if (!name)
        return;
    const ExportFormat format = exportFormatOf(*name);
    // A name whose format is not recognised writes nothing and shows no message.
    if (format == ExportFormat::None)
        return;
    ExportedList list = host_.listAsShown();
    list.headerColour = QApplication::palette().color(QPalette::Active, QPalette::Window);
    list.linksDisabled = host_.outputSettings().disableURLs;
    // When exportList yields nothing, no file is written.
    if (const std::optional<QByteArray> bytes = exportList(list, format))
        writeFile(*name, *bytes);
}

} // namespace scrapwell

/*
 * Carries out a parsed CommandLine against the stores in the data directory. runCommand resolves
 * the directory, runs one command function, flushes standard output and turns exceptions into exit
 * statuses: a CliFailure carries its own status, and any other std::exception gives
 * kExitStoreError. The reading commands open stores read-only with saving on close turned off, and
 * first check that each file exists, since the engine would otherwise make an empty store. add
 * reads standard input, takes the instance lock and opens every store. It adds one text clip,
 * which becomes durable through a single sync of the details store after the content and note
 * stores are synced. Data goes to standard output as bytes, and messages go to standard error as
 * UTF-8 lines.
 */
#include "clicommands.h"

#include "capture/capturetext.h"
#include "capture/clipcreation.h"
#include "content/editcache.h"
#include "content/imagecache.h"
#include "content/rtfreader.h"
#include "data/datastores.h"
#include "model/categories.h"
#include "model/categorytree.h"
#include "model/clipkey.h"
#include "model/cliptype.h"
#include "model/detailrecord.h"
#include "model/note.h"
#include "model/textfield.h"
#include "platform/instancelock.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"
#include "store/qdb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace scrapwell::cli {

namespace {

// Gives the path in the local file name encoding, as a std::string, for stat and the store engine.
std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A view over the array without copying it, valid only while bytes lives.
std::string_view bytesOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray fromStd(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// An empty array writes nothing. A short write throws, which runCommand reports with kExitFailed.
void writeOut(const QByteArray& bytes) {
    if (!bytes.isEmpty() && std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) !=
                                std::size_t(bytes.size()))
        throw CliFailure(kExitFailed, QStringLiteral("Could not write to standard output."));
}

// The result of the write is not checked.
void writeErr(const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

// Messages of clip creation: there is no one to answer a question here.
class ConsoleMessages : public UnattendedMessages {
protected:
    // Each message goes to standard error as one line.
    void report(const QString& text) override { writeErr(text); }
};

// Example: dataDir "/d" and a store whose fileName is "F" give "/d/F".
QString storePath(const QString& dataDir, StoreId id) {
    return dataDir + QLatin1Char('/') + QString::fromLatin1(storeFile(id).fileName);
}

// The engine would make an empty store in place of a missing file. Other failures are left to
// the engine, which names them.
void requireStoreFile(const QString& path) {
    struct stat st {};
    // Only ENOENT and ENOTDIR count as a missing file. Other stat failures, such as a permission
    // error, fall through so that the engine meets them and words its own message.
    if (::stat(local(path).c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        throw qdb::EQDBFileError("Could not find the file " + local(path));
}

// Read-only and without saving on close, so closing never rebuilds the file.
void openForReading(qdb::TQDB& store, const QString& dataDir, StoreId id) {
    const QString path = storePath(dataDir, id);
    requireStoreFile(path);
    store.SetReadOnly(true);
    store.SetSaveOnClose(false);
    store.SetFileName(local(path));
}

// The directory comes from --data-dir first, then the DataDir setting, then GenericDataLocation
// plus "/Scrapwell". cleanPath drops a trailing slash, so storePath joins the parts with a single
// '/'. Example: "/home/u/data/" becomes "/home/u/data".
QString resolveDataDir(const CommandLine& line, SettingsBackend& settings) {
    QString dir = line.dataDir;
    if (dir.isEmpty())
        dir = settings.readString(QStringLiteral("DataDir"));
    if (dir.isEmpty()) {
        // Where the application puts its data when the setting is missing.
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            throw CliFailure(kExitFailed,
                             QStringLiteral("No data directory is known: give --data-dir DIR."));
        dir = base + QStringLiteral("/Scrapwell");
    }
    return QDir::cleanPath(dir);
}

struct ClipRow {
    QString key;
    DetailRecord record;
};

// Newest first. Keys start with the time to the second; within a second the tick count
// decides as a number (a text order would put tick 1000 before tick 999). Keys of another form
// come after those of their second.
bool newerFirst(const ClipRow& a, const ClipRow& b) {
    // Example: keys "S999" and "S1000", where S is the same 14 characters. The tails 999 and 1000
    // compare as numbers, so "S1000" comes first; comparing them as text would put "S999" first.
    const QStringView sa = QStringView(a.key).left(14), sb = QStringView(b.key).left(14);
    if (sa != sb)
        return sa > sb;
    bool okA = false, okB = false;
    const qulonglong ta = QStringView(a.key).mid(14).toULongLong(&okA);
    const qulonglong tb = QStringView(b.key).mid(14).toULongLong(&okB);
    // Within the same first 14 characters, a numeric tail sorts before a non-numeric one. An empty
    // tail fails toULongLong, so it counts as non-numeric.
    if (okA != okB)
        return okA;
    if (okA && ta != tb)
        return ta > tb;
    // The last tie-break compares the whole keys in reverse text order, which keeps the ordering
    // strict for std::sort.
    return a.key > b.key;
}

// Reads every detail record and filters by category in memory. MoveFirst is called only when the
// store holds items. Because the loop checks AtEnd after reading, the last item is read exactly
// once.
std::vector<ClipRow> readClips(qdb::TQDB& details, const QString& categoryKey) {
    std::vector<ClipRow> rows;
    if (details.ItemCount() > 0) {
        details.MoveFirst();
        std::string bytes;
        for (;;) {
            details.ReadItem(bytes);
            DetailRecord record =
                parseDetailRecord(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
            // An empty categoryKey keeps every record, which is how list and export cover all
            // categories.
            if (categoryKey.isEmpty() || record.category == categoryKey)
                rows.push_back(
                    {decodeStoredText(fromStd(details.CurrentKey())), std::move(record)});
            if (details.AtEnd())
                break;
            details.MoveNext();
        }
    }
    std::sort(rows.begin(), rows.end(), newerFirst);
    return rows;
}

// The list of a category that holds no clips: an error when there is no such category either.
void requireCategory(const QString& dataDir, const QString& categoryKey) {
    qdb::TQDB categories;
    openForReading(categories, dataDir, StoreId::Categories);
    if (!CategoryExists(categories, categoryKey))
        throw CliFailure(kExitFailed,
                         QStringLiteral("The category '%1' does not exist").arg(categoryKey));
}

std::vector<ClipRow> listClips(const QString& dataDir, const QString& categoryKey) {
    qdb::TQDB details;
    openForReading(details, dataDir, StoreId::Details);
    std::vector<ClipRow> rows = readClips(details, categoryKey);
    // The categories store is opened only for a named category with no clips. An existing but
    // empty category gives empty output and status 0.
    if (rows.empty() && !categoryKey.isEmpty())
        requireCategory(dataDir, categoryKey);
    return rows;
}

// A known type name is shown in its clipTypeName form; an unknown one is shown as stored.
QString displayType(const QString& stored) {
    const std::optional<ClipType> type = clipTypeFromName(stored);
    return type ? clipTypeName(*type) : stored;
}

// One line a clip in the list, whatever a field holds.
QString oneLine(QString text) {
    // Control characters, codes below 32 and 127, become spaces, so a field cannot break the
    // tab-separated, one-line-per-clip layout. Example: "a\tb\nc" becomes "a b c".
    for (QChar& c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    return text;
}

// ---- categories ---------------------------------------------------------------------------

void printTree(const CategoryNode& node, int depth, QString& out) {
    // Each level of depth indents two spaces. The key is not passed through oneLine.
    out += QString(2 * depth, QLatin1Char(' ')) + oneLine(node.text) + QLatin1Char('\t') +
           node.key() + QLatin1Char('\n');
    for (const CategoryNode& child : node.children)
        printTree(child, depth + 1, out);
}

// The tree file is used first. When it is missing, the tree is rebuilt silently from the category
// records and the DefCat setting; when it cannot be read, a warning is printed before the rebuild.
// The whole output is built in memory and written at once.
int categoriesCommand(const QString& dataDir, SettingsBackend& settings) {
    const QString treeFile = dataDir + QLatin1Char('/') + kCategoryTreeFileName;
    TreeFileResult read = readCategoryTreeFile(treeFile);
    CategoryTree tree;
    if (read.ok()) {
        tree = std::move(read.tree);
    } else {
        if (read.status != TreeFileStatus::Missing)
            writeErr(QStringLiteral("%1: %2; the tree is built from the category records.")
                         .arg(treeFile, read.error));
        qdb::TQDB categories;
        openForReading(categories, dataDir, StoreId::Categories);
        // Only the tree of the build result is used.
        tree = buildCategoryTree(categoryRecordKeys(categories),
                                 settings.readString(QStringLiteral("DefCat")))
                   .tree;
    }
    QString out;
    for (const CategoryNode& node : tree.items)
        printTree(node, 0, out);
    writeOut(out.toUtf8());
    return kExitOk;
}

// ---- list, export -------------------------------------------------------------------------

int listCommand(const QString& dataDir, const QString& categoryKey) {
    QString out;
    for (const ClipRow& row : listClips(dataDir, categoryKey)) {
        const DetailRecord& r = row.record;
        // The columns are key, type, size, date and name. The key and the type are not flattened
        // by oneLine.
        out += QStringList{row.key, displayType(r.type), oneLine(r.size), oneLine(r.date),
                           oneLine(r.name)}
                   .join(QLatin1Char('\t')) +
               QLatin1Char('\n');
    }
    writeOut(out.toUtf8());
    return kExitOk;
}

// Uses the same rows and order as list, mapped onto ClipListRow. Escaping and layout are left to
// exportListForScripts, so the fields are not flattened here.
int exportCommand(const QString& dataDir, const QString& categoryKey, ScriptListFormat format) {
    std::vector<ClipListRow> rows;
    for (const ClipRow& row : listClips(dataDir, categoryKey)) {
        const DetailRecord& r = row.record;
        ClipListRow listed;
        listed.caption = r.name;
        listed.size = r.size;
        listed.date = r.date;
        listed.window = r.window;
        listed.type = displayType(r.type);
        listed.url = r.url;
        listed.clipKey = row.key;
        rows.push_back(listed);
    }
    writeOut(exportListForScripts(rows, format));
    return kExitOk;
}

// ---- show ---------------------------------------------------------------------------------

// A note holds either the HTML source of the copy or comments typed by the user.
bool isHtmlNote(const QString& note) {
    // Matches when the note, after leading whitespace, starts with "<!--", "<!doctype" or '<'
    // followed by a letter, in any case. Example: "  <p>hi" matches, while "< 3 cats" does not.
    static const QRegularExpression start(QStringLiteral("^\\s*<(!--|!doctype|[a-z])"),
                                          QRegularExpression::CaseInsensitiveOption);
    return start.match(note).hasMatch();
}

// Always throws. When loadBmp fails, the pixel part is left out: "(120 bytes)" instead of "(4 x 3
// pixels, 120 bytes)".
[[noreturn]] void imageHasNoText(const QString& key, const QByteArray& content) {
    ImageCache image;
    const QString pixels =
        image.loadBmp(content)
            ? QStringLiteral("%1 x %2 pixels, ").arg(image.width()).arg(image.height())
            : QString();
    throw CliFailure(kExitFailed,
                     QStringLiteral("Clip '%1' is an image (%2%3 bytes); use --format raw for its "
                                    "BMP file.")
                         .arg(key, pixels)
                         .arg(content.size()));
}

// The key is looked up in all three stores, and the clip exists if any of them holds it. Checks
// run in this order: note, HTML from an HTML note, required content, raw, image refusal, RTF as
// stored, then conversion through EditCache.
int showCommand(const QString& dataDir, const QString& key, ShowFormat format) {
    qdb::TQDB details, clipData, notes;
    openForReading(details, dataDir, StoreId::Details);
    openForReading(clipData, dataDir, StoreId::ClipData);
    openForReading(notes, dataDir, StoreId::NoteData);

    const QByteArray keyBytes = key.toUtf8();
    std::string bytes;
    std::optional<DetailRecord> record;
    // The one bytes buffer is reused, so each value is converted before the next ReadItem
    // overwrites it.
    if (details.LocateKey(bytesOf(keyBytes))) {
        details.ReadItem(bytes);
        record = parseDetailRecord(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    }
    std::optional<QByteArray> content;
    if (clipData.LocateKey(bytesOf(keyBytes))) {
        clipData.ReadItem(bytes);
        content = fromStd(bytes);
    }
    std::optional<QString> note;
    if (notes.LocateKey(bytesOf(keyBytes))) {
        notes.ReadItem(bytes);
        note = decodeNote(fromStd(bytes));
    }
    if (!record && !content && !note)
        throw CliFailure(kExitFailed, QStringLiteral("The key '%1' does not exist").arg(key));

    if (format == ShowFormat::Note) {
        // A missing or empty note prints nothing and still returns status 0.
        if (note && !note->isEmpty())
            writeOut((*note + QLatin1Char('\n')).toUtf8());
        return kExitOk;
    }
    // An HTML note is preferred to converting the content, and it serves even when the clip has no
    // content.
    if (format == ShowFormat::Html && note && isHtmlNote(*note)) {
        writeOut((*note + QLatin1Char('\n')).toUtf8());
        return kExitOk;
    }
    if (!content)
        throw CliFailure(kExitFailed, QStringLiteral("Clip '%1' has no content").arg(key));
    // Raw skips the image check, so it is the way to get an image's bytes.
    if (format == ShowFormat::Raw) {
        writeOut(*content);
        return kExitOk;
    }
    // Without a detail record, the type is guessed from the "BM" signature at the start of a BMP
    // file.
    const bool image = record ? clipTypeFromName(record->type) == ClipType::Bitmap
                              : content->startsWith(QByteArrayLiteral("BM"));
    if (image)
        imageHasNoText(key, *content);
    // RTF content is written as stored; other content is converted by EditCache's rtf().
    if (format == ShowFormat::Rtf && isRtf(*content)) {
        writeOut(*content);
        return kExitOk;
    }
    EditCache buffer;
    buffer.load(*content);
    switch (format) {
    case ShowFormat::Text: {
        QString text = buffer.plainText();
        // CRLF line ends become LF, and no newline is added at the end, unlike with html and note.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        writeOut(text.toUtf8());
        break;
    }
    case ShowFormat::Rtf:
        writeOut(buffer.rtf());
        break;
    case ShowFormat::Html:
        writeOut((buffer.html() + QLatin1Char('\n')).toUtf8());
        break;
    // Both formats have returned above; the cases make the switch cover every value.
    case ShowFormat::Raw:
    case ShowFormat::Note:
        break;
    }
    return kExitOk;
}

// ---- add ----------------------------------------------------------------------------------

QByteArray readStandardInput() {
    QByteArray input;
    char buffer[65536];
    std::size_t n;
    // Reads until end of file or an error, and ferror then tells the two apart.
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        input.append(buffer, qsizetype(n));
    if (std::ferror(stdin))
        throw CliFailure(kExitFailed, QStringLiteral("Could not read standard input."));
    return input;
}

// Changes not yet committed are dropped: nothing is written, and the next opening of each file
// ignores what follows its last commit (the next writer cuts it off).
void discardStores(DataStores& stores) {
    // Marking each store read-only before closeAll makes the close write nothing.
    for (const StoreFile& f : kStoreFiles)
        stores.store(f.id).SetReadOnly(true);
    stores.closeAll();
}

// Applies the same control-character rule as oneLine to the --name value.
QString nameFromOption(QString name) {
    for (QChar& c : name)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    return name;
}

// Steps run in this order: check the input before locking, lock before opening, require every
// store file, open, turn off saving on close, add, sync the content and note stores, flush the
// detail index, then sync details. Once that last sync is reached, the status is 0 even if later
// steps fail.
int addCommand(const QString& dataDir, const CommandLine& line, SettingsBackend& settings) {
    const QByteArray input = readStandardInput();
    if (input.isEmpty())
        throw CliFailure(kExitFailed, QStringLiteral("Nothing to add: standard input is empty."));
    // A NUL byte marks the input as not text.
    if (input.contains('\0'))
        throw CliFailure(
            kExitFailed,
            QStringLiteral("Standard input holds a NUL byte; only text can be added."));

    // Held until the stores are closed, so the application cannot start in the middle.
    InstanceLock lock;
    // Both failures to get the lock return kExitRunning before any store is opened.
    switch (lock.tryAcquire()) {
    case InstanceLock::Result::Acquired:
        break;
    case InstanceLock::Result::HeldByAnother:
        throw CliFailure(kExitRunning, kRunningMessage);
    case InstanceLock::Result::Unavailable:
        throw CliFailure(kExitRunning,
                         QStringLiteral("Cannot tell whether Scrapwell is running: the lock %1 "
                                        "cannot be made. Nothing was changed.")
                             .arg(lock.fileName()));
    }

    // Every store file must exist before any is opened for writing, since the engine would
    // otherwise make an empty one.
    for (const StoreFile& f : kStoreFiles)
        requireStoreFile(storePath(dataDir, f.id));
    DataStores stores;
    const DataStores::OpenResult opened = stores.open(dataDir);
    // Some stores may already be open, and discardStores closes them without writing.
    if (!opened.ok) {
        discardStores(stores);
        throw qdb::EQDBError(opened.error.toStdString());
    }
    // Nothing commits itself: the clip is added by one commit, below, or not at all.
    for (const StoreFile& f : kStoreFiles)
        stores.store(f.id).SetSaveOnClose(false);

    QString key;
    try {
        // An empty key falls back to DefCat; parsing has already rejected an explicit empty
        // --category.
        QString category = line.categoryKey;
        if (category.isEmpty()) {
            category = settings.readString(QStringLiteral("DefCat"));
            if (category.isEmpty())
                throw CliFailure(kExitFailed, QStringLiteral("No default category is set; give "
                                                             "--category KEY."));
        }
        if (!CategoryExists(stores.Categories, category))
            throw CliFailure(kExitFailed,
                             QStringLiteral("The category '%1' does not exist").arg(category));

        // As the capture takes copied text: rich mode in the default font.
        EditCache buffer;
        buffer.setMode(EditCache::Mode::Rich);
        QString font = settings.readString(QStringLiteral("DefFont"));
        if (font.isEmpty())
            font = QStringLiteral("Arial");
        // Example: a missing or non-numeric DefSize gives 10, "0" or "-3" also gives 10, and "12"
        // gives 12.
        int size = settingToInt(settings.readString(QStringLiteral("DefSize"))).value_or(10);
        if (size <= 0)
            size = 10;
        buffer.setDefaultFont(font, size, Qt::black);
        buffer.setText(decodeStoredText(input));

        // The derived name is passed to urlFromText even when --name replaces the clip's name.
        const QString derivedName = MakeClipName(buffer.plainText());
        const QString name = line.name ? nameFromOption(*line.name) : derivedName;
        ImageCache image;
        ConsoleMessages messages;
        SystemClipClock clock;
        ClipCreator creator({stores.Details, stores.ClipData, stores.NoteData}, buffer, image,
                            messages, clock);
        const AddClipResult result =
            creator.AddClip(name, QString::number(buffer.size()), false, QString(), category,
                            urlFromText(derivedName), clipTypeName(ClipType::Text),
                            QStringLiteral("scrapwell-cli"));
        // Any outcome other than Added throws, and the catch below then discards the changes.
        if (result.outcome != AddClipResult::Outcome::Added)
            throw CliFailure(kExitFailed, QStringLiteral("The clip was not added."));
        key = result.key;

        // Contents and notes on the drive before the detail record that lists them: its commit
        // adds the clip.
        stores.ClipData.SyncStore();
        stores.NoteData.SyncStore();
        stores.Details.FlushIndex();
    } catch (...) {
        discardStores(stores);
        throw;
    }
    // Added: what fails from here is reported, but the clip is there at the next start, and a
    // failure exit would make a script add it twice.
    QString problem;
    try {
        // If this sync throws, the clip is still reported as added, and the SaveStore step below
        // is skipped.
        stores.Details.SyncStore();
    } catch (const std::exception& e) {
        problem = QStringLiteral("The clip was added, but the drive did not confirm it; it may be "
                                 "lost if the power fails. ") +
                  QString::fromUtf8(e.what());
    }
    const QString unfinished =
        QStringLiteral("The clip was added; the next start completes its files. ");
    if (problem.isEmpty()) {
        try {
            // Stores are saved in kSaveOrder, and the first failure stops the rest.
            for (const StoreId id : kSaveOrder)
                stores.store(id).SaveStore();
        } catch (const std::exception& e) {
            problem = unfinished + QString::fromUtf8(e.what());
        }
    }
    // Closing writes nothing more: what is not folded in yet stays committed.
    for (const StoreFile& f : kStoreFiles)
        stores.store(f.id).SetReadOnly(true);
    const std::vector<DataStores::CloseFailure> failures = stores.closeAll();
    // Only one problem is reported: a close failure counts only when nothing failed before, and
    // then only the first one.
    if (problem.isEmpty() && !failures.empty())
        problem = unfinished + failures.front().error;
    if (!problem.isEmpty())
        writeErr(problem);
    // The key is printed and the status is 0 whenever the commit step was reached, even when a
    // problem went to standard error.
    writeOut((key + QLatin1Char('\n')).toUtf8());
    return kExitOk;
}

} // namespace

// The data directory is resolved even for Help, so Help can still fail when no directory is known.
int runCommand(const CommandLine& line, SettingsBackend& settings) {
    try {
        const QString dataDir = resolveDataDir(line, settings);
        int status = kExitOk;
        switch (line.kind) {
        case CommandKind::Help:
            break;
        case CommandKind::Categories:
            status = categoriesCommand(dataDir, settings);
            break;
        case CommandKind::List:
            status = listCommand(dataDir, line.categoryKey);
            break;
        case CommandKind::Show:
            status = showCommand(dataDir, line.key, line.showFormat);
            break;
        case CommandKind::Add:
            status = addCommand(dataDir, line, settings);
            break;
        case CommandKind::Export:
            status = exportCommand(dataDir, line.categoryKey, line.exportFormat);
            break;
        }
        // fflush reports write errors still held in the stdio buffer, which writeOut's fwrite did
        // not see.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw CliFailure(kExitFailed, QStringLiteral("Could not write to standard output."));
        return status;
    } catch (const CliFailure& e) {
        // Prints the CliFailure's message and returns the status it carries.
        writeErr(QString::fromUtf8(e.what()));
        return e.status();
    } catch (const std::exception& e) {
        // The store engine's messages, as it words them.
        writeErr(QString::fromUtf8(e.what()));
        return kExitStoreError;
    }
}

} // namespace scrapwell::cli

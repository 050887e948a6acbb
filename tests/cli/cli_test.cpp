// Runs scrapwell-cli as scripts do, with its own configuration, data, runtime and temporary
// folders, and checks what it prints, what it stores and how it exits.
#include "content/imagecache.h"
#include "data/datastores.h"
#include "datatestutil.h"
#include "faultrun.h"
#include "model/categories.h"
#include "model/categorytree.h"
#include "model/detailrecord.h"
#include "model/note.h"
#include "platform/instancelock.h"
#include "settings/settingsbackend.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace scrapwell {
namespace {

using test::fileBytes;
using test::readStoreFile;
using test::writeFileBytes;

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

struct StoredClip {
    QString key;
    DetailRecord record;
    QByteArray content;
    std::optional<QString> note;
};

std::string_view view(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

const QByteArray kRunningError = "Scrapwell is running; close it before changing its data.\n";

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        for (const char* sub : {"config", "data", "runtime", "tmp", "store"})
            ASSERT_TRUE(QDir().mkpath(path(sub)));
        ::chmod(QFile::encodeName(path("runtime")).constData(), 0700);
        dataDir_ = path("store");
        makeDataDir();
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }
    QString storePath(StoreId id) const {
        return dataDir_ + QLatin1Char('/') + QString::fromLatin1(storeFile(id).fileName);
    }
    QString treeFile() const { return dataDir_ + QStringLiteral("/cats.dat"); }

    // Where QSettings("VELDRA", "Scrapwell") keeps its values for the child.
    QSettingsBackend settings() const {
        return QSettingsBackend(path(QStringLiteral("config/VELDRA/Scrapwell.conf")));
    }

    // A data directory as the application leaves it: the six stores, three categories under
    // the root (Projects inside Work), the Trash, the tree file and the settings.
    void makeDataDir() {
        QSettingsBackend s = settings();
        s.writeString(QStringLiteral("DataDir"), dataDir_);
        DataStores stores;
        ASSERT_TRUE(stores.open(dataDir_).ok);
        const auto add = [&](const QString& parent, const QString& name) {
            return AddCategoryRecord(stores.Categories, s, QStringLiteral("0"), parent, name,
                                     kNoPurgeCode, false, nullptr)
                .categoryKey;
        };
        workKey_ = add(kRootOwnId, QStringLiteral("Work"));
        projectsKey_ = add(workKey_.left(kIdLength), QStringLiteral("Projects"));
        homeKey_ = add(kRootOwnId, QStringLiteral("Home"));
        tree_ = rebuildCategoryTree(stores.Categories, s, homeKey_, nullptr).tree;
        s.writeString(QStringLiteral("DefCat"), homeKey_);
        ASSERT_TRUE(stores.closeAll().empty());
        ASSERT_TRUE(writeCategoryTreeFile(treeFile(), tree_).ok());
    }

    void putClips(const std::vector<StoredClip>& clips) {
        DataStores stores;
        ASSERT_TRUE(stores.open(dataDir_).ok);
        for (const StoredClip& c : clips) {
            const QByteArray key = c.key.toUtf8();
            stores.Details.AddItem(view(serializeDetailRecord(c.record)), view(key));
            stores.ClipData.AddItem(view(c.content), view(key));
            if (c.note)
                stores.NoteData.AddItem(view(encodeNote(*c.note)), view(key));
        }
        ASSERT_TRUE(stores.closeAll().empty());
    }

    CliRun run(const QStringList& args, const QByteArray& input = {}) {
        const QString in = path("stdin"), out = path("stdout"), err = path("stderr");
        writeFileBytes(in, input);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
                name.rfind("XDG_", 0) != 0 && name != "TMPDIR")
                env.push_back(entry);
        }
        const auto set = [&](const char* name, const QString& value) {
            env.push_back(std::string(name) + "=" + QFile::encodeName(value).toStdString());
        };
        set("XDG_CONFIG_HOME", path("config"));
        set("XDG_DATA_HOME", path("data"));
        set("XDG_RUNTIME_DIR", path("runtime"));
        set("TMPDIR", path("tmp"));
        env.insert(env.end(), childEnv_.begin(), childEnv_.end());
        std::vector<std::string> argStrings{SCRAPWELL_CLI};
        for (const QString& a : args)
            argStrings.push_back(a.toStdString());
        std::vector<char*> argv, envp;
        for (std::string& a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string inName = in.toStdString(), outName = out.toStdString(),
                          errName = err.toStdString();

        const pid_t pid = fork();
        if (pid == 0) {
            const int fdIn = open(inName.c_str(), O_RDONLY);
            const int fdOut = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int fdErr = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fdIn, 0);
            dup2(fdOut, 1);
            dup2(fdErr, 2);
            execve(SCRAPWELL_CLI, argv.data(), envp.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        CliRun r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = fileBytes(out);
        r.err = fileBytes(err);
        return r;
    }

    // Every file of the data directory with its bytes.
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(dataDir_).entryList(QDir::Files | QDir::Hidden))
            files[name] = fileBytes(dataDir_ + QLatin1Char('/') + name);
        return files;
    }

    // No store work file left behind.
    bool tmpEmpty() const {
        return QDir(path("tmp")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir root_;
    std::vector<std::string> childEnv_; // NAME=value entries the next runs get as well
    QString dataDir_;
    QString workKey_, projectsKey_, homeKey_;
    CategoryTree tree_;
};

DetailRecord parseRecord(const std::string& stored) {
    return parseDetailRecord(bytes(stored));
}

// ---- add, list, show -----------------------------------------------------------------------

// Each write, flush, truncate, rename and copy of an add fails in turn, on a disk that errs or
// stays full, or the add dies or loses the power there: its exit status says whether the clip
// was added, and a failure status means that nothing was, so a script may simply try again.
TEST_F(CliTest, AddFailingAtAnyCallExitsNonZeroOnlyWhenNothingWasAdded) {
    const std::map<QString, QByteArray> initial = snapshot();
    const auto restore = [&] {
        for (const QString& name : QDir(dataDir_).entryList(QDir::Files | QDir::Hidden))
            if (!initial.count(name))
                QFile::remove(dataDir_ + QLatin1Char('/') + name);
        for (const auto& [name, content] : initial)
            writeFileBytes(dataDir_ + QLatin1Char('/') + name, content);
        // The single-instance lock of a killed run is not what this test is about.
        QFile::remove(path(QStringLiteral("runtime/Scrapwell_Single_Instance.lock")));
    };
    const std::string hook = std::string("LD_PRELOAD=") + FAULT_HOOK;
    const std::string report = path("counts").toStdString();
    childEnv_ = {hook, "SCRAPWELL_FAULT_REPORT=" + report};
    const CliRun clean = run({"add"}, "a clip");
    ASSERT_EQ(clean.exitCode, 0) << clean.err.constData();
    ASSERT_EQ(readStoreFile(storePath(StoreId::Details)).size(), 1u);
    const std::map<std::string, long> counts = qdbtest::readCounts(report);
    ASSERT_GT(counts.at("fdatasync"), 0);

    int points = 0;
    for (const char* kind : {"write", "pwrite", "fdatasync", "fsync", "ftruncate", "rename",
                             "copy_file_range", "sendfile"}) {
        const long calls = counts.count(kind) ? counts.at(kind) : 0;
        for (long at = 1; at <= calls; ++at) {
            // "eio+" : the flush fails, and the power as the add ends.
            for (const std::string mode : {"eio", "full", "kill", "powerloss", "eio+"}) {
                const bool powerLossAtExit = mode == "eio+";
                if (powerLossAtExit && std::string(kind) != "fdatasync")
                    continue;
                ++points;
                SCOPED_TRACE(std::string(kind) + " #" + std::to_string(at) + " " + mode);
                restore();
                childEnv_ = {hook, std::string("SCRAPWELL_FAULT_CALL=") + kind,
                             "SCRAPWELL_FAULT_AT=" + std::to_string(at),
                             "SCRAPWELL_FAULT_MODE=" + mode.substr(0, mode.find('+'))};
                if (powerLossAtExit)
                    childEnv_.push_back("SCRAPWELL_FAULT_POWERLOSS_AT_EXIT=1");
                const CliRun r = run({"add"}, "a clip");
                childEnv_.clear();
                test::Items details, contents;
                try {
                    details = readStoreFile(storePath(StoreId::Details));
                    contents = readStoreFile(storePath(StoreId::ClipData));
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "a store does not open: " << e.what();
                    continue;
                }
                ASSERT_LE(details.size(), 1u);
                const bool added = details.size() == 1;
                if (added)
                    EXPECT_EQ(contents.count(details.begin()->first), 1u)
                        << "a detail record without its content";
                // Added, but not confirmed by the drive: the power loss may take it.
                const bool unconfirmed = r.err.contains("did not confirm");
                if (r.exitCode == 0 && !(unconfirmed && powerLossAtExit)) {
                    EXPECT_TRUE(added) << "success reported, no clip";
                    if (added)
                        EXPECT_EQ(r.out, QByteArray::fromStdString(details.begin()->first + "\n"));
                } else if (r.exitCode > 0) {
                    EXPECT_FALSE(added) << "exit " << r.exitCode
                                        << " for a clip that was added: " << r.err.constData();
                }
            }
        }
    }
    EXPECT_GT(points, 10);
}

TEST_F(CliTest, AddedClipsListNewestFirstAndShowInEveryFormat) {
    const DetailRecord old{homeKey_,
                           QStringLiteral("old"),
                           QStringLiteral("3"),
                           QStringLiteral("01/01/2020 00:00:00"),
                           QStringLiteral("w"),
                           QStringLiteral("Text"),
                           QString()};
    putClips({{"20200101000000001", old, "old", QStringLiteral("old note")}});
    const test::Items oldNotes = readStoreFile(storePath(StoreId::NoteData));

    const QByteArray text = "Hello, \"world\"\nsecond line \xc3\xbcn\xc3\xaf\n";
    const CliRun first = run({"add", "--category", workKey_}, text);
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_EQ(first.err, "");
    const QString key1 = QString::fromUtf8(first.out).chopped(1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{15,24}$")).match(key1).hasMatch())
        << first.out.constData();

    // Without --category the default category; a control character in --name is a space.
    const CliRun second =
        run({"add", "--name", "Second\tname"}, "https://example.org/page and more words");
    ASSERT_EQ(second.exitCode, 0) << second.err.constData();
    const QString key2 = QString::fromUtf8(second.out).chopped(1);
    EXPECT_NE(key1, key2);

    const test::Items details = readStoreFile(storePath(StoreId::Details));
    const test::Items contents = readStoreFile(storePath(StoreId::ClipData));
    ASSERT_EQ(details.size(), 3u);
    ASSERT_EQ(contents.size(), 3u);
    // Clips stored before stay as they were.
    EXPECT_EQ(parseRecord(details.at("20200101000000001")), old);
    EXPECT_EQ(contents.at("20200101000000001"), "old");
    EXPECT_EQ(readStoreFile(storePath(StoreId::NoteData)), oldNotes);
    // Only the store files and the tree, owner-only; no temporary file is left beside them.
    QStringList expectedFiles{QStringLiteral("cats.dat")};
    for (const StoreFile& f : kStoreFiles) {
        expectedFiles.append(QString::fromLatin1(f.fileName));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(storePath(f.id)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.fileName;
    }
    expectedFiles.sort();
    EXPECT_EQ(QDir(dataDir_).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedFiles);

    const DetailRecord r1 = parseRecord(details.at(key1.toStdString()));
    const std::string& content1 = contents.at(key1.toStdString());
    EXPECT_EQ(r1.category, workKey_);
    // Named as a capture names it: line breaks become spaces, letters beyond ASCII stay.
    EXPECT_EQ(r1.name, QStringLiteral("Hello, \"world\"  second line ünï"));
    EXPECT_EQ(r1.type, QStringLiteral("Text"));
    EXPECT_EQ(r1.window, QStringLiteral("scrapwell-cli"));
    EXPECT_EQ(r1.url, QString());
    EXPECT_EQ(r1.size, QString::number(content1.size()));
    EXPECT_EQ(content1.rfind("{\\rtf", 0), 0u) << content1;

    const DetailRecord r2 = parseRecord(details.at(key2.toStdString()));
    EXPECT_EQ(r2.category, homeKey_);
    EXPECT_EQ(r2.name, QStringLiteral("Second name"));
    EXPECT_EQ(r2.url, QStringLiteral("https://example.org/page"));

    const auto line = [](const QString& key, const DetailRecord& r) {
        return (QStringList{key, QStringLiteral("Text"), r.size, r.date, r.name}.join(u'\t') +
                u'\n')
            .toUtf8();
    };
    const struct {
        QStringList args;
        QByteArray out;
    } lists[] = {
        {{"list"}, line(key2, r2) + line(key1, r1) + line("20200101000000001", old)},
        {{"list", workKey_}, line(key1, r1)},
        {{"list", homeKey_}, line(key2, r2) + line("20200101000000001", old)},
        {{"list", projectsKey_}, ""},
    };
    for (const auto& c : lists) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString() << r.err.constData();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
    }

    const CliRun asText = run({"show", key1});
    EXPECT_EQ(asText.exitCode, 0) << asText.err.constData();
    EXPECT_EQ(asText.out, text);
    EXPECT_EQ(run({"show", key1, "--format", "text"}).out, text);
    EXPECT_EQ(run({"show", key1, "--format=rtf"}).out, bytes(content1));
    EXPECT_EQ(run({"show", "--format", "raw", key1}).out, bytes(content1));
    const CliRun html = run({"show", key1, "--format", "html"});
    EXPECT_EQ(html.exitCode, 0);
    EXPECT_TRUE(html.out.startsWith("<!DOCTYPE HTML")) << html.out.constData();
    EXPECT_TRUE(html.out.contains("second line \xc3\xbcn\xc3\xaf")) << html.out.constData();
    EXPECT_TRUE(html.out.contains("Hello, &quot;world&quot;")) << html.out.constData();
    const CliRun note = run({"show", key1, "--format", "note"});
    EXPECT_EQ(note.exitCode, 0);
    EXPECT_EQ(note.out, "");
    EXPECT_EQ(run({"show", key2}).out, "https://example.org/page and more words");
    EXPECT_TRUE(tmpEmpty());
}

TEST_F(CliTest, ShowChoosesByClipTypeAndNote) {
    ImageCache image;
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    image.setImage(picture);
    const QByteArray bmp = image.toBmp();
    const QString date = QStringLiteral("02/01/2026 03:04:05");
    const auto record = [&](const QString& type) {
        return DetailRecord{workKey_, QStringLiteral("n"), QStringLiteral("1"),
                            date,     QStringLiteral("w"), type,
                            QString()};
    };
    putClips({
        {"20260102030405100", record("RTF"), "{\\rtf1\\ansi Bold\\par}",
         QStringLiteral("<html><body><b>Bold</b></body></html>")},
        {"20260102030405200", record("Text"), "{\\rtf1\\ansi Call\\par}",
         QStringLiteral("Call Bob\nabout <that>")},
        {"20260102030405300", record("Drop F"), "/home/a.txt\r\n/home/b.txt\r\n", {}},
        {"20260102030405400", record("Bitmap"), bmp, {}},
    });
    const QByteArray imageError = "Clip '20260102030405400' is an image (3 x 2 pixels, " +
                                  QByteArray::number(bmp.size()) +
                                  " bytes); use --format raw for its BMP file.\n";
    const struct {
        const char* key;
        const char* format;
        int exitCode;
        QByteArray out;
        QByteArray err;
    } cases[] = {
        // The HTML source of the copy is the clip's HTML.
        {"20260102030405100", "html", 0, "<html><body><b>Bold</b></body></html>\n", ""},
        {"20260102030405100", "text", 0, "Bold", ""},
        {"20260102030405100", "note", 0, "<html><body><b>Bold</b></body></html>\n", ""},
        // Comments are not HTML: the note stays a note.
        {"20260102030405200", "note", 0, "Call Bob\nabout <that>\n", ""},
        {"20260102030405200", "text", 0, "Call", ""},
        // Plain stored text.
        {"20260102030405300", "text", 0, "/home/a.txt\n/home/b.txt\n", ""},
        {"20260102030405300", "raw", 0, "/home/a.txt\r\n/home/b.txt\r\n", ""},
        {"20260102030405400", "text", 1, "", imageError},
        {"20260102030405400", "rtf", 1, "", imageError},
        {"20260102030405400", "html", 1, "", imageError},
        {"20260102030405400", "raw", 0, bmp, ""},
        {"20260102030405400", "note", 0, "", ""},
        {"2026010203040599", "text", 1, "", "The key '2026010203040599' does not exist\n"},
        {"NOPE", "raw", 1, "", "The key 'NOPE' does not exist\n"},
        {"NOPE", "note", 1, "", "The key 'NOPE' does not exist\n"},
    };
    for (const auto& c : cases) {
        const CliRun r = run({"show", c.key, "--format", c.format});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.key << " " << c.format;
        EXPECT_EQ(r.out, c.out) << c.key << " " << c.format;
        EXPECT_EQ(r.err, c.err) << c.key << " " << c.format;
    }

    // Text that was not stored as rich text still comes out as RTF, and comments do not
    // replace the clip's own HTML.
    const CliRun rtf = run({"show", "20260102030405300", "--format", "rtf"});
    EXPECT_EQ(rtf.exitCode, 0);
    EXPECT_TRUE(rtf.out.startsWith("{\\rtf")) << rtf.out.constData();
    EXPECT_TRUE(rtf.out.contains("/home/b.txt")) << rtf.out.constData();
    const CliRun html = run({"show", "20260102030405200", "--format", "html"});
    EXPECT_EQ(html.exitCode, 0);
    EXPECT_TRUE(html.out.contains("Call")) << html.out.constData();
    EXPECT_FALSE(html.out.contains("Bob")) << html.out.constData();
}

TEST_F(CliTest, AddRefusesNothingToAddAndUnknownCategories) {
    const auto before = snapshot();
    const struct {
        QStringList args;
        QByteArray input;
        QByteArray err;
    } cases[] = {
        {{"add"}, "", "Nothing to add: standard input is empty.\n"},
        {{"add"},
         QByteArray("a\0b", 3),
         "Standard input holds a NUL byte; only text can be added.\n"},
        {{"add", "--category", "000042000000Nowhere"},
         "x",
         "The category '000042000000Nowhere' does not exist\n"},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args, c.input);
        EXPECT_EQ(r.exitCode, 1) << c.err.constData();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    settings().writeString(QStringLiteral("DefCat"), QString());
    const CliRun r = run({"add"}, "x");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "No default category is set; give --category KEY.\n");
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(tmpEmpty());
}

// ---- categories ----------------------------------------------------------------------------

TEST_F(CliTest, CategoriesFromTheTreeFileOrTheRecords) {
    const QByteArray expected = "Scrapwell\t000000000000Scrapwell\n"
                                "  Work\t" +
                                workKey_.toUtf8() +
                                "\n"
                                "    Projects\t" +
                                projectsKey_.toUtf8() +
                                "\n"
                                "  Home\t" +
                                homeKey_.toUtf8() +
                                "\n"
                                "  Trash\t999999000000Trash\n";
    ASSERT_EQ(workKey_, QStringLiteral("000001000000Work"));
    ASSERT_EQ(projectsKey_, QStringLiteral("000002000001Projects"));
    CliRun r = run({"categories"});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");

    // The tree file decides the order the user gave the tree.
    CategoryTree reordered = tree_;
    auto& top = reordered.items.front().children;
    ASSERT_EQ(top.size(), 3u);
    std::swap(top[0], top[1]);
    ASSERT_TRUE(writeCategoryTreeFile(treeFile(), reordered).ok());
    r = run({"categories"});
    EXPECT_EQ(r.out, "Scrapwell\t000000000000Scrapwell\n"
                     "  Home\t" +
                         homeKey_.toUtf8() +
                         "\n"
                         "  Work\t" +
                         workKey_.toUtf8() +
                         "\n"
                         "    Projects\t" +
                         projectsKey_.toUtf8() +
                         "\n"
                         "  Trash\t999999000000Trash\n");

    // A damaged tree file: built from the records, said on standard error, file left alone.
    writeFileBytes(treeFile(), "{ not a tree");
    r = run({"categories"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, treeFile().toUtf8() +
                         ": not a category tree file; the tree is built from the category "
                         "records.\n");
    EXPECT_EQ(fileBytes(treeFile()), "{ not a tree");

    // A missing one is no error and is not written.
    QFile::remove(treeFile());
    r = run({"categories"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(QFile::exists(treeFile()));
}

// ---- export --------------------------------------------------------------------------------

TEST_F(CliTest, ExportEscapesHostileText) {
    const QString date = QStringLiteral("02/01/2026 03:04:05");
    const QString name = QStringLiteral("Say \"hi\", <script>alert('x')</script> & go");
    const QString window = QStringLiteral("Editor, 1\r\nsecond \\ line\ttab");
    const QString url = QStringLiteral("https://ex.test/?a=1&b=\"2\"");
    const QString unicodeName = QStringLiteral("Ünïcödé 名前");
    // Tick 1000 is newer than tick 999 of the same second, though it sorts first as text.
    putClips({
        {"202601020304051000",
         {workKey_, name, QStringLiteral("42"), date, window, QStringLiteral("Text"), url},
         "x",
         {}},
        {"20260102030405999",
         {workKey_, unicodeName, QStringLiteral("7"), date, QString(), QStringLiteral("Drop F"),
          QStringLiteral("javascript:alert(1)")},
         "y",
         {}},
        {"20260103000000100",
         {homeKey_, QStringLiteral("elsewhere"), QStringLiteral("1"), date, QString(),
          QStringLiteral("Text"), QString()},
         "z",
         {}},
    });

    const QByteArray csv = "\"Name\",\"Type\",\"Size\",\"Date\",\"Window\",\"URL\"\r\n"
                           "\"Say \"\"hi\"\", <script>alert('x')</script> & go\",\"Text\",\"42\","
                           "\"02/01/2026 03:04:05\",\"Editor, 1\r\nsecond \\ line\ttab\","
                           "\"https://ex.test/?a=1&b=\"\"2\"\"\"\r\n"
                           "\"\xc3\x9cn\xc3\xaf"
                           "c\xc3\xb6"
                           "d\xc3\xa9 \xe5\x90\x8d\xe5\x89\x8d\",\"Drop Files\",\"7\","
                           "\"02/01/2026 03:04:05\",\"\",\"javascript:alert(1)\"\r\n";
    const QByteArray txt =
        "Name\tType\tSize\tDate\tWindow\tURL\n"
        "Say \"hi\", <script>alert('x')</script> & go\tText\t42\t02/01/2026 03:04:05\t"
        "Editor, 1\\r\\nsecond \\\\ line\\ttab\thttps://ex.test/?a=1&b=\"2\"\n"
        "\xc3\x9cn\xc3\xaf"
        "c\xc3\xb6"
        "d\xc3\xa9 \xe5\x90\x8d\xe5\x89\x8d\tDrop Files\t7\t"
        "02/01/2026 03:04:05\t\tjavascript:alert(1)\n";
    const QByteArray htmlHead = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                "<title>Scrapwell clips</title>\n</head>\n<body>\n"
                                "<table border=\"1\" cellspacing=\"0\" width=\"100%\">\n"
                                "<tr><th>Name</th><th>Type</th><th>Size</th><th>Date</th>"
                                "<th>Window</th><th>URL</th></tr>\n";
    const QByteArray htmlTail = "</table>\n</body>\n</html>\n";
    const QByteArray html =
        htmlHead +
        "<tr><td><b>Say &quot;hi&quot;, &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; "
        "go</b></td><td>Text</td><td>42</td><td>02/01/2026 03:04:05</td>"
        "<td>Editor, 1<br>second \\ line\ttab</td>"
        "<td><a href=\"https://ex.test/?a=1&amp;b=&quot;2&quot;\">"
        "https://ex.test/?a=1&amp;b=&quot;2&quot;</a></td></tr>\n"
        "<tr><td><b>\xc3\x9cn\xc3\xaf"
        "c\xc3\xb6"
        "d\xc3\xa9 \xe5\x90\x8d\xe5\x89\x8d</b></td>"
        "<td>Drop Files</td><td>7</td><td>02/01/2026 03:04:05</td><td></td>"
        "<td>javascript:alert(1)</td></tr>\n" +
        htmlTail;

    const struct {
        QStringList args;
        int exitCode;
        QByteArray out;
        QByteArray err;
    } cases[] = {
        {{"export", "--format", "csv", workKey_}, 0, csv, ""},
        {{"export", "--format", "txt", workKey_}, 0, txt, ""},
        {{"export", workKey_, "--format", "html"}, 0, html, ""},
        {{"export", "--format", "csv", projectsKey_},
         0,
         "\"Name\",\"Type\",\"Size\",\"Date\",\"Window\",\"URL\"\r\n",
         ""},
        {{"export", "--format", "html", projectsKey_}, 0, htmlHead + htmlTail, ""},
        {{"export", "--format", "csv", "000077000000Gone"},
         1,
         "",
         "The category '000077000000Gone' does not exist\n"},
        {{"list", "000077000000Gone"}, 1, "", "The category '000077000000Gone' does not exist\n"},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, c.err) << c.args.join(' ').toStdString();
    }

    // All categories, newest first.
    const CliRun all = run({"export", "--format", "csv"});
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_TRUE(all.out.startsWith("\"Name\",\"Type\",\"Size\",\"Date\",\"Window\",\"URL\"\r\n"
                                   "\"elsewhere\",\"Text\",\"1\""))
        << all.out.constData();
    EXPECT_TRUE(all.out.endsWith(csv.mid(csv.indexOf("\r\n") + 2))) << all.out.constData();
    EXPECT_EQ(run({"list"}).out, "20260103000000100\tText\t1\t02/01/2026 03:04:05\telsewhere\n"
                                 "202601020304051000\tText\t42\t02/01/2026 03:04:05\t" +
                                     name.toUtf8() +
                                     "\n"
                                     "20260102030405999\tDrop Files\t7\t02/01/2026 03:04:05\t" +
                                     unicodeName.toUtf8() + "\n");
}

// ---- running application, damaged data, usage ---------------------------------------------

TEST_F(CliTest, AddRefusedWhileTheApplicationHoldsTheLock) {
    const CliRun added = run({"add"}, "kept");
    ASSERT_EQ(added.exitCode, 0) << added.err.constData();
    const QString key = QString::fromUtf8(added.out).chopped(1);
    const auto before = snapshot();
    {
        InstanceLock lock(path("runtime"));
        ASSERT_EQ(lock.tryAcquire(), InstanceLock::Result::Acquired);
        const CliRun refused = run({"add", "--category", workKey_}, "new text");
        EXPECT_EQ(refused.exitCode, 3);
        EXPECT_EQ(refused.err, kRunningError);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(snapshot(), before);

        // Reading goes on from the saved files.
        const CliRun listed = run({"list"});
        EXPECT_EQ(listed.exitCode, 0);
        EXPECT_TRUE(listed.out.startsWith(key.toUtf8() + "\tText\t")) << listed.out.constData();
        EXPECT_EQ(run({"show", key}).out, "kept");
        EXPECT_EQ(run({"categories"}).exitCode, 0);
        EXPECT_EQ(run({"export", "--format", "txt"}).exitCode, 0);
        EXPECT_EQ(snapshot(), before);
    }
    // The application is gone: adding works again, and the lock is free afterwards.
    const CliRun later = run({"add"}, "after");
    EXPECT_EQ(later.exitCode, 0) << later.err.constData();
    InstanceLock lock(path("runtime"));
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Acquired);
}

TEST_F(CliTest, DamagedOrMissingStoreGivesTheEngineMessageAndTouchesNothing) {
    const CliRun added = run({"add"}, "some text");
    ASSERT_EQ(added.exitCode, 0) << added.err.constData();
    const QString key = QString::fromUtf8(added.out).chopped(1);
    QFile::remove(treeFile()); // categories then needs its store

    using Stores = std::vector<StoreId>;
    const Stores all{StoreId::Categories, StoreId::Details, StoreId::ClipData,
                     StoreId::NoteData,   StoreId::HotKeys, StoreId::Rules};
    const Stores clip{StoreId::Details, StoreId::ClipData, StoreId::NoteData};
    const struct {
        QStringList args;
        Stores needs;
    } commands[] = {
        {{"list"}, {StoreId::Details}},
        {{"export", "--format", "csv"}, {StoreId::Details}},
        {{"show", key}, clip},
        {{"show", key, "--format", "raw"}, clip},
        {{"categories"}, {StoreId::Categories}},
        {{"add", "--category", workKey_}, all},
    };
    const struct {
        StoreId store;
        bool remove;
    } damages[] = {{StoreId::Details, false},    {StoreId::Details, true},
                   {StoreId::ClipData, false},   {StoreId::NoteData, false},
                   {StoreId::Categories, false}, {StoreId::Rules, true}};
    for (const auto& d : damages) {
        const QString file = storePath(d.store);
        const QByteArray original = fileBytes(file);
        if (d.remove)
            QFile::remove(file);
        else
            writeFileBytes(file, QByteArray("QDB\0\x30\x00\x00\x00short", 13));
        const auto before = snapshot();
        const QByteArray message =
            d.remove ? "Could not find the file " + file.toUtf8() + "\n"
                     : "The file " + file.toUtf8() +
                           " is corrupt. Disable automatic backups and restore.\n";
        for (const auto& c : commands) {
            const CliRun r = run(c.args, "text");
            const std::string what = file.toStdString() + ": " + c.args.join(' ').toStdString();
            EXPECT_EQ(snapshot(), before) << what;
            // Commands that do not need the store work as usual.
            if (std::find(c.needs.begin(), c.needs.end(), d.store) == c.needs.end()) {
                EXPECT_EQ(r.exitCode, 0) << what << r.err.constData();
                continue;
            }
            EXPECT_EQ(r.exitCode, 2) << what;
            EXPECT_EQ(r.err, message) << what;
            EXPECT_EQ(r.out, "") << what;
        }
        EXPECT_TRUE(tmpEmpty()) << file.toStdString();
        writeFileBytes(file, original);
    }
}

TEST_F(CliTest, DataDirectoryFromOptionOrSettings) {
    const CliRun added = run({"add"}, "in the set-up folder");
    ASSERT_EQ(added.exitCode, 0) << added.err.constData();

    // --data-dir wins over the setting.
    const QString other = path("other");
    ASSERT_TRUE(QDir().mkpath(other));
    CliRun r = run({"--data-dir", other, "list"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "Could not find the file " + other.toUtf8() + "/scrapwell.qdb\n");
    r = run({"list", "--data-dir=" + dataDir_ + "/"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.endsWith("\tin the set-up folder\n")) << r.out.constData();

    // Without the setting: the application's default folder, which reading never creates.
    settings().writeString(QStringLiteral("DataDir"), QString());
    r = run({"list"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "Could not find the file " + path("data").toUtf8() + "/Scrapwell/scrapwell.qdb\n");
    EXPECT_TRUE(QDir(path("data")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QDir(other).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

TEST_F(CliTest, UsageErrorsAndHelp) {
    const CliRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: scrapwell-cli [--data-dir DIR] COMMAND"))
        << help.out.constData();
    EXPECT_EQ(help.err, "");
    const QStringList bad[] = {
        {},
        {"frobnicate"},
        {"show"},
        {"show", "a", "b"},
        {"show", "a", "--format", "pdf"},
        {"show", "a", "--format"},
        {"export", workKey_},
        {"export", "--format", "xml"},
        {"list", "a", "b"},
        {"list", "--name", "x"},
        {"categories", "extra"},
        {"add", "extra"},
        {"add", "--category", "a", "--category", "b"},
        {"list", "--verbose"},
    };
    for (const QStringList& args : bad) {
        const CliRun r = run(args, "text");
        EXPECT_EQ(r.exitCode, 64) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "") << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Usage: scrapwell-cli")) << args.join(' ').toStdString();
    }
    EXPECT_TRUE(readStoreFile(storePath(StoreId::Details)).empty());
}

} // namespace
} // namespace scrapwell

// The data-control clipboard against a real compositor and real clipboard programs: wl-copy
// owns the selection, wl-paste reads Scrapwell's.
#include "platform/wayland/waylandclipboard.h"
#include "platform/wayland/waylandconnection.h"
#include "pngbytes.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

// Every wait in these tests is bounded by this: starting a process, the next change notification,
// and a wl-paste run.
constexpr int kWaitMs = 30000;

// Each test gets its own compositor connection, a clipboard on it and a reader of that clipboard.
// Members are built in declaration order and destroyed in reverse, so the connection outlives the
// clipboard and reader that use it, and the temporary folder with the wl-copy input files outlives
// the copiers.
class WaylandClipboardTest : public ::testing::Test {
protected:
    // A failed assertion here stops the test before its body, so no test runs without a reachable
    // compositor, a named data control manager and an active clipboard.
    void SetUp() override {
        ASSERT_TRUE(connection.connected());
        ASSERT_FALSE(connection.dataControlName().isEmpty());
        ASSERT_TRUE(clipboard.active());
    }
    // Each wl-copy is ended and awaited, so no selection owner from this test is still running
    // when the next one starts.
    void TearDown() override {
        for (const auto& copier : copiers) {
            copier->terminate();
            copier->waitForFinished(kWaitMs);
        }
    }

    // A new wl-copy owning the selection with data as type, running to the end of the test
    // (an owner that ends empties the selection, which is a change of its own).
    void copy(const QString& type, const QByteArray& data) {
        // The file index is the number of copiers so far (copy0.in, then copy1.in), so a new copy
        // never overwrites the input of a wl-copy that may still be reading it. Going through a
        // file passes binary data such as PNG bytes unchanged.
        QFile in(dir.filePath(QStringLiteral("copy%1.in").arg(copiers.size())));
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write(data);
        in.close();
        // QProcess is a QObject and cannot be moved, so the vector holds pointers and its growth
        // moves only those.
        auto& copier = copiers.emplace_back(std::make_unique<QProcess>());
        copier->setStandardInputFile(in.fileName());
        // With --foreground, wl-copy stays the owner until terminated; --type sets the one MIME
        // type it offers.
        copier->start(QStringLiteral("wl-copy"),
                      {QStringLiteral("--foreground"), QStringLiteral("--type"), type});
        ASSERT_TRUE(copier->waitForStarted(kWaitMs));
    }
    // wl-paste with args, run to its end while this process serves the clipboard.
    QByteArray paste(const QStringList& args) {
        // qWaitFor keeps the event loop running while waiting, which lets this process answer
        // wl-paste when it owns the selection. A blocking waitForFinished would leave wl-paste
        // waiting on this process.
        QProcess process;
        process.start(QStringLiteral("wl-paste"), args);
        EXPECT_TRUE(process.waitForStarted(kWaitMs));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kWaitMs));
        return process.readAllStandardOutput();
    }
    // before is the count already seen, and the wait holds once at least one more notification has
    // arrived: after the first copy, passing 1 waits for the second.
    bool waitForChange(QSignalSpy& changes, qsizetype before) {
        return QTest::qWaitFor([&] { return changes.count() > before; }, kWaitMs);
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> copiers;
    WaylandConnection connection;
    WaylandClipboard clipboard{connection};
    WaylandClipboardReader reader{clipboard};
};

// Each copy of another program is announced once, at once, and read in its format.
TEST_F(WaylandClipboardTest, CopiesOfAnotherProgramAreAnnouncedAndRead) {
    // The spy exists before the copy starts, so the first notification cannot be missed.
    QSignalSpy changes(&clipboard, &ClipboardNotifier::clipboardChanged);
    // Non-ASCII letters and a line break check that the UTF-8 decoding and the newline survive the
    // read.
    const QString text = QStringLiteral("Gr\u00fc\u00dfe from wl-copy\nsecond line");
    copy(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    ASSERT_TRUE(waitForChange(changes, 0));
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(reader.text(), text);
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::Bitmap));
    // wl-copy owns the selection, so the reader must not treat it as this process's own.
    EXPECT_FALSE(reader.ownedByThisProcess());
    reader.close();

    // The second copy right after the first is seen too, with no window in front.
    copy(QStringLiteral("text/html"), "<p>Second <b>copy</b></p>");
    ASSERT_TRUE(waitForChange(changes, 1));
    // The extra 200 ms gives a duplicate notification time to arrive; the count must still be
    // exactly 2.
    QTest::qWait(200);
    EXPECT_EQ(changes.count(), 2) << "one notification per copy";
    ASSERT_TRUE(reader.open());
    ASSERT_TRUE(reader.hasFormat(ClipboardFormat::Html));
    const std::optional<QByteArray> html = reader.htmlFormat();
    ASSERT_TRUE(html);
    // The reader returns HTML with a header starting with "Version:" ahead of the copied fragment,
    // which must still be inside.
    EXPECT_TRUE(html->startsWith("Version:")) << html->constData();
    EXPECT_TRUE(html->contains("<p>Second <b>copy</b></p>"));
}

// One offered type per case: the name used in test names, the MIME type, its bytes and the format
// it must map to.
struct FormatCase {
    const char* name;
    QString type;
    QByteArray data;
    ClipboardFormat format;
};
// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class WaylandCaptureFormats : public WaylandClipboardTest,
                              public ::testing::WithParamInterface<FormatCase> {};

TEST_P(WaylandCaptureFormats, OfferedTypeBecomesItsClassicFormat) {
    const FormatCase& c = GetParam();
    QSignalSpy changes(&clipboard, &ClipboardNotifier::clipboardChanged);
    copy(c.type, c.data);
    ASSERT_TRUE(waitForChange(changes, 0));
    ASSERT_TRUE(reader.open());
    EXPECT_TRUE(reader.hasFormat(c.format));
    switch (c.format) {
    case ClipboardFormat::Bitmap: {
        const std::optional<QImage> image = reader.bitmap();
        ASSERT_TRUE(image);
        // The size matches the pngBytes(17, 9, ...) image of the png case, so the image was really
        // decoded.
        EXPECT_EQ(image->size(), QSize(17, 9));
        break;
    }
    case ClipboardFormat::FileDrop:
        // Both file list types decode %20 to a space and give plain paths in their order.
        EXPECT_EQ(reader.files(), QStringList({QStringLiteral("/tmp/a b.txt"),
                                               QStringLiteral("/home/x/report.pdf")}));
        // A file list must not also be reported as text.
        EXPECT_FALSE(reader.hasFormat(ClipboardFormat::Text));
        break;
    case ClipboardFormat::RichText:
        EXPECT_EQ(reader.richText(), c.data);
        break;
    // Other formats are checked only by hasFormat above.
    default:
        break;
    }
}

// The gnome case starts with the operation line "copy", which must not be read as a file.
INSTANTIATE_TEST_SUITE_P(
    Types, WaylandCaptureFormats,
    ::testing::Values(FormatCase{"png", QStringLiteral("image/png"),
                                 test::pngBytes(17, 9, Qt::blue), ClipboardFormat::Bitmap},
                      FormatCase{"uriList", QStringLiteral("text/uri-list"),
                                 "file:///tmp/a%20b.txt\r\nfile:///home/x/report.pdf\r\n",
                                 ClipboardFormat::FileDrop},
                      FormatCase{"gnomeFiles", QStringLiteral("x-special/gnome-copied-files"),
                                 "copy\nfile:///tmp/a%20b.txt\nfile:///home/x/report.pdf",
                                 ClipboardFormat::FileDrop},
                      FormatCase{"rtf", QStringLiteral("text/rtf"), "{\\rtf1 hello}",
                                 ClipboardFormat::RichText}),
    [](const auto& info) { return std::string(info.param.name); });

// make builds a fresh QMimeData for each run; the test hands it to the clipboard, which then owns
// it.
struct ServedCase {
    const char* name;
    std::function<QMimeData*()> make;
    // Each type wl-paste must list, with the bytes it must read (null: only listed).
    QList<QPair<QString, QByteArray>> expected;
};
void PrintTo(const ServedCase& c, std::ostream* os) {
    *os << c.name;
}

class WaylandSetClip : public WaylandClipboardTest,
                       public ::testing::WithParamInterface<ServedCase> {};

// A clip put on the clipboard is served in every type an X11 clipboard serves for it.
TEST_P(WaylandSetClip, EveryServedTypeIsListedAndReadable) {
    const ServedCase& c = GetParam();
    QSignalSpy changes(&clipboard, &ClipboardNotifier::clipboardChanged);
    // The raw pointer from make is wrapped at once, so ownership passes straight to the clipboard.
    clipboard.setMimeData(std::unique_ptr<QMimeData>(c.make()));
    // Taking the selection itself raises clipboardChanged, so this process's own clip counts as
    // the first change.
    ASSERT_TRUE(waitForChange(changes, 0)) << "own selection not announced";
    EXPECT_TRUE(reader.ownedByThisProcess());

    // wl-paste prints one type per line, and SkipEmptyParts drops the empty piece after the final
    // newline.
    const QStringList listed = QString::fromUtf8(paste({QStringLiteral("--list-types")}))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const auto& [type, bytes] : c.expected) {
        EXPECT_TRUE(listed.contains(type))
            << qPrintable(type) << " not in " << qPrintable(listed.join(QLatin1Char(' ')));
        // --no-newline keeps wl-paste from appending a newline, so the bytes can be compared
        // exactly.
        const QByteArray read =
            paste({QStringLiteral("--no-newline"), QStringLiteral("--type"), type});
        // A null QByteArray, not merely an empty one, marks encoded image types, where only a
        // non-empty answer is required.
        if (!bytes.isNull())
            EXPECT_EQ(read, bytes) << qPrintable(type);
        else
            EXPECT_FALSE(read.isEmpty()) << qPrintable(type);
    }

    // Another program's copy ends the ownership.
    copy(QStringLiteral("text/plain"), "theirs");
    // Count 1 was the own selection; the wl-copy makes it 2.
    ASSERT_TRUE(waitForChange(changes, 1));
    EXPECT_FALSE(reader.ownedByThisProcess());
}

INSTANTIATE_TEST_SUITE_P(
    Clips, WaylandSetClip,
    ::testing::Values(ServedCase{"text",
                                 [] {
                                     // The text is served under UTF-8 types as two bytes for é,
                                     // but under STRING as the single Latin-1 byte 0xE9.
                                     auto* mime = new QMimeData;
                                     mime->setText(QStringLiteral("caf\u00e9 clip"));
                                     mime->setHtml(QStringLiteral("<b>caf\u00e9</b> clip"));
                                     mime->setData(QStringLiteral("text/rtf"),
                                                   "{\\rtf1 cafe clip}");
                                     return mime;
                                 },
                                 {{QStringLiteral("text/plain"), "caf\xc3\xa9 clip"},
                                  {QStringLiteral("text/plain;charset=utf-8"), "caf\xc3\xa9 clip"},
                                  {QStringLiteral("UTF8_STRING"), "caf\xc3\xa9 clip"},
                                  {QStringLiteral("TEXT"), "caf\xc3\xa9 clip"},
                                  {QStringLiteral("STRING"), "caf\xe9 clip"},
                                  {QStringLiteral("text/html"), "<b>caf\xc3\xa9</b> clip"},
                                  {QStringLiteral("text/rtf"), "{\\rtf1 cafe clip}"}}},
                      ServedCase{"image",
                                 [] {
                                     auto* mime = new QMimeData;
                                     // A single 5 by 4 RGB32 image must be served as PNG, BMP and
                                     // JPEG.
                                     QImage image(5, 4, QImage::Format_RGB32);
                                     image.fill(Qt::yellow);
                                     mime->setImageData(image);
                                     return mime;
                                 },
                                 {{QStringLiteral("image/png"), QByteArray()},
                                  {QStringLiteral("image/bmp"), QByteArray()},
                                  {QStringLiteral("image/jpeg"), QByteArray()}}},
                      ServedCase{"files",
                                 [] {
                                     auto* mime = new QMimeData;
                                     // The plain-text form is the URL without the CRLF that ends
                                     // the uri-list line.
                                     mime->setUrls(
                                         {QUrl::fromLocalFile(QStringLiteral("/tmp/one file"))});
                                     mime->setData(QStringLiteral("x-special/gnome-copied-files"),
                                                   "copy\nfile:///tmp/one%20file");
                                     return mime;
                                 },
                                 {{QStringLiteral("text/uri-list"), "file:///tmp/one%20file\r\n"},
                                  {QStringLiteral("x-special/gnome-copied-files"),
                                   "copy\nfile:///tmp/one%20file"},
                                  {QStringLiteral("text/plain"), "file:///tmp/one%20file"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader of this process's own clip does not ask the compositor (it would wait for itself).
TEST_F(WaylandClipboardTest, OwnClipIsReadFromMemory) {
    QSignalSpy changes(&clipboard, &ClipboardNotifier::clipboardChanged);
    auto mime = std::make_unique<QMimeData>();
    // 3 MiB of 'x' is compared whole, so a read cut short anywhere fails.
    const QByteArray big(3 * 1024 * 1024, 'x');
    mime->setText(QString::fromLatin1(big));
    clipboard.setMimeData(std::move(mime));
    ASSERT_TRUE(waitForChange(changes, 0));
    ASSERT_TRUE(reader.open());
    EXPECT_TRUE(reader.ownedByThisProcess());
    EXPECT_EQ(reader.text(), QString::fromLatin1(big));
}

} // namespace

namespace {

// An owner that never answers (a second connection of this process, whose events are not read
// while the reader waits) costs the reader its time-out, then reads as not delivered.
TEST_F(WaylandClipboardTest, StalledOwnerTimesOutAsNotDelivered) {
    // This connection's events are never dispatched in this test, so its clipboard takes the
    // selection but never answers a request to send.
    WaylandConnection otherConnection;
    WaylandClipboard other(otherConnection);
    QSignalSpy changes(&clipboard, &ClipboardNotifier::clipboardChanged);
    auto mime = std::make_unique<QMimeData>();
    mime->setText(QStringLiteral("never sent"));
    other.setMimeData(std::move(mime));
    // The fixture's clipboard sees the other connection's selection as another program's copy.
    ASSERT_TRUE(waitForChange(changes, 0));
    ASSERT_TRUE(reader.open());
    EXPECT_FALSE(reader.ownedByThisProcess());
    // The offer announces text even though its bytes never come.
    EXPECT_TRUE(reader.hasFormat(ClipboardFormat::Text)) << "announced";
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(reader.text().has_value());
    // With T as the time-out, the failed read must take from T minus 100 ms to under 3T: it waited
    // out the time-out and then gave up.
    EXPECT_GE(timer.elapsed(), WaylandClipboard::kReadTimeoutMs - 100);
    EXPECT_LT(timer.elapsed(), 3 * WaylandClipboard::kReadTimeoutMs);
}

} // namespace

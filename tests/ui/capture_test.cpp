// The capture wired into the main window: clipboard notifications, Timer1 and the capture menu
// item, with a scripted clipboard and desktop on the offscreen platform.

#include "content/bmp.h"
#include "content/editcache.h"
#include "fakedesktop.h"
#include "model/note.h"
#include "rules/rules.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"
#include "ui/getcomments.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace scrapwell {
namespace {

using namespace test::parts;

constexpr WindowHandle kEditor = 500;

class MainWindowCaptureTest : public ::testing::Test, protected test::FakeDesktop {
protected:
    void SetUp() override {
        windows.addWindow({kEditor, "letter.txt - Editor", "gedit"});
        windows.setForeground(kEditor);
    }
    std::unique_ptr<TfrmMain> start() {
        auto w = std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop});
        EXPECT_FALSE(w->startupFailed()) << messages.messages().join('|').toStdString();
        return w;
    }
    void copyText(const QString& text) {
        clipboard.clear();
        clipboard.setText(text);
        notifier.notifyChange();
    }
    std::vector<DetailRecord> clips() {
        return test::detailRecords(profile.dataFile(QStringLiteral("scrapwell.qdb")));
    }

    test::TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
};

TEST_F(MainWindowCaptureTest, NotificationBecomesAClipOnTopOfTheList) {
    auto w = start();
    w->show();
    ASSERT_NE(w->capture(), nullptr);
    EXPECT_EQ(chain.count(FakeClipboardViewerChain::Kind::Join), 1);
    ASSERT_TRUE(Timer1(*w)->isActive());
    EXPECT_EQ(Timer1(*w)->interval(), 500);
    const int rowsBefore = clipList(*w)->rowCount();

    copyText("Dear reader,\tthanks");
    ASSERT_EQ(clipList(*w)->rowCount(), rowsBefore + 1);
    const ClipListRow& row = clipList(*w)->row(0);
    EXPECT_EQ(row.caption, "Dear reader, thanks");
    EXPECT_EQ(row.window, "letter.txt - Editor");
    EXPECT_EQ(row.type, "Text");
    EXPECT_EQ(w->capture()->CopyCount, 1);
    EXPECT_TRUE(Timer1(*w)->isActive());
    EXPECT_EQ(w->shownItemIndex(), -1);

    chain.clearCalls();
    action(*w, "mnuReconnect")->trigger();
    EXPECT_EQ(chain.count(FakeClipboardViewerChain::Kind::Leave), 1);
    EXPECT_EQ(chain.count(FakeClipboardViewerChain::Kind::Join), 1);

    // Copied inside the main window: no clip.
    windows.setForeground(w->mainWindow());
    ASSERT_NE(w->mainWindow(), kNoWindow);
    copyText("inside");
    EXPECT_EQ(clipList(*w)->rowCount(), rowsBefore + 1);
    w->close();

    // Stored in the default category, in the files the stores wrote at the end of the run.
    w.reset();
    const std::vector<DetailRecord> stored = clips();
    ASSERT_EQ(stored.size(), std::size_t(rowsBefore + 1));
    EXPECT_EQ(stored.back().name, "Dear reader, thanks");
    EXPECT_EQ(stored.back().category, settings.readString("DefCat").trimmed());
}

TEST_F(MainWindowCaptureTest, CaptureMenuItemSwitchesAndIsRemembered) {
    {
        auto w = start();
        ASSERT_TRUE(action(*w, "mnuCapOn")->isCheckable());
        EXPECT_TRUE(action(*w, "mnuCapOn")->isChecked());
        EXPECT_EQ(action(*w, "mnuCapOn")->text(), "Capture O&n");
        action(*w, "mnuCapOn")->trigger();
        EXPECT_FALSE(action(*w, "mnuCapOn")->isChecked());
        EXPECT_EQ(settings.readString("CaptureOff"), "1");
        const int rows = clipList(*w)->rowCount();
        copyText("not while off");
        EXPECT_EQ(clipList(*w)->rowCount(), rows);
        EXPECT_EQ(w->capture()->CopyCount, 1);
        w->close();
    }
    {
        // The next run starts with capture off.
        auto w = start();
        EXPECT_FALSE(action(*w, "mnuCapOn")->isChecked());
        EXPECT_FALSE(w->capture()->captureOn());
        action(*w, "mnuCapOn")->trigger();
        EXPECT_TRUE(action(*w, "mnuCapOn")->isChecked());
        EXPECT_EQ(settings.readString("CaptureOff"), "0");
        copyText("on again");
        w->close();
    }
    QStringList names;
    for (const DetailRecord& clip : clips())
        names.append(clip.name);
    EXPECT_TRUE(names.contains("on again"));
    EXPECT_FALSE(names.contains("not while off"));
}

// A screenshot-sized picture is stored as its exact BMP and shown, and what stays in memory
// afterwards is the viewer's one decoded copy: the capture's decoded and encoded copies are gone
// and the pane's pixmap shares the viewer's pixels.
TEST_F(MainWindowCaptureTest, ALargePictureIsStoredExactlyAndKeptOnceWhenShown) {
#ifndef __GLIBC__
    GTEST_SKIP() << "counts the heap in use through glibc";
#else
    const auto heapInUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return qint64(m.uordblks + m.hblkhd);
    };
    const auto copyPicture = [&](const QImage& image) {
        clipboard.clear();
        clipboard.setBitmap(image);
        notifier.notifyChange();
        // The clipboard's owner keeps its picture, not this process.
        clipboard.setBitmap(QImage());
        clipboard.clear();
        QCoreApplication::processEvents();
    };
    auto w = start();
    w->resize(900, 700);
    w->show();
    // The pane's first picture sets up what every later one uses.
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    copyPicture(small);

    QImage shot(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shot.scanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            line[x] = qRgb(x & 0xff, (y * 3) & 0xff, ((x ^ y) * 7) & 0xff);
    }
    // Encoded from another pixel format than the capture's, as a cross-check of the bytes.
    const QByteArray expected = writeBmp(shot.convertToFormat(QImage::Format_RGB888));
    const qint64 before = heapInUse();
    copyPicture(shot.copy());
    const qint64 added = heapInUse() - before;

    ASSERT_EQ(clipList(*w)->row(0).type, "Bitmap");
    {
        const std::string key = clipList(*w)->row(0).clipKey.toStdString();
        std::string stored;
        ASSERT_TRUE(w->stores().ClipData.LocateKey(key));
        w->stores().ClipData.ReadItem(stored);
        EXPECT_TRUE(QByteArray::fromStdString(stored) == expected) << "the stored BMP changed";
        EXPECT_EQ(clipList(*w)->row(0).size, QString::number(expected.size()));
    }

    ASSERT_TRUE(ImageView(*w)->isVisibleTo(w.get()));
    EXPECT_TRUE(w->shownImage() == shot);
    // One decoded picture (32 MiB) and small change; each further copy of the picture, decoded
    // or encoded, would be another 24-32 MiB.
    const qint64 picture = shot.sizeInBytes();
    EXPECT_LT(added, picture + picture / 4)
        << "held after showing: " << added / (1 << 20) << " MiB for a picture of "
        << picture / (1 << 20) << " MiB";

    // Each scaling draws from that one copy; what it keeps is at most the pane's size.
    for (const ImageScaleMode mode :
         {ImageScaleMode::FitDown, ImageScaleMode::Stretch, ImageScaleMode::Natural}) {
        w->applyImageScale(mode);
        QWidget* view = ImageView(*w)->viewport();
        {
            QImage seen(view->size(), QImage::Format_RGB32);
            view->render(&seen);
            if (mode == ImageScaleMode::Natural)
                for (const QPoint at : {QPoint(0, 0), QPoint(101, 37), QPoint(250, 180)})
                    EXPECT_EQ(seen.pixel(at), shot.pixel(at)) << at.x() << ',' << at.y();
        }
        const QPixmap pane = ImageViewer(*w)->pixmap();
        EXPECT_EQ(pane.size(), shot.size()) << int(mode);
        EXPECT_EQ(pane.toImage().constBits(), w->shownImage().constBits())
            << int(mode) << ": the pane holds a second decoded copy";
        EXPECT_LT(heapInUse() - before, picture + picture / 4) << int(mode);
    }
    w->close();
#endif
}

// A data folder whose stores cannot be written (here by their own test: no write permission
// for the owner): one warning at start, capture off for the run, and nothing at the close.
TEST_F(MainWindowCaptureTest, ReadOnlyDataWarnsOnceCapturesNothingAndClosesWithoutAMessage) {
    {
        auto w = start();
        w->close();
    }
    QMap<QString, QByteArray> before;
    for (const QFileInfo& f : QDir(profile.dataDir()).entryInfoList({"*.qdb"}, QDir::Files)) {
        before.insert(f.fileName(), test::fileBytes(f.filePath()));
        ASSERT_TRUE(QFile::setPermissions(f.filePath(), QFile::ReadOwner | QFile::ReadGroup));
    }
    ASSERT_EQ(before.size(), 6);
    messages.clear();

    auto w = start();
    w->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->dataReadOnly());
    ASSERT_EQ(messages.messages().size(), 1) << messages.messages().join('|').toStdString();
    const ScriptedUserMessages::Shown warning = messages.shown().front();
    EXPECT_EQ(warning.icon, MessageIcon::Warning);
    EXPECT_TRUE(warning.text.contains(profile.dataDir())) << warning.text.toStdString();
    EXPECT_TRUE(warning.text.contains("Capture is off")) << warning.text.toStdString();
    EXPECT_FALSE(action(*w, "mnuCapOn")->isChecked());
    EXPECT_FALSE(action(*w, "mnuCapOn")->isEnabled());
    EXPECT_FALSE(w->capture()->captureOn());

    const int rows = clipList(*w)->rowCount();
    copyText("copied while read-only");
    copyText("and again");
    EXPECT_EQ(clipList(*w)->rowCount(), rows);
    // The settings loaded again after the Options dialog do not switch it back on.
    w->applyCapture(true);
    EXPECT_FALSE(w->capture()->captureOn());
    w->close();
    w.reset();
    EXPECT_EQ(messages.messages().size(), 1) << messages.messages().join('|').toStdString();
    // The user's own choice stays for the next run.
    EXPECT_EQ(settings.readString("CaptureOff"), "0");
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(test::fileBytes(profile.dataFile(it.key())), it.value())
            << it.key().toStdString();
}

TEST_F(MainWindowCaptureTest, NothingIsCapturedOnceTheCloseBegan) {
    auto w = start();
    w->show();
    w->close();
    copyText("after close");
    EXPECT_EQ(w->capture()->CopyCount, 0);
    // The next tick finds the close begun and stops the timer.
    QTimer wait;
    wait.setSingleShot(true);
    QObject::connect(&wait, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    wait.start(700);
    QCoreApplication::exec();
    EXPECT_FALSE(Timer1(*w)->isActive());
    EXPECT_TRUE(browser.calls().isEmpty());
}

TEST_F(MainWindowCaptureTest, TimerTickAsksTheBrowserInFront) {
    auto w = start();
    windows.addWindow({600, "Home - Microsoft Internet Explorer", "iexplore.exe"});
    windows.setForeground(600);
    browser.setAnsweringServices({"Iexplore"});
    const int detailsCache = w->stores().Details.CacheSize();
    const int rulesCache = w->stores().Rules.CacheSize();
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(2000);
    QObject::connect(Timer1(*w), &QTimer::timeout, [&] {
        if (!browser.calls().isEmpty())
            QCoreApplication::exit(0);
    });
    ASSERT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(browser.calls().first(), "open Iexplore WWW_GetWindowInfo");
    // The tick tuned the caches of the stores, all but the rules.
    EXPECT_EQ(std::abs(w->stores().Details.CacheSize() - detailsCache), 1024);
    EXPECT_EQ(w->stores().Rules.CacheSize(), rulesCache);
    EXPECT_FALSE(Timer1(*w)->isActive());
    browser.deliverReply(R"("http://home.example/","Home")");
    EXPECT_TRUE(Timer1(*w)->isActive());
    EXPECT_EQ(w->capture()->BrowserURL, "http://home.example/");
    w->close();
}

TEST_F(MainWindowCaptureTest, AppendClipsMenuItemJoinsCopiesIntoTheNewestClip) {
    auto w = start();
    w->show();
    copyText("first line");
    const std::size_t before = w->stores().Details.ItemCount();
    const int rows = clipList(*w)->rowCount();
    const QString target = clipList(*w)->row(0).clipKey;

    action(*w, "mnuAppendClips")->trigger();
    ASSERT_TRUE(action(*w, "mnuAppendClips")->isChecked());
    copyText("second line");
    EXPECT_EQ(std::size_t(w->stores().Details.ItemCount()), before);
    EXPECT_EQ(clipList(*w)->rowCount(), rows);
    qdb::TQDB& data = w->stores().ClipData;
    ASSERT_TRUE(data.LocateKey(target.toStdString()));
    std::string content;
    data.ReadItem(content);
    EditCache joined;
    joined.load(QByteArray::fromStdString(content));
    EXPECT_EQ(joined.plainText(), "first line\r\nsecond line");

    // Unchecked again: the next copy is a clip of its own.
    action(*w, "mnuAppendClips")->trigger();
    copyText("third line");
    EXPECT_EQ(std::size_t(w->stores().Details.ItemCount()), before + 1);
    EXPECT_EQ(clipList(*w)->row(0).caption, "third line");
    w->close();
}

TEST_F(MainWindowCaptureTest, RulesOfTheDataDirectoryIgnoreAndRewrite) {
    auto w = start();
    w->show();
    const QString home = w->defaultCategoryKey();
    const auto addRule = [&](const QString& name, const QString& value, const QString& category,
                             const QString& search, const QString& replace) {
        RuleRecord rule;
        rule.field1 = kFieldText;
        rule.op1 = kOpContains;
        rule.value1 = value;
        rule.targetCategory = category;
        rule.searchList = search;
        rule.replaceList = replace;
        const QByteArray bytes = serializeRuleRecord(rule);
        w->stores().Rules.AddItem(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                  name.toStdString());
    };
    addRule("drop secrets", "secret", {}, {}, {});
    addRule("rewrite", "colour", home, "colou?r\r", "hue\r");
    addRule("broken", "broken", home, "(\r", "x\r");
    addRule("runaway", "aab", home, "(a|aa)*(?!)\r", "x\r");
    ASSERT_TRUE(writeRuleOrder(w->dataDir(), {"drop secrets", "rewrite", "broken", "runaway"}));

    const std::size_t before = w->stores().Details.ItemCount();
    copyText("a secret note");
    EXPECT_EQ(std::size_t(w->stores().Details.ItemCount()), before);

    copyText("the colour red");
    ASSERT_EQ(std::size_t(w->stores().Details.ItemCount()), before + 1);
    EXPECT_EQ(clipList(*w)->row(0).caption, "the hue red");
    EXPECT_EQ(w->clipCreator().editCache().plainText(), "the hue red");

    messages.clear();
    copyText("broken expression");
    EXPECT_EQ(std::size_t(w->stores().Details.ItemCount()), before + 1);
    ASSERT_EQ(messages.messages().size(), 1);

    // Just under the engine's limit at every start position of a long clip: the rewrite as
    // a whole runs out of time, is reported like a runaway expression and stores nothing.
    messages.clear();
    copyText((QString(26, QChar('a')) + QChar('b')).repeated(1000));
    EXPECT_EQ(std::size_t(w->stores().Details.ItemCount()), before + 1);
    EXPECT_EQ(messages.messages(), QStringList{"match limit exceeded"});
    w->close();
}

TEST_F(MainWindowCaptureTest, PromptingRuleAsksForCommentsInItsDialog) {
    enablePasting();
    auto w = start();
    w->show();
    RuleRecord rule;
    rule.field1 = kFieldText;
    rule.op1 = kOpContains;
    rule.value1 = "remember";
    rule.targetCategory = w->defaultCategoryKey();
    rule.prompt = true;
    const QByteArray bytes = serializeRuleRecord(rule);
    w->stores().Rules.AddItem(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                              "ask");
    ASSERT_TRUE(writeRuleOrder(w->dataDir(), {"ask"}));

    // Answers the dialog once its modal loop runs; cancels when pressOk is false. The capture
    // processes pending events before it asks, so wait for the dialog rather than the next turn
    // of the event loop.
    QString caption, label;
    bool activated = false;
    int waited = 0;
    QTimer poll;
    poll.setInterval(5);
    const auto answerWith = [&](const QString& text, bool pressOk) {
        poll.disconnect();
        QObject::connect(&poll, &QTimer::timeout, [&, text, pressOk] {
            auto* dialog = dynamic_cast<TfrmGetComments*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Brought to the front once shown, over the program the copy came from.
            activated = false;
            for (const FakeDesktopInput::Call& call : input.calls())
                activated = activated || (call.kind == FakeDesktopInput::Call::Kind::Activate &&
                                          call.window == WindowHandle(dialog->winId()));
            if (!activated && ++waited < 40)
                return;
            waited = 0;
            poll.stop();
            caption = dialog->windowTitle();
            label = dialog->Label->text();
            EXPECT_TRUE(dialog->Memo->toPlainText().isEmpty());
            EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
            dialog->Memo->setPlainText(text);
            if (pressOk)
                dialog->btnOK->click();
            else
                dialog->reject();
        });
        poll.start();
    };
    const auto noteOfTopClip = [&]() -> std::optional<QString> {
        qdb::TQDB& notes = w->stores().NoteData;
        if (!notes.LocateKey(clipList(*w)->row(0).clipKey.toStdString()))
            return std::nullopt;
        std::string note;
        notes.ReadItem(note);
        return decodeNote(QByteArrayView(note.data(), qsizetype(note.size())));
    };

    answerWith("met at the fair\nphone her", true);
    copyText("remember Anna");
    EXPECT_EQ(caption, "Scrapwell Comments");
    EXPECT_TRUE(activated);
    EXPECT_EQ(label, "This clip matches a rule with an action to prompt for comments");
    EXPECT_EQ(clipList(*w)->row(0).caption, "remember Anna");
    EXPECT_EQ(noteOfTopClip(), QString("met at the fair\nphone her"));

    // Closing the dialog any other way keeps the clip without a note.
    answerWith("not kept", false);
    copyText("remember Bob");
    EXPECT_EQ(clipList(*w)->row(0).caption, "remember Bob");
    EXPECT_EQ(noteOfTopClip(), std::nullopt);
    w->close();
}

} // namespace
} // namespace scrapwell

#include "capture/capturepipeline.h"
#include "capture/clipcreation.h"
#include "content/editcache.h"
#include "content/imagecache.h"
#include "data/datastores.h"
#include "model/detailrecord.h"
#include "model/note.h"
#include "platform/fake/fakebrowserinquiry.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakeclipboardchain.h"
#include "platform/fake/fakedesktopwindows.h"
#include "platform/fake/fakesoundplayer.h"
#include "scriptedmessages.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"

#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace scrapwell;

namespace {

constexpr WindowHandle kMain = 1;
constexpr WindowHandle kEditor = 2;
constexpr WindowHandle kNext = 77;
const QString kDefault = QStringLiteral("000001000000Default");
const QString kWorkCategory = QStringLiteral("000002000000Work");

struct FixedClock : ClipClock {
    QDateTime currentDateTime() const override { return {QDate(2026, 3, 1), QTime(10, 0, 0)}; }
    quint32 tickCount() const override { return 1000; }
};

struct RecordingHost : CaptureHost {
    bool timerOn = true;
    QList<bool> timerCalls;
    bool copying = false;
    int processed = 0;
    int saves = 0;
    int resets = 0;
    int tunings = 0;
    void setTimerEnabled(bool on) override {
        timerOn = on;
        timerCalls.append(on);
    }
    WindowHandle mainWindow() override { return kMain; }
    bool copyingClip() override { return copying; }
    QString defaultCategoryKey() override { return kDefault; }
    void processPendingEvents() override { ++processed; }
    void saveStores() override { ++saves; }
    void resetShownItem() override { ++resets; }
    void tuneStoreCaches() override { ++tunings; }
};

struct ScriptedRules : CaptureRules {
    RuleOutcome outcome{kWorkCategory};
    bool replaceFails = false;
    bool throwStoreError = false;
    struct Asked {
        QString name, window;
        int typeCode;
        QString text, url;
    };
    QList<Asked> asked;
    RuleOutcome ApplyRules(const QString& name, const QString& window, int typeCode,
                           const QString& text, const QString& url) override {
        asked.append({name, window, typeCode, text, url});
        if (throwStoreError)
            throw std::runtime_error("Rules store damaged");
        return outcome;
    }
    std::optional<QString> ReplaceByList(const QString& text, const QString& searchList,
                                         const QString& replaceList) override {
        if (replaceFails)
            return std::nullopt;
        QString out = text;
        return out.replace(searchList.chopped(1), replaceList.chopped(1));
    }
};

struct StoredClip {
    QString key;
    DetailRecord record;
    QByteArray content;
    QString note;
};

class CaptureFixture : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(stores.open(tmp.path()).ok);
        windows.addWindow({kMain, "Scrapwell", "scrapwell"});
        windows.addWindow({kEditor, "notes.txt - Editor", "gedit"});
        windows.setForeground(kEditor);
        chain.setNextViewerOnJoin(kNext);
        pipeline.joinChain();
        chain.clearCalls();
        pipeline.setRules(&rules);
    }

    // One notification with the clipboard as the test left it.
    CaptureResult copy() { return pipeline.CaptureClipboard(); }
    CaptureResult copyText(const QString& text) {
        clipboard.clear();
        clipboard.setText(text);
        return copy();
    }

    std::vector<StoredClip> clips() {
        std::vector<std::string> keys;
        stores.Details.ListKeys(keys);
        std::vector<StoredClip> out;
        for (const std::string& key : keys) {
            StoredClip clip;
            clip.key = QString::fromStdString(key);
            std::string bytes;
            stores.Details.LocateKey(key);
            stores.Details.ReadItem(bytes);
            clip.record = parseDetailRecord(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
            if (stores.ClipData.LocateKey(key)) {
                stores.ClipData.ReadItem(bytes);
                clip.content = QByteArray(bytes.data(), qsizetype(bytes.size()));
            }
            if (stores.NoteData.LocateKey(key)) {
                stores.NoteData.ReadItem(bytes);
                clip.note = decodeNote(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
            }
            out.push_back(clip);
        }
        return out;
    }

    // The notification went to the next viewer once and the timer is back on.
    void expectClosedOut(const char* label) {
        EXPECT_EQ(chain.count(FakeClipboardViewerChain::Kind::PassOnDraw), 1) << label;
        ASSERT_FALSE(chain.calls().isEmpty()) << label;
        EXPECT_EQ(chain.calls().back().nextViewer, kNext) << label;
        ASSERT_FALSE(host.timerCalls.isEmpty()) << label;
        EXPECT_FALSE(host.timerCalls.front()) << label;
        EXPECT_TRUE(host.timerOn) << label;
        EXPECT_FALSE(clipboard.isOpen()) << label;
    }

    QTemporaryDir tmp;
    DataStores stores;
    EditCache editCache;
    ImageCache imageCache;
    ScriptedUserMessages messages;
    FixedClock clock;
    ClipCreator creator{
        {stores.Details, stores.ClipData, stores.NoteData}, editCache, imageCache, messages, clock};
    FakeClipboardReader clipboard;
    FakeClipboardViewerChain chain;
    FakeDesktopWindows windows;
    FakeBrowserInquiry browser;
    FakeSoundPlayer sound;
    RecordingHost host;
    ScriptedRules rules;
    LoadedSettings settings;
    MemorySettingsBackend backend;
    CapturePipeline pipeline{{clipboard, chain, windows, browser, sound, creator, editCache,
                              imageCache, host, messages, settings, backend}};
};

QImage picture(int width, int height, QColor colour = QColor(20, 120, 220)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

const QByteArray kRtf = R"({\rtf1\ansi {\b Bold} words\par})";

} // namespace

TEST_F(CaptureFixture, EveryPathPassesOnOnceAndRestartsTheTimer) {
    struct Case {
        const char* label;
        std::function<void(CaptureFixture&)> arrange;
        CaptureResult result;
        std::size_t clips;
        int copyCount;
        bool saved; // the close-out ran
    };
    const std::vector<Case> cases = {
        {"text stored", [](CaptureFixture& f) { f.clipboard.setText("hello"); },
         CaptureResult::Stored, 1, 1, true},
        {"capture off",
         [](CaptureFixture& f) {
             f.clipboard.setText("hello");
             f.pipeline.setCaptureOn(false);
         },
         CaptureResult::CaptureOff, 0, 1, false},
        {"own write (CopyingClip)",
         [](CaptureFixture& f) {
             f.clipboard.setText("hello");
             f.host.copying = true;
         },
         CaptureResult::OwnWrite, 0, 1, false},
        {"own write (owner is this process)",
         [](CaptureFixture& f) {
             f.clipboard.setText("hello");
             f.clipboard.setOwnedByThisProcess(true);
         },
         CaptureResult::OwnWrite, 0, 1, false},
        {"own window",
         [](CaptureFixture& f) {
             f.clipboard.setText("hello");
             f.windows.setForeground(kMain);
         },
         CaptureResult::OwnWindow, 0, 1, false},
        {"password",
         [](CaptureFixture& f) {
             f.clipboard.setText("hunter2");
             f.clipboard.setPasswordHint(true);
         },
         CaptureResult::Password, 0, 0, false},
        {"no opening at all",
         [](CaptureFixture& f) {
             f.clipboard.setText("hello");
             f.clipboard.failOpens(-1);
         },
         CaptureResult::NotReadable, 0, 1, true},
        {"source cannot be read",
         [](CaptureFixture& f) {
             f.clipboard.setText("hello");
             f.clipboard.setHtmlFormat("StartHTML:00000000\r\n<p>hello</p>");
             f.clipboard.failOpens(2);
         },
         CaptureResult::Stored, 1, 1, true},
        {"nothing offered", [](CaptureFixture&) {}, CaptureResult::NoFormat, 0, 1, true},
        {"only files with IgnoreHDROPS",
         [](CaptureFixture& f) {
             f.clipboard.setFiles({"/tmp/a"});
             f.settings.ignoreHDROPS = true;
         },
         CaptureResult::NoFormat, 0, 1, true},
        {"text undeliverable",
         [](CaptureFixture& f) {
             f.clipboard.setText("x");
             f.clipboard.setUndeliverable(ClipboardFormat::Text);
         },
         CaptureResult::NotReadable, 0, 1, true},
        {"duplicate text",
         [](CaptureFixture& f) {
             f.clipboard.setText("same");
             f.pipeline.LastCapturedText = "same";
         },
         CaptureResult::Duplicate, 0, 1, true},
        {"duplicate RTF (passed on at the end)",
         [](CaptureFixture& f) {
             f.clipboard.setRichText(kRtf);
             f.clipboard.setText("Bold words");
             EditCache probe;
             probe.pasteRichText(kRtf);
             f.pipeline.LastCapturedText = probe.plainText();
         },
         CaptureResult::Duplicate, 0, 1, true},
        {"too large",
         [](CaptureFixture& f) {
             f.clipboard.setText("hello");
             f.settings.ignoreText = true;
             f.settings.textSize = 3;
         },
         CaptureResult::TooLarge, 0, 1, true},
        {"ignored by a rule",
         [](CaptureFixture& f) {
             f.clipboard.setText("hello");
             f.rules.outcome.ignore = true;
         },
         CaptureResult::IgnoredByRule, 0, 1, true},
        {"rules store error",
         [](CaptureFixture& f) {
             f.clipboard.setText("hello");
             f.rules.throwStoreError = true;
         },
         CaptureResult::Failed, 0, 1, false},
    };
    for (const Case& c : cases) {
        CaptureFixture& f = *this;
        // A fresh start for each case: settings, switch, flags and counters.
        clipboard.clear();
        clipboard.failOpens(0);
        clipboard.setOwnedByThisProcess(false);
        windows.setForeground(kEditor);
        settings = LoadedSettings{};
        pipeline.setCaptureOn(true);
        pipeline.CopyCount = 0;
        pipeline.LastCapturedText.clear();
        rules.outcome = RuleOutcome{kWorkCategory};
        rules.throwStoreError = false;
        host = RecordingHost{};
        chain.clearCalls();
        for (const StoredClip& clip : clips()) {
            stores.Details.LocateKey(clip.key.toStdString());
            stores.Details.RemoveItem();
        }
        c.arrange(f);
        EXPECT_EQ(copy(), c.result) << c.label;
        EXPECT_EQ(clips().size(), c.clips) << c.label;
        EXPECT_EQ(pipeline.CopyCount, c.copyCount) << c.label;
        EXPECT_EQ(host.saves, c.saved ? 1 : 0) << c.label;
        expectClosedOut(c.label);
    }
    // The store error reached the user.
    EXPECT_TRUE(messages.messages().contains("Rules store damaged"));
}

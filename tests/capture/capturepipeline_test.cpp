/*
 * Tests how CapturePipeline handles a clipboard change notification. The fixture gives it fakes
 * for the clipboard, the viewer chain, desktop windows, browser inquiry, sound and input, plus a
 * real ClipCreator writing into DataStores in a temporary directory. Each test sets the clipboard
 * and settings, then calls CaptureClipboard, ClipboardHook or Timer1Timer. It checks the
 * CaptureResult, the clips read back from the stores and the calls the fakes recorded.
 * LastCapturedText, CopyCount, stored clips and host counters carry over between calls within one
 * test, so table-driven tests reset the ones each case depends on before arranging it.
 */
#include "capture/capturepipeline.h"
#include "capture/capturetext.h"
#include "capture/clipcreation.h"
#include "content/bmp.h"
#include "content/editcache.h"
#include "content/imagecache.h"
#include "data/datastores.h"
#include "model/detailrecord.h"
#include "model/note.h"
#include "platform/fake/fakebrowserinquiry.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakeclipboardchain.h"
#include "platform/fake/fakedesktopinput.h"
#include "platform/fake/fakedesktopwindows.h"
#include "platform/fake/fakesoundplayer.h"
#include "platform/keystring.h"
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

// kMain is what the host reports as the main window, so having it in front gives OwnWindow.
// kEditor is in front by default and its title becomes record.window. kNext is what the fake chain
// returns on join, so every pass-on is expected to go to it.
constexpr WindowHandle kMain = 1;
constexpr WindowHandle kEditor = 2;
constexpr WindowHandle kNext = 77;
// Category keys, compared only for equality: kDefault comes from the host when no rules are set,
// and kWorkCategory is the category of the scripted outcome.
const QString kDefault = QStringLiteral("000001000000Default");
const QString kWorkCategory = QStringLiteral("000002000000Work");

// Every clip in a test is created at the same time and tick. The tests that read after.back()
// therefore depend on keys created within one second and tick listing in creation order.
struct FixedClock : ClipClock {
    QDateTime currentDateTime() const override { return {QDate(2026, 3, 1), QTime(10, 0, 0)}; }
    quint32 tickCount() const override { return 1000; }
};

// Counts every host call. timerCalls keeps each setTimerEnabled argument in order, so
// expectClosedOut can check that the first was off and the last state is on; saves counts
// close-outs that ran.
struct RecordingHost : CaptureHost {
    bool timerOn = true;
    QList<bool> timerCalls;
    bool copying = false;
    int processed = 0;
    int saves = 0;
    int resets = 0;
    int tunings = 0;
    // Keeps both the last state and the history, because nested and late-reply tests look at the
    // timer in the middle of a capture.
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
    // Forwards to onPickerHotKey so a test can see when the hotkey changes relative to the
    // recorded input calls; with no callback set it does nothing.
    void setPastePickerHotKeyActive(bool active) override {
        if (onPickerHotKey)
            onPickerHotKey(active);
    }
    std::function<void(bool)> onPickerHotKey;
};

// Returns one fixed outcome for every query and appends each query to asked, so asked[i] is the
// i-th capture that reached the rules. throwStoreError makes ApplyRules throw, which the pipeline
// reports as Failed and shows to the user.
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
    // chopped(1) drops the last character of each list; the tests end both lists with CR, so
    // "secret\r" and "[hidden]\r" replace "secret" with "[hidden]". replaceFails returns nullopt,
    // which the pipeline turns into RuleFailed.
    std::optional<QString> ReplaceByList(const QString& text, const QString& searchList,
                                         const QString& replaceList) override {
        if (replaceFails)
            return std::nullopt;
        QString out = text;
        return out.replace(searchList.chopped(1), replaceList.chopped(1));
    }
};

// One clip put back together from the three stores by its key; content and note stay empty when
// that store has no entry for the key.
struct StoredClip {
    QString key;
    DetailRecord record;
    QByteArray content;
    QString note;
};

class CaptureFixture : public ::testing::Test {
public:
    // Putting the editor in front keeps captures from counting as the own window. Joining makes
    // the fake chain report kNext as the next viewer, and clearing the calls afterwards means each
    // test counts only its own pass-ons. Without rules the category would fall back to kDefault.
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
    // Clears first so no format left by an earlier step, such as RTF, a bitmap, files or HTML,
    // comes before the text.
    CaptureResult copyText(const QString& text) {
        clipboard.clear();
        clipboard.setText(text);
        return copy();
    }

    // Lists clips in Details key order. A Details entry exists for every key ListKeys returns, so
    // it is read without checking; ClipData and NoteData are read only when LocateKey finds the
    // key.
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
        // Exactly one PassOnDraw per capture, and the last chain call names kNext; the cases rely
        // on the chain calls being cleared and the host reset before each of them.
        EXPECT_EQ(chain.count(FakeClipboardViewerChain::Kind::PassOnDraw), 1) << label;
        ASSERT_FALSE(chain.calls().isEmpty()) << label;
        EXPECT_EQ(chain.calls().back().nextViewer, kNext) << label;
        // The first timer call must be off, taken as the capture began, and the final state on.
        // Together the two show the timer was stopped and restarted on this path.
        ASSERT_FALSE(host.timerCalls.isEmpty()) << label;
        EXPECT_FALSE(host.timerCalls.front()) << label;
        EXPECT_TRUE(host.timerOn) << label;
        EXPECT_FALSE(clipboard.isOpen()) << label;
    }

    // Members are built in declaration order, so the stores and caches exist before creator takes
    // them, and pipeline, declared last, comes after everything it is handed.
    QTemporaryDir tmp;
    DataStores stores;
    EditCache editCache;
    ImageCache imageCache;
    ScriptedUserMessages messages;
    FixedClock clock;
    // The creator gets the three stores a clip is written to: details, content and note.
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
    // Built over the fake windows, so an activation changes which window is in front; the typing
    // test checks the editor is back in front afterwards.
    FakeDesktopInput input{&windows};
    // Only this pipeline and the one in the typing test get the input; the others are built
    // without it.
    CapturePipeline pipeline{{clipboard, chain, windows, browser, sound, creator, editCache,
                              imageCache, host, messages, settings, backend, &input}};
};

// A picture of one solid colour, so two pictures of equal size and colour have equal content; the
// duplicate test uses this to show pictures are never treated as duplicates.
QImage picture(int width, int height, QColor colour = QColor(20, 120, 220)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Its plain text is "Bold words", the same as the text format the tests offer beside it, so the
// RTF and text comparisons agree.
const QByteArray kRtf = R"({\rtf1\ansi {\b Bold} words\par})";

} // namespace

// Each case checks the result, the number of clips stored, CopyCount and whether the close-out
// saved. The shut gates (capture off, own write, own window) count but do not save. A password is
// neither counted nor saved. A rules store error counts but does not save. Every other path saves,
// and every path passes on once with the timer restarted.
TEST_F(CaptureFixture, EveryPathPassesOnOnceAndRestartsTheTimer) {
    struct Case {
        const char* label;
        std::function<void(CaptureFixture&)> arrange;
        CaptureResult result;
        std::size_t clips;
        int copyCount;
        // True when saveStores ran once during the capture, false when it did not run.
        bool saved; // the close-out ran
    };
    const std::vector<Case> cases = {
        {"text stored", [](CaptureFixture& f) { f.clipboard.setText("hello"); },
         CaptureResult::Stored, 1, 1, true},
        {"capture off",
         [](CaptureFixture& f) {
             // With the switch off the notification is counted and passed on, but nothing is read
             // or saved.
             f.clipboard.setText("hello");
             f.pipeline.setCaptureOn(false);
         },
         CaptureResult::CaptureOff, 0, 1, false},
        {"own write (CopyingClip)",
         [](CaptureFixture& f) {
             // A clip being put back on the clipboard by the host counts as the process's own
             // write.
             f.clipboard.setText("hello");
             f.host.copying = true;
         },
         CaptureResult::OwnWrite, 0, 1, false},
        {"own write (owner is this process)",
         [](CaptureFixture& f) {
             // The owner check is separate from copyingClip: either one alone gives OwnWrite.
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
             // The password hint gives CopyCount 0, the only case here that does not count the
             // notification.
             f.clipboard.setText("hunter2");
             f.clipboard.setPasswordHint(true);
         },
         CaptureResult::Password, 0, 0, false},
        {"no opening at all",
         [](CaptureFixture& f) {
             f.clipboard.setText("hello");
             // As the label says, no opening succeeds: nothing is read, yet the close-out still
             // saves.
             f.clipboard.failOpens(-1);
         },
         CaptureResult::NotReadable, 0, 1, true},
        {"source cannot be read",
         [](CaptureFixture& f) {
             f.clipboard.setText("hello");
             // The HTML block is offered and two openings fail, yet the text is still stored, so a
             // source that cannot be read does not stop the capture.
             f.clipboard.setHtmlFormat("StartHTML:00000000\r\n<p>hello</p>");
             f.clipboard.failOpens(2);
         },
         CaptureResult::Stored, 1, 1, true},
        {"nothing offered", [](CaptureFixture&) {}, CaptureResult::NoFormat, 0, 1, true},
        {"only files with IgnoreHDROPS",
         [](CaptureFixture& f) {
             // Files are the only format offered, and with ignoreHDROPS set that counts as nothing
             // offered.
             f.clipboard.setFiles({"/tmp/a"});
             f.settings.ignoreHDROPS = true;
         },
         CaptureResult::NoFormat, 0, 1, true},
        {"text undeliverable",
         [](CaptureFixture& f) {
             f.clipboard.setText("x");
             // The text format is listed but its data cannot be fetched; the capture does not look
             // for another format.
             f.clipboard.setUndeliverable(ClipboardFormat::Text);
         },
         CaptureResult::NotReadable, 0, 1, true},
        {"duplicate text",
         [](CaptureFixture& f) {
             f.clipboard.setText("same");
             // Matches the offered text exactly, so the capture stops at the duplicate check
             // before storing.
             f.pipeline.LastCapturedText = "same";
         },
         CaptureResult::Duplicate, 0, 1, true},
        {"duplicate RTF (passed on at the end)",
         [](CaptureFixture& f) {
             // For RTF the comparison uses the plain text that an EditCache gets from the RTF, so
             // the probe builds LastCapturedText the same way.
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
             // The text limit applies only with ignoreText set. A limit of 3 is below the measured
             // size of "hello", which is the size of its RTF document.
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
             // The thrown error becomes Failed. CopyCount is still 1, but no save runs.
             f.rules.throwStoreError = true;
         },
         CaptureResult::Failed, 0, 1, false},
    };
    // All cases share one fixture, so every value a case can change is put back first. Stored
    // clips are removed from Details only, because clips() lists Details keys.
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
        // Assigning a fresh host clears the counters, timerCalls and any picker hotkey callback in
        // one step.
        host = RecordingHost{};
        chain.clearCalls();
        for (const StoredClip& clip : clips()) {
            stores.Details.LocateKey(clip.key.toStdString());
            stores.Details.RemoveItem();
        }
        // Arranged after the reset, so a case only states what differs from a plain text capture
        // from the editor.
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

// The first format present decides the branch, in the order RTF, text, bitmap, files. RTF falls
// back to the bitmap when its text is missing or cannot be fetched. An undeliverable RTF or text
// gives NotReadable without falling back, and HTML alone gives NoFormat.
TEST_F(CaptureFixture, FirstFormatPresentDecidesTheBranch) {
    struct Case {
        const char* label;
        std::function<void(FakeClipboardReader&)> offer;
        CaptureResult result;
        QString storedType; // empty: no clip
    };
    // Offers all four branch formats at once; each case withdraws some or makes one undeliverable.
    const auto all = [](FakeClipboardReader& c) {
        c.setRichText(kRtf);
        c.setText("Bold words");
        c.setBitmap(picture(4, 3));
        c.setFiles({"/home/u/a.txt"});
    };
    const std::vector<Case> cases = {
        {"RTF before all", all, CaptureResult::Stored, "RTF"},
        {"text before bitmap and files",
         [&](FakeClipboardReader& c) {
             all(c);
             c.withdraw(ClipboardFormat::RichText);
         },
         CaptureResult::Stored, "Text"},
        {"bitmap before files",
         [&](FakeClipboardReader& c) {
             all(c);
             c.withdraw(ClipboardFormat::RichText);
             c.withdraw(ClipboardFormat::Text);
         },
         CaptureResult::Stored, "Bitmap"},
        {"files last", [](FakeClipboardReader& c) { c.setFiles({"/home/u/a.txt"}); },
         CaptureResult::Stored, "Drop F"},
        {"RTF without text is a picture",
         [](FakeClipboardReader& c) {
             c.setRichText(kRtf);
             c.setBitmap(picture(4, 3));
         },
         CaptureResult::Stored, "Bitmap"},
        {"RTF whose text cannot be fetched is a picture",
         [&](FakeClipboardReader& c) {
             all(c);
             c.setUndeliverable(ClipboardFormat::Text);
         },
         CaptureResult::Stored, "Bitmap"},
        {"RTF without text and without picture",
         [](FakeClipboardReader& c) { c.setRichText(kRtf); }, CaptureResult::NotReadable, ""},
        {"undeliverable RTF does not fall back",
         [&](FakeClipboardReader& c) {
             all(c);
             c.setUndeliverable(ClipboardFormat::RichText);
         },
         CaptureResult::NotReadable, ""},
        {"undeliverable text does not fall back",
         [&](FakeClipboardReader& c) {
             all(c);
             c.withdraw(ClipboardFormat::RichText);
             c.setUndeliverable(ClipboardFormat::Text);
         },
         CaptureResult::NotReadable, ""},
        {"HTML alone is not captured",
         [](FakeClipboardReader& c) { c.setHtmlFormat("StartHTML:00000000\r\n<p>x</p>"); },
         CaptureResult::NoFormat, ""},
    };
    // LastCapturedText is cleared each time because several cases offer the same "Bold words" text
    // and would otherwise be duplicates.
    for (const Case& c : cases) {
        const std::size_t before = clips().size();
        clipboard = FakeClipboardReader{};
        pipeline.LastCapturedText.clear();
        c.offer(clipboard);
        EXPECT_EQ(copy(), c.result) << c.label;
        const std::vector<StoredClip> after = clips();
        // An empty storedType means the case must store nothing.
        if (c.storedType.isEmpty()) {
            EXPECT_EQ(after.size(), before) << c.label;
        } else {
            ASSERT_EQ(after.size(), before + 1) << c.label;
            // Keys of one second and tick come in creation order after the first.
            EXPECT_EQ(after.back().record.type, c.storedType) << c.label;
        }
    }
}

// The four branches are stored in order, and stored[i] is matched with rules.asked[i] because each
// capture reached the rules. A line break in the name shows as two spaces, just as each CR LF in
// the file list does. So "first\tline\nsecond" becomes "first line  second", and a list of three
// paths ends in two spaces.
TEST_F(CaptureFixture, EachBranchFormsNameSizeTextAndContent) {
    // Text: the buffer's RTF document; the name from the text, TAB as a space.
    settings.defFont = "Courier New";
    settings.defSize = 12;
    clipboard.setText("first\tline\nsecond");
    ASSERT_EQ(copy(), CaptureResult::Stored);
    // A 640 x 480 bitmap.
    clipboard.clear();
    clipboard.setBitmap(picture(640, 480));
    ASSERT_EQ(copy(), CaptureResult::Stored);
    // Three files: three lines each ended by CR LF.
    clipboard.clear();
    clipboard.setFiles({"/home/u/a.txt", "/home/u/b c.png", "/srv/d"});
    ASSERT_EQ(copy(), CaptureResult::Stored);
    // RTF: named from its CF_TEXT.
    clipboard.clear();
    clipboard.setRichText(kRtf);
    clipboard.setText("Bold\twords");
    ASSERT_EQ(copy(), CaptureResult::Stored);

    const std::vector<StoredClip> stored = clips();
    ASSERT_EQ(stored.size(), 4u);

    const StoredClip& text = stored[0];
    EXPECT_EQ(text.record.type, "Text");
    EXPECT_EQ(text.record.name, "first line  second");
    EXPECT_EQ(text.record.window, "notes.txt - Editor");
    EXPECT_EQ(text.record.category, kWorkCategory);
    EXPECT_TRUE(text.content.startsWith("{\\rtf1"));
    EXPECT_TRUE(text.content.contains("Courier New"));
    // The size is the stored content's byte count as a decimal string; the same check follows for
    // every branch.
    EXPECT_EQ(text.record.size, QString::number(text.content.size()));

    const StoredClip& bitmap = stored[1];
    EXPECT_EQ(bitmap.record.type, "Bitmap");
    EXPECT_EQ(bitmap.record.name, "Image 640 x 480");
    EXPECT_TRUE(bitmap.content.startsWith("BM"));
    EXPECT_EQ(bitmap.record.size, QString::number(bitmap.content.size()));
    // A bitmap gives the rules no text, only its type code.
    EXPECT_EQ(rules.asked[1].text, "");
    EXPECT_EQ(rules.asked[1].typeCode, ClipTypeCode(ClipType::Bitmap));

    const StoredClip& files = stored[2];
    EXPECT_EQ(files.record.type, "Drop F");
    // The file list reaches the rules as one text of each path followed by CR LF.
    EXPECT_EQ(rules.asked[2].text, "/home/u/a.txt\r\n/home/u/b c.png\r\n/srv/d\r\n");
    EXPECT_EQ(rules.asked[2].name, "/home/u/a.txt  /home/u/b c.png  /srv/d  ");
    EXPECT_EQ(files.record.size, QString::number(files.content.size()));
    EXPECT_EQ(rules.asked[2].typeCode, ClipTypeCode(ClipType::DropFiles));

    const StoredClip& rich = stored[3];
    EXPECT_EQ(rich.record.type, "RTF");
    // Named from the text format "Bold\twords", with the tab shown as a space.
    EXPECT_EQ(rich.record.name, "Bold words");
    EXPECT_TRUE(rich.content.contains("\\b"));
    EXPECT_EQ(rules.asked[3].typeCode, ClipTypeCode(ClipType::RTF));
    // The rules get the plain text of the RTF, checked only at its start.
    EXPECT_TRUE(rules.asked[3].text.startsWith("Bold words"));
    EXPECT_EQ(rich.record.size, QString::number(rich.content.size()));
}

// deep is 5 + 300 + 9 = 314 characters. The rules text keeps it whole, while the clip name is at
// most the first 200 characters of MakeClipName.
TEST_F(CaptureFixture, LongFileNamesAreKeptWhole) {
    // Linux paths run past the 254 characters a Windows file list held.
    const QString deep = "/srv/" + QString(300, QLatin1Char('d')) + "/file.txt";
    clipboard.setFiles({deep, "/tmp/short"});
    ASSERT_EQ(copy(), CaptureResult::Stored);
    EXPECT_EQ(rules.asked.back().text, deep + "\r\n/tmp/short\r\n");
    EXPECT_EQ(clips().back().record.name, MakeClipName(deep).left(200));
}

// Only the last text is compared. Pictures neither count as duplicates nor change
// LastCapturedText, and a file list is compared as text. A text skipped as too large or ignored by
// a rule still becomes the last one. Trace: "same" 1, "same" again 2, two pictures 4, "/a" 5; the
// rest are duplicates or skipped.
TEST_F(CaptureFixture, DuplicatesAreTextsOnly) {
    EXPECT_EQ(copyText("same"), CaptureResult::Stored);
    EXPECT_EQ(copyText("same"), CaptureResult::Duplicate);
    EXPECT_EQ(clips().size(), 1u);
    // The buffer still holds the stored clip's document, not the duplicate's.
    EXPECT_EQ(editCache.plainText(), "same");

    // Deleting clips clears LastCapturedText: the same text is captured again.
    pipeline.LastCapturedText.clear();
    EXPECT_EQ(copyText("same"), CaptureResult::Stored);
    EXPECT_EQ(clips().size(), 2u);

    // The same picture twice gives two clips.
    clipboard.clear();
    clipboard.setBitmap(picture(8, 8));
    EXPECT_EQ(copy(), CaptureResult::Stored);
    EXPECT_EQ(copy(), CaptureResult::Stored);
    EXPECT_EQ(clips().size(), 4u);
    EXPECT_EQ(pipeline.LastCapturedText, "same");

    // A file list equal to the last text is a duplicate too.
    clipboard.clear();
    clipboard.setFiles({"/a"});
    EXPECT_EQ(copy(), CaptureResult::Stored);
    EXPECT_EQ(copy(), CaptureResult::Duplicate);

    // Skipped by the size limit or ignored by a rule, a text is still the last one.
    settings.ignoreText = true;
    settings.textSize = 1;
    EXPECT_EQ(copyText("too long"), CaptureResult::TooLarge);
    settings.ignoreText = false;
    EXPECT_EQ(copyText("too long"), CaptureResult::Duplicate);
    rules.outcome.ignore = true;
    EXPECT_EQ(copyText("ignored"), CaptureResult::IgnoredByRule);
    rules.outcome.ignore = false;
    EXPECT_EQ(copyText("ignored"), CaptureResult::Duplicate);
    EXPECT_EQ(clips().size(), 5u);
}

// The limits are inclusive: a clip of exactly the limit is kept and one byte more is too large.
// Text is measured as the size of its rich RTF document with the default font and size, and a
// picture as its BMP size. Each limit binds only when its ignore flag is set, and only its own
// kind of clip.
TEST_F(CaptureFixture, SizeLimitsKeepAClipOfExactlyTheLimit) {
    EditCache probe;
    probe.setMode(EditCache::Mode::Rich);
    probe.setPlainText("twenty words of text", settings.defFont, settings.defSize);
    const int textSize = int(probe.size());
    ImageCache image;
    image.setImage(picture(30, 20));
    const int imageSize = int(image.bmpSize());

    struct Case {
        const char* label;
        bool ignoreText;
        int textLimit;
        bool ignoreImage;
        int imageLimit;
        bool image;
        CaptureResult result;
    };
    const std::vector<Case> cases = {
        {"text at the limit", true, textSize, false, 0, false, CaptureResult::Stored},
        {"text one over", true, textSize - 1, false, 0, false, CaptureResult::TooLarge},
        {"text over without IgnoreText", false, 1, false, 0, false, CaptureResult::Stored},
        {"image limit does not bind text", false, 0, true, 1, false, CaptureResult::Stored},
        {"image at the limit", false, 0, true, imageSize, true, CaptureResult::Stored},
        {"image one over", false, 0, true, imageSize - 1, true, CaptureResult::TooLarge},
        {"image over without IgnoreImage", false, 0, false, 1, true, CaptureResult::Stored},
        {"text limit does not bind images", true, 1, false, 0, true, CaptureResult::Stored},
    };
    for (const Case& c : cases) {
        settings.ignoreText = c.ignoreText;
        settings.textSize = c.textLimit;
        settings.ignoreImage = c.ignoreImage;
        settings.imageSize = c.imageLimit;
        // Cleared so the same text in every text case is not a duplicate.
        pipeline.LastCapturedText.clear();
        clipboard.clear();
        if (c.image)
            clipboard.setBitmap(picture(30, 20));
        else
            clipboard.setText("twenty words of text");
        EXPECT_EQ(copy(), c.result) << c.label;
    }
}

// Each shut gate counts the notification and passes it on without fetching anything or saving.
// After the three gates CopyCount is 3, and the fourth copy, with the editor in front, is stored.
TEST_F(CaptureFixture, ShutGateCountsAndPassesOnButReadsNothing) {
    clipboard.setText("hello");
    pipeline.setCaptureOn(false);
    EXPECT_EQ(copy(), CaptureResult::CaptureOff);
    pipeline.setCaptureOn(true);
    windows.setForeground(kMain);
    EXPECT_EQ(copy(), CaptureResult::OwnWindow);
    windows.setForeground(kEditor);
    host.copying = true;
    EXPECT_EQ(copy(), CaptureResult::OwnWrite);
    EXPECT_EQ(pipeline.CopyCount, 3);
    EXPECT_EQ(chain.count(FakeClipboardViewerChain::Kind::PassOnDraw), 3);
    EXPECT_TRUE(clipboard.fetches().isEmpty());
    EXPECT_EQ(host.saves, 0);
    // Hidden in the tray or shown, a copy in another window is captured.
    host.copying = false;
    EXPECT_EQ(copy(), CaptureResult::Stored);
}

// admitOwnWrite lets exactly the next own-write capture through, even with the main window in
// front. It is not honoured while the host is putting a clip back, and a capture with the switch
// off uses it up. Only the first admitted copy is stored.
TEST_F(CaptureFixture, AnAdmittedOwnWriteIsCapturedOnceFromAnyWindow) {
    // The screen captures: this process owns the clipboard and its window is in front.
    clipboard.setBitmap(picture(30, 20));
    clipboard.setOwnedByThisProcess(true);
    windows.setForeground(kMain);
    EXPECT_EQ(copy(), CaptureResult::OwnWrite);
    pipeline.admitOwnWrite();
    EXPECT_EQ(copy(), CaptureResult::Stored);
    EXPECT_EQ(copy(), CaptureResult::OwnWrite);
    EXPECT_EQ(clips().size(), 1u);
    // Never a write of a clip put back on the clipboard, and a capture while the switch is
    // off uses the admission up.
    host.copying = true;
    pipeline.admitOwnWrite();
    EXPECT_EQ(copy(), CaptureResult::OwnWrite);
    host.copying = false;
    EXPECT_EQ(copy(), CaptureResult::OwnWrite);
    pipeline.admitOwnWrite();
    pipeline.setCaptureOn(false);
    EXPECT_EQ(copy(), CaptureResult::CaptureOff);
    pipeline.setCaptureOn(true);
    EXPECT_EQ(copy(), CaptureResult::OwnWrite);
    EXPECT_EQ(clips().size(), 1u);
}

// CopyCount stays at the 1 from "visible", and the edit buffer still holds "visible". The rules
// were asked only for the first copy, though the secret was still passed on.
TEST_F(CaptureFixture, PasswordIsNeitherStoredCountedNorRemembered) {
    EXPECT_EQ(copyText("visible"), CaptureResult::Stored);
    clipboard.clear();
    clipboard.setText("s3cret");
    clipboard.setPasswordHint(true);
    const qsizetype fetched = clipboard.fetches().size();
    EXPECT_EQ(copy(), CaptureResult::Password);
    EXPECT_EQ(clips().size(), 1u);
    EXPECT_EQ(pipeline.CopyCount, 1);
    EXPECT_EQ(pipeline.LastCapturedText, "visible");
    EXPECT_EQ(chain.count(FakeClipboardViewerChain::Kind::PassOnDraw), 2);
    EXPECT_EQ(clipboard.fetches().size(), fetched);
    EXPECT_EQ(editCache.plainText(), "visible");
    EXPECT_EQ(rules.asked.size(), 1);
}

// The hint appears from the secretFrom-th opening on, so with 2 or 3 the first opening sees no
// secret. Even so the capture ends as Password, with nothing counted or remembered and the text
// never fetched. Each round builds its own pipeline over that reader.
TEST_F(CaptureFixture, PasswordSeenOnlyAtALaterOpeningIsNotCountedEither) {
    // The owner changed between the openings; the later look finds the secret.
    struct LateSecret : FakeClipboardReader {
        int opens = 0;
        int secretFrom = 0;
        bool open() override {
            if (++opens >= secretFrom)
                setPasswordHint(true);
            return FakeClipboardReader::open();
        }
    };
    for (int secretFrom : {2, 3}) {
        LateSecret reader;
        reader.secretFrom = secretFrom;
        reader.setText("s3cret");
        chain.clearCalls();
        CapturePipeline late{{reader, chain, windows, browser, sound, creator, editCache,
                              imageCache, host, messages, settings, backend}};
        late.LastCapturedText = "before";
        EXPECT_EQ(late.CaptureClipboard(), CaptureResult::Password) << secretFrom;
        EXPECT_EQ(late.CopyCount, 0) << secretFrom;
        EXPECT_EQ(late.LastCapturedText, "before") << secretFrom;
        EXPECT_FALSE(reader.fetches().contains(ClipboardFormat::Text)) << secretFrom;
        EXPECT_EQ(chain.count(FakeClipboardViewerChain::Kind::PassOnDraw), 1) << secretFrom;
    }
    EXPECT_TRUE(clips().empty());
}

// StartHTML 79 is asserted to be where "<p>" starts, and EndHTML 101 is 79 plus the 22 bytes of
// the fragment, which is what the note stores. The address rules are: SourceURL for most windows.
// Netscape and Opera take BrowserURL even with a SourceURL. IE keeps SourceURL, but IE and the
// AltIE browser fall back to BrowserURL without one. An address at the start of the text is used
// only when there is no SourceURL.
TEST_F(CaptureFixture, SourceAddressAndHtmlNote) {
    const QByteArray block =
        "Version:0.9\r\nStartHTML:00000079\r\nEndHTML:00000101\r\nSourceURL:https://ex.org/a\r\n"
        "<p>Hello <b>web</b></p>";
    ASSERT_EQ(block.indexOf("<p>"), 79);
    constexpr WindowHandle kFirefox = 3, kNetscape = 4, kIe = 5, kOpera = 6, kAlt = 7;
    windows.addWindow({kFirefox, "Page - Mozilla Firefox", "firefox-esr"});
    windows.addWindow({kNetscape, "Page - Netscape", "netscape"});
    windows.addWindow({kIe, "Page - Microsoft Internet Explorer", "iexplore.exe"});
    windows.addWindow({kOpera, "Page", "/usr/lib/x86_64-linux-gnu/opera/opera"});
    windows.addWindow({kAlt, "Page - Surfer", "surfer"});
    // With this setting, the window titled "Page - Surfer" is treated as the AltIE browser.
    settings.altIE = "Surfer";
    // Stands in for an answer already received from the browser, which the cases above expect to
    // be used.
    pipeline.BrowserURL = "http://asked.example/";

    struct Case {
        const char* label;
        WindowHandle window;
        bool withBlock;
        QString text;
        QString url;
    };
    const std::vector<Case> cases = {
        {"SourceURL kept", kFirefox, true, "Hello web", "https://ex.org/a"},
        {"Netscape takes the browser's answer", kNetscape, true, "Hello web 2",
         "http://asked.example/"},
        {"Opera takes the browser's answer", kOpera, true, "Hello web 3", "http://asked.example/"},
        {"IE keeps SourceURL", kIe, true, "Hello web 4", "https://ex.org/a"},
        {"IE without SourceURL", kIe, false, "plain", "http://asked.example/"},
        {"AltIE without SourceURL", kAlt, false, "plain 2", "http://asked.example/"},
        {"other window without SourceURL", kFirefox, false, "plain 3", ""},
        {"address in the text", kFirefox, false, "https://t.example/x more", "https://t.example/x"},
        {"SourceURL before the text's address", kFirefox, true, "https://t.example/y",
         "https://ex.org/a"},
    };
    // Each case offers a different text, so none of them is rejected as a duplicate of the one
    // before.
    for (const Case& c : cases) {
        windows.setForeground(c.window);
        clipboard.clear();
        if (c.withBlock)
            clipboard.setHtmlFormat(block);
        clipboard.setText(c.text);
        ASSERT_EQ(copy(), CaptureResult::Stored) << c.label;
        const StoredClip clip = clips().back();
        EXPECT_EQ(clip.record.url, c.url) << c.label;
        EXPECT_EQ(rules.asked.back().url, c.url) << c.label;
        EXPECT_EQ(clip.note, c.withBlock ? "<p>Hello <b>web</b></p>" : "") << c.label;
    }
}

// The third RuleOutcome field makes the creator ask the comments prompt once, and its answer
// becomes the note. The search and replace lists rewrite the stored text and the name. The size
// recorded is the one measured from the text before the rewrite.
TEST_F(CaptureFixture, RuleOutcomeFilesPromptsAndRewrites) {
    struct AcceptingPrompt : ClipCommentsPrompt {
        int asked = 0;
        std::optional<QString> askComments() override {
            ++asked;
            return QString("my note");
        }
    } prompt;
    creator.setCommentsPrompt(&prompt);

    rules.outcome = RuleOutcome{kWorkCategory, false, true, {}, "secret\r", "[hidden]\r"};
    EXPECT_EQ(copyText("the secret plan"), CaptureResult::Stored);
    StoredClip clip = clips().back();
    EXPECT_EQ(clip.record.category, kWorkCategory);
    EXPECT_EQ(clip.record.name, "the [hidden] plan");
    EXPECT_EQ(clip.note, "my note");
    EXPECT_EQ(prompt.asked, 1);
    // The rewritten text is stored; the size is the one measured before.
    EditCache stored;
    stored.load(clip.content);
    EXPECT_EQ(stored.plainText(), "the [hidden] plan");
    // Rebuilds the RTF document of the original text to get the size measured before the rewrite.
    EditCache probe;
    probe.setMode(EditCache::Mode::Rich);
    probe.setPlainText("the secret plan", settings.defFont, settings.defSize);
    EXPECT_EQ(clip.record.size, QString::number(probe.size()));
    EXPECT_EQ(rules.asked.back().window, "notes.txt - Editor");
    EXPECT_EQ(rules.asked.back().typeCode, ClipTypeCode(ClipType::Text));

    // A search list that cannot be applied stores nothing.
    rules.replaceFails = true;
    EXPECT_EQ(copyText("another secret"), CaptureResult::RuleFailed);
    EXPECT_EQ(clips().size(), 1u);

    // Bitmaps are not rewritten.
    clipboard.clear();
    // Stored although replaceFails is still set, because the replacement is never tried on a
    // bitmap.
    clipboard.setBitmap(picture(2, 2));
    EXPECT_EQ(copy(), CaptureResult::Stored);

    // Without rules the default category takes the clip.
    pipeline.setRules(nullptr);
    EXPECT_EQ(copyText("no rules"), CaptureResult::Stored);
    EXPECT_EQ(clips().back().record.category, kDefault);
}

// Plays only for a stored clip with playWav set: the first copy is silent, and the duplicate
// "loud" plays nothing, so the file is played exactly once.
TEST_F(CaptureFixture, SoundAfterStoringWhenPlayWavIsOn) {
    settings.wavFile = "/usr/share/sounds/copy.wav";
    EXPECT_EQ(copyText("quiet"), CaptureResult::Stored);
    EXPECT_TRUE(sound.played().isEmpty());
    settings.playWav = true;
    EXPECT_EQ(copyText("loud"), CaptureResult::Stored);
    EXPECT_EQ(copyText("loud"), CaptureResult::Duplicate);
    EXPECT_EQ(sound.played(), QStringList{"/usr/share/sounds/copy.wav"});
}

// The messages carry the window leaving the chain and the one after it. When the window leaving is
// our next viewer, the pipeline leaves and joins again to get a new one. For any other window it
// passes the message on and then leaves and joins as well. ClipboardHook returns false for both
// the chain message and WM_DRAWCLIPBOARD.
TEST_F(CaptureFixture, ChainChangesAndReconnect) {
    // The window after us leaves: it is replaced, the message goes no further.
    pipeline.ClipboardHook({WM_CHANGECBCHAIN, kNext, 88});
    using Kind = FakeClipboardViewerChain::Kind;
    using Call = FakeClipboardViewerChain::Call;
    EXPECT_EQ(chain.calls(), (QList<Call>{{Kind::Leave, 88}, {Kind::Join, kNext}}));
    EXPECT_EQ(pipeline.NextViewer, kNext);

    // Another window leaves: passed on unchanged, then re-joined.
    chain.clearCalls();
    // The next join returns 99, so the later pass-ons must go to 99, not kNext.
    chain.setNextViewerOnJoin(99);
    EXPECT_FALSE(pipeline.ClipboardHook({WM_CHANGECBCHAIN, 55, 56}));
    EXPECT_EQ(chain.calls(), (QList<Call>{{Kind::PassOnChainChange, kNext, 55, 56},
                                          {Kind::Leave, kNext},
                                          {Kind::Join, 99}}));
    EXPECT_EQ(pipeline.NextViewer, 99u);

    // A change notification through the hook captures and goes on to the new next viewer.
    chain.clearCalls();
    clipboard.setText("via hook");
    EXPECT_FALSE(pipeline.ClipboardHook({WM_DRAWCLIPBOARD}));
    EXPECT_EQ(chain.calls(), (QList<Call>{{Kind::PassOnDraw, 99}}));
    EXPECT_EQ(clips().size(), 1u);

    // Leaving at shutdown stops the timer.
    chain.clearCalls();
    // Leaving the chain at shutdown also turns the timer off.
    pipeline.leaveChain();
    EXPECT_EQ(chain.calls(), (QList<Call>{{Kind::Leave, 99}}));
    EXPECT_FALSE(host.timerOn);
}

// Each click flips the switch, returns the new state and writes CaptureOff as "1" when off and "0"
// when on: two clicks, two writes.
TEST_F(CaptureFixture, CaptureSwitchWritesCaptureOff) {
    EXPECT_TRUE(pipeline.captureOn());
    EXPECT_FALSE(pipeline.mnuCapOnClick());
    EXPECT_EQ(backend.readString("CaptureOff"), "1");
    EXPECT_TRUE(pipeline.mnuCapOnClick());
    EXPECT_EQ(backend.readString("CaptureOff"), "0");
    EXPECT_EQ(backend.writes().size(), 2);
}

// The host's event processing delivers a second notification in the middle of the first capture.
// The inner capture must leave the timer off, and the outer one turns it back on when it ends.
// Both clips are stored and both notifications are passed on.
TEST_F(CaptureFixture, NestedCaptureLeavesTheTimerOffUntilTheOuterEnds) {
    struct NestingHost : RecordingHost {
        std::function<void()> onProcess;
        void processPendingEvents() override {
            RecordingHost::processPendingEvents();
            if (onProcess) {
                // Taken out and cleared before running, because the inner CaptureClipboard calls
                // processPendingEvents too and would otherwise start yet another capture.
                auto run = std::move(onProcess);
                onProcess = nullptr;
                run();
            }
        }
    };
    // Swap in a host whose event processing delivers a second notification.
    NestingHost nesting;
    CapturePipeline nested{{clipboard, chain, windows, browser, sound, creator, editCache,
                            imageCache, nesting, messages, settings, backend}};
    nested.setRules(&rules);
    bool timerOnInside = true;
    nesting.onProcess = [&] {
        clipboard.clear();
        clipboard.setText("second");
        nested.CaptureClipboard();
        // Read right after the inner capture returns, while the outer one is still running.
        timerOnInside = nesting.timerOn;
    };
    clipboard.setText("first");
    EXPECT_EQ(nested.CaptureClipboard(), CaptureResult::Stored);
    EXPECT_FALSE(timerOnInside);
    EXPECT_TRUE(nesting.timerOn);
    EXPECT_EQ(clips().size(), 2u);
    EXPECT_EQ(chain.count(FakeClipboardViewerChain::Kind::PassOnDraw), 2);
}

// The tick always tunes the store caches, and with the main window in front it does nothing more.
// For a browser in front it asks through the WWW_GetWindowInfo topic and turns the timer off until
// the reply comes. The reply's quoted address becomes BrowserURL, the conversation is closed and
// the timer runs again. A browser that does not answer leaves the timer on. The AltIE browser is
// read from its address bar instead.
TEST_F(CaptureFixture, TimerAsksTheBrowserInFront) {
    constexpr WindowHandle kIe = 5, kOpera = 6, kNetscape = 4, kAlt = 7;
    windows.addWindow({kIe, "Start - Microsoft Internet Explorer", "iexplore.exe"});
    windows.addWindow({kOpera, "Start", "C:\\Program Files\\Opera\\OPERA.EXE"});
    windows.addWindow({kNetscape, "Start - Netscape", "netscape"});
    windows.addWindow({kAlt, "Start - Surfer", "surfer"});
    // Only these services answer, so Netscape's request gets no reply.
    browser.setAnsweringServices({"Iexplore", "Opera"});

    // The main window in front: only the cache tuning.
    windows.setForeground(kMain);
    pipeline.Timer1Timer();
    EXPECT_TRUE(browser.calls().isEmpty());
    EXPECT_EQ(host.tunings, 1);

    // Internet Explorer answers: the timer waits for the reply.
    windows.setForeground(kIe);
    pipeline.Timer1Timer();
    EXPECT_EQ(browser.calls(),
              (QStringList{"open Iexplore WWW_GetWindowInfo", "request 0xFFFFFFFF"}));
    EXPECT_FALSE(host.timerOn);
    EXPECT_EQ(host.tunings, 2);
    // The first quoted field of the reply becomes BrowserURL.
    browser.deliverReply(R"("http://ie.example/","Start")");
    EXPECT_EQ(pipeline.BrowserURL, "http://ie.example/");
    EXPECT_EQ(browser.calls().back(), "close");
    EXPECT_TRUE(host.timerOn);

    // Opera by its executable; Netscape does not answer: the timer stays on.
    browser = FakeBrowserInquiry{};
    browser.setAnsweringServices({"Opera"});
    browser.setReplyHandler([this](const QString& r) { pipeline.DDERequestResponse(r); });
    // This window is recognised by its executable path, since its title names no browser.
    windows.setForeground(kOpera);
    pipeline.Timer1Timer();
    ASSERT_FALSE(browser.calls().isEmpty());
    EXPECT_EQ(browser.calls().first(), "open Opera WWW_GetWindowInfo");
    // A reply with no quoted field leaves BrowserURL empty.
    browser.deliverReply("no quote at all");
    EXPECT_EQ(pipeline.BrowserURL, "");
    windows.setForeground(kNetscape);
    pipeline.Timer1Timer();
    EXPECT_TRUE(browser.calls().contains("open Netscape WWW_GetWindowInfo"));
    EXPECT_TRUE(host.timerOn);

    // The "AltIE" browser: its address bar, never while "AltIE" is empty.
    windows.setForeground(kAlt);
    pipeline.Timer1Timer();
    EXPECT_TRUE(windows.addressBarQueries().isEmpty());
    settings.altIE = "Surfer";
    // The window is added again, this time with an address bar to read.
    windows.addWindow({kAlt, "Start - Surfer", "surfer", {}, true, {"https://alt.example/p"}});
    pipeline.Timer1Timer();
    EXPECT_EQ(windows.addressBarQueries(), QStringList{"Start - Surfer"});
    EXPECT_EQ(pipeline.BrowserURL, "https://alt.example/p");
    // The address bar read has finished by the time the tick returns.
    EXPECT_FALSE(pipeline.AddressBarBusy);

    // A reply arriving during a capture leaves the timer to the capture.
    struct ReplyingRules : ScriptedRules {
        std::function<void()> during;
        RuleOutcome ApplyRules(const QString& n, const QString& w, int t, const QString& x,
                               const QString& u) override {
            if (during)
                during();
            return ScriptedRules::ApplyRules(n, w, t, x, u);
        }
    } replying;
    bool timerDuring = true;
    replying.during = [&] {
        pipeline.DDERequestResponse(R"("http://late/")");
        timerDuring = host.timerOn;
    };
    pipeline.setRules(&replying);
    windows.setForeground(kEditor);
    EXPECT_EQ(copyText("during"), CaptureResult::Stored);
    EXPECT_FALSE(timerDuring);
    EXPECT_TRUE(host.timerOn);
}

namespace {

using Call = FakeDesktopInput::Call;
// The window with handle 9 has a similar but different title, so a paste must match the whole
// title.
constexpr WindowHandle kTarget = 5;
constexpr WindowHandle kTerminal = 6;

// A rule paste activates the window with exactly that title, case included, and types Ctrl+V, or
// Shift+Insert for a terminal. It then activates the window that was in front, unless there was
// none or it was the target. A clip ignored by the rule is still pasted, while a duplicate never
// reaches the rules and pastes nothing.
TEST_F(CaptureFixture, RulePasteGoesIntoTheNamedWindowAndBackToTheOneInFront) {
    windows.addWindow({kTarget, "Log - Editor", "gedit", "Gedit"});
    windows.addWindow({kTerminal, "user@host: ~", "gnome-terminal-server", "Gnome-terminal"});
    windows.addWindow({9, "Log - Editor (2)", "gedit", "Gedit"});
    struct Case {
        const char* label;
        QString pasteWindow;
        WindowHandle inFront;
        std::function<void(CaptureFixture&)> arrange;
        QList<Call> expected;
    };
    const Case cases[] = {
        {"Ctrl+V into the window of exactly that title, then back",
         "Log - Editor",
         kEditor,
         {},
         {{Call::Kind::Activate, kTarget, {}},
          {Call::Kind::Type, kTarget, kCtrlVKeys},
          {Call::Kind::Activate, kEditor, {}}}},
        {"a terminal gets Shift+Insert",
         "user@host: ~",
         kEditor,
         {},
         {{Call::Kind::Activate, kTerminal, {}},
          {Call::Kind::Type, kTerminal, kShiftInsertKeys},
          {Call::Kind::Activate, kEditor, {}}}},
        {"no window in front: nothing to go back to",
         "Log - Editor",
         kNoWindow,
         {},
         {{Call::Kind::Activate, kTarget, {}}, {Call::Kind::Type, kTarget, kCtrlVKeys}}},
        {"the target already in front is not activated twice",
         "Log - Editor",
         kTarget,
         {},
         {{Call::Kind::Activate, kTarget, {}}, {Call::Kind::Type, kTarget, kCtrlVKeys}}},
        {"a clip the rule ignores is still pasted (the close-out follows every path)",
         "Log - Editor",
         kEditor,
         [](CaptureFixture& f) { f.rules.outcome.ignore = true; },
         {{Call::Kind::Activate, kTarget, {}},
          {Call::Kind::Type, kTarget, kCtrlVKeys},
          {Call::Kind::Activate, kEditor, {}}}},
        {"no window has that title: nothing activated, nothing typed",
         "Log - Edit",
         kEditor,
         {},
         {}},
        {"the title differs in case only", "log - editor", kEditor, {}, {}},
        {"no paste window", "", kEditor, {}, {}},
        {"a duplicate never reaches the rules",
         "Log - Editor",
         kEditor,
         [](CaptureFixture& f) { f.pipeline.LastCapturedText = QStringLiteral("payload"); },
         {}},
    };
    // The outcome and LastCapturedText are reset so every case copies "payload" fresh; only the
    // duplicate case sets it again.
    for (const Case& c : cases) {
        rules.outcome = RuleOutcome{kWorkCategory};
        rules.outcome.pasteWindow = c.pasteWindow;
        pipeline.LastCapturedText.clear();
        windows.setForeground(c.inFront);
        input.clearCalls();
        if (c.arrange)
            c.arrange(*this);
        copyText(QStringLiteral("payload"));
        EXPECT_EQ(input.calls(), c.expected) << c.label;
    }
}

// A failed rewrite returns RuleFailed before the paste, the save and the reset of the shown item.
// The notification is still passed on, the timer restarted and the clipboard closed.
TEST_F(CaptureFixture, FailedRewriteStopsTheCaptureBeforeItsCloseOut) {
    windows.addWindow({kTarget, "Log - Editor", "gedit", "Gedit"});
    rules.outcome = RuleOutcome{kWorkCategory, false, false, "Log - Editor", "x\r", "y\r"};
    rules.replaceFails = true;
    // Reads the counters as they stand, so only changes made by this capture are compared.
    const int saves = host.saves, resets = host.resets;
    chain.clearCalls();
    EXPECT_EQ(copyText("x marks the spot"), CaptureResult::RuleFailed);
    EXPECT_TRUE(input.calls().isEmpty());
    EXPECT_EQ(host.saves, saves);
    EXPECT_EQ(host.resets, resets);
    EXPECT_TRUE(clips().empty());
    // The notification is still passed on and the timer runs again.
    EXPECT_EQ(chain.count(FakeClipboardViewerChain::Kind::PassOnDraw), 1);
    EXPECT_TRUE(host.timerOn);
    EXPECT_FALSE(clipboard.isOpen());
}

TEST_F(CaptureFixture, RulePasteReleasesThePickerHotkeyAroundItsKeysOnly) {
    windows.addWindow({kTarget, "Log - Editor", "gedit", "Gedit"});
    rules.outcome.pasteWindow = QStringLiteral("Log - Editor");
    QStringList steps;
    // Records each hotkey change together with the number of input calls made so far, which places
    // it between the activation, the keys and the way back.
    host.onPickerHotKey = [&](bool active) {
        steps.append(QString(active ? "register" : "release") + " after " +
                     QString::number(input.calls().size()));
    };
    input.clearCalls();
    EXPECT_EQ(copyText(QStringLiteral("pasted by a rule")), CaptureResult::Stored);
    // Released after the activation, before the keys; back before the way back.
    EXPECT_EQ(steps, (QStringList{"release after 1", "register after 2"}));
    // Three calls: activate the target, type, activate the editor again.
    ASSERT_EQ(input.calls().size(), 3);

    // No paste, no release.
    steps.clear();
    // With no paste window the hotkey is never touched.
    rules.outcome.pasteWindow.clear();
    EXPECT_EQ(copyText(QStringLiteral("stored only")), CaptureResult::Stored);
    EXPECT_TRUE(steps.isEmpty());
}

// Between keys the pipeline lets the host process pending events, once per key of Ctrl+V. The
// clipboard is already closed by then, and the typing ends with the editor back in front.
TEST_F(CaptureFixture, RulePasteProcessesTheHostsEventsBetweenKeys) {
    windows.addWindow({kTarget, "Log - Editor", "gedit", "Gedit"});
    rules.outcome.pasteWindow = QStringLiteral("Log - Editor");
    bool openWhileTyping = false;
    int passedOnBeforeTyping = -1;
    input.setPendingEventsHandler([&] {
        openWhileTyping = openWhileTyping || clipboard.isOpen();
        if (passedOnBeforeTyping < 0)
            passedOnBeforeTyping = chain.count(FakeClipboardViewerChain::Kind::PassOnDraw);
    });
    // The pipeline hands its own handler to the input: a fresh one shows that.
    CapturePipeline own{{clipboard, chain, windows, browser, sound, creator, editCache, imageCache,
                         host, messages, settings, backend, &input}};
    own.setRules(&rules);
    // Reset so only the rounds from this capture are counted.
    host.processed = 0;
    clipboard.setText(QStringLiteral("typed"));
    EXPECT_EQ(own.CaptureClipboard(), CaptureResult::Stored);
    // One round per key of Ctrl+V, and the close-out's own.
    EXPECT_EQ(host.processed, kCtrlVKeys.size() + 1);
    EXPECT_FALSE(openWhileTyping);
    ASSERT_EQ(input.calls().size(), 3);
    EXPECT_EQ(windows.foregroundWindow(), kEditor);
}

} // namespace

// A large text is recognised again as reliably as a small one, without the pipeline keeping a
// second copy of it for the comparison.
TEST_F(CaptureFixture, LargeDuplicatesAreFoundWithoutKeepingTheText) {
    // Builds a text of at least 9 << 19 = 4,718,592 characters. sameLength changes one character
    // in the middle, so the length alone cannot tell the two apart. LastCapturedText stays under
    // 200 characters after every case, yet only the exact repeat is a duplicate. Four clips are
    // stored.
    QString large;
    for (int i = 0; large.size() < (9 << 19); ++i)
        large += QStringLiteral("line %1 of a large copy\n").arg(i);
    QString sameLength = large;
    // A change in the middle, away from both ends, which a comparison of only the start or the end
    // would not notice.
    sameLength[sameLength.size() / 2] = u'#';
    struct Case {
        const char* label;
        QString text;
        CaptureResult result;
    };
    const std::vector<Case> cases = {
        {"first", large, CaptureResult::Stored},
        {"again", large, CaptureResult::Duplicate},
        {"one character changed", sameLength, CaptureResult::Stored},
        {"one character longer", large + u'x', CaptureResult::Stored},
        {"the first again after another", large, CaptureResult::Stored},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copyText(c.text), c.result) << c.label;
        EXPECT_LT(pipeline.LastCapturedText.size(), 200) << c.label;
    }
    EXPECT_EQ(clips().size(), 4u);
    // Deleting clips still lets the same text in again.
    pipeline.LastCapturedText.clear();
    EXPECT_EQ(copyText(large), CaptureResult::Stored);
}

// The picture buffer holds a capture's decoded picture and its BMP only while the capture needs
// them: a stored picture's are gone before the list shows the clip (the viewer reads it back from
// the store), and one that is not stored leaves nothing behind either.
TEST_F(CaptureFixture, APictureLeavesNothingInTheImageBuffer) {
    // Records whether the picture buffer was already empty when the list was asked to select the
    // new clip, which is the point at which a viewer would show it.
    struct ShowingList : ClipListView {
        ImageCache* images = nullptr;
        int shown = 0;
        bool emptyWhenShown = false;
        QString selectedCategoryKey() override { return kWorkCategory; }
        void insertTopRow(const ClipListRow&) override {}
        void processPendingEvents() override {}
        void selectTopRow() override {
            ++shown;
            emptyWhenShown = images->isNull() && images->toBmp().isEmpty();
        }
    };
    // The pixels vary with position, so comparing the stored bytes with writeBmp(shot) checks the
    // picture itself, not only its size.
    QImage shot(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            shot.setPixel(x, y, qRgb(x & 0xff, y, (x ^ y) & 0xff));
    struct Case {
        const char* label;
        std::function<void(CaptureFixture&)> arrange;
        CaptureResult result;
    };
    const std::vector<Case> cases = {
        {"stored", [](CaptureFixture&) {}, CaptureResult::Stored},
        {"too large",
         [](CaptureFixture& f) {
             f.settings.ignoreImage = true;
             f.settings.imageSize = 1000;
         },
         CaptureResult::TooLarge},
        {"ignored by a rule", [](CaptureFixture& f) { f.rules.outcome.ignore = true; },
         CaptureResult::IgnoredByRule},
        {"rules store error", [](CaptureFixture& f) { f.rules.throwStoreError = true; },
         CaptureResult::Failed},
    };
    // Each case gets a fresh list, fresh settings and a fresh outcome, so a limit or rule from one
    // case does not carry into the next.
    for (const Case& c : cases) {
        ShowingList list;
        list.images = &imageCache;
        creator.setListView(&list);
        settings = LoadedSettings{};
        rules.outcome = RuleOutcome{kWorkCategory};
        rules.throwStoreError = false;
        c.arrange(*this);
        const std::size_t before = clips().size();
        clipboard.clear();
        // A picture of its own, as a clipboard's decoder hands it over.
        clipboard.setBitmap(shot.copy());
        EXPECT_EQ(copy(), c.result) << c.label;
        clipboard.clear();
        // Whatever the result, the buffer holds neither the picture nor its BMP afterwards.
        EXPECT_TRUE(imageCache.isNull()) << c.label;
        EXPECT_TRUE(imageCache.toBmp().isEmpty()) << c.label;
        if (c.result == CaptureResult::Stored) {
            ASSERT_EQ(clips().size(), before + 1) << c.label;
            EXPECT_TRUE(clips().back().content == writeBmp(shot)) << c.label;
            EXPECT_EQ(list.shown, 1) << c.label;
            EXPECT_TRUE(list.emptyWhenShown) << c.label;
        } else {
            EXPECT_EQ(clips().size(), before) << c.label;
        }
        creator.setListView(nullptr);
    }
}

// Secure mode makes the clip durable before anything shows it: the list and the viewer may
// take long over a large clip. The list sees how many saves ran, and what was stored, when it
// is first asked to show anything; the default mode saves at the close-out only.
TEST_F(CaptureFixture, SecureSaveComesBeforeTheListShowsTheClip) {
    // With saveWhen 2 one save runs before the list is first touched, and the note is stored by
    // then. With saveWhen 1 nothing is saved before it. In both modes the close-out saves once
    // more.
    struct ShowingList : ClipListView {
        CaptureFixture* f = nullptr;
        int savesAtFirstShow = -1;
        bool noteAtFirstShow = false;
        // Only the first call is recorded, whichever of the three list calls comes first.
        void seen() {
            if (savesAtFirstShow >= 0)
                return;
            savesAtFirstShow = f->host.saves;
            const std::vector<StoredClip> stored = f->clips();
            noteAtFirstShow = !stored.empty() && !stored.back().note.isEmpty();
        }
        QString selectedCategoryKey() override { return kWorkCategory; }
        void insertTopRow(const ClipListRow&) override { seen(); }
        void selectTopRow() override { seen(); }
        void processPendingEvents() override { seen(); }
    };
    const QByteArray block =
        "Version:0.9\r\nStartHTML:00000079\r\nEndHTML:00000101\r\nSourceURL:https://ex.org/a\r\n"
        "<p>Hello <b>web</b></p>";
    struct Case {
        const char* label;
        int saveWhen;
        bool withNote;
        int savesBeforeShow;
    };
    const std::vector<Case> cases = {
        {"secure", 2, false, 1},
        {"secure, the page's note with it", 2, true, 1},
        {"default", 1, true, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        ShowingList list;
        list.f = this;
        creator.setListView(&list);
        settings.saveWhen = c.saveWhen;
        host.saves = 0;
        clipboard.clear();
        if (c.withNote)
            clipboard.setHtmlFormat(block);
        // The number makes every text different, so no case is rejected as a duplicate.
        clipboard.setText(QStringLiteral("secret number %1").arg(++n));
        ASSERT_EQ(copy(), CaptureResult::Stored) << c.label;
        EXPECT_EQ(list.savesAtFirstShow, c.savesBeforeShow) << c.label;
        if (c.saveWhen == 2)
            EXPECT_EQ(list.noteAtFirstShow, c.withNote) << c.label;
        // The close-out saves as before.
        EXPECT_EQ(host.saves, c.savesBeforeShow + 1) << c.label;
        creator.setListView(nullptr);
    }
}

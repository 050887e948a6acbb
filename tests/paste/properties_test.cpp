// The properties dialog over real stores: what it shows, what Save writes and refuses, and the
// hotkey editor's rules on the real widget.

#include "data/datastores.h"
#include "model/note.h"
#include "paste/widgets/properties.h"
#include "scriptedmessages.h"
#include "testprofile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

const QString kClipA = QStringLiteral("202601310905071");
const QString kClipB = QStringLiteral("202601310905082");
const QString kClipC = QStringLiteral("202601310905093");
const QString kCategory = QStringLiteral("000001000000Scrapwell");

std::string key(const QString& clipKey) {
    return clipKey.toStdString();
}

class PropertiesTest : public ::testing::Test {
protected:
    PropertiesTest() {
        QDir().mkpath(profile.dataDir());
        EXPECT_TRUE(stores.open(profile.dataDir()).ok);
        addClip(kClipA, {kCategory, QStringLiteral("First clip"), QStringLiteral("12"),
                         QStringLiteral("31/01/2026 09:05:07"), QStringLiteral("Editor"),
                         QStringLiteral("Text"), QString()});
        addClip(kClipB, {kCategory, QStringLiteral("Second clip"), QStringLiteral("34"),
                         QStringLiteral("31/01/2026 09:05:08"), QStringLiteral("Browser"),
                         QStringLiteral("RTF"), QStringLiteral("https://example.org/a")});
        addClip(kClipC, {kCategory, QStringLiteral("A picture"), QStringLiteral("4096"),
                         QStringLiteral("31/01/2026 09:05:09"), QStringLiteral("Paint"),
                         QStringLiteral("Bitmap"), QString()});
    }
    ~PropertiesTest() override { stores.closeAll(); }

    void addClip(const QString& clipKey, const DetailRecord& record) {
        stores.Details.AddItem(serializeDetailRecord(record).toStdString(), key(clipKey));
    }
    void addHotkey(const QString& clipKey, const HotkeyRecord& record) {
        stores.HotKeys.AddItem(encodeHotkeyRecord(record).toStdString(), key(clipKey));
    }
    void addNote(const QString& clipKey, const QString& text) {
        stores.NoteData.AddItem(encodeNote(text).toStdString(), key(clipKey));
    }
    std::optional<std::string> item(qdb::TQDB& store, const QString& clipKey) {
        if (!store.LocateKey(key(clipKey)))
            return std::nullopt;
        std::string content;
        store.ReadItem(content);
        return content;
    }
    std::optional<HotkeyRecord> hotkey(const QString& clipKey) {
        const auto content = item(stores.HotKeys, clipKey);
        if (!content)
            return std::nullopt;
        return decodeHotkeyRecord(QByteArray::fromStdString(*content));
    }
    DetailRecord detail(const QString& clipKey) {
        return parseDetailRecord(QByteArray::fromStdString(item(stores.Details, clipKey).value()));
    }
    // Every record of the three stores the dialog writes, to show that nothing changed.
    std::vector<std::pair<std::string, std::string>> everything() {
        std::vector<std::pair<std::string, std::string>> all;
        for (qdb::TQDB* store : {&stores.Details, &stores.NoteData, &stores.HotKeys}) {
            std::vector<std::string> keys;
            store->ListKeys(keys);
            for (const std::string& k : keys) {
                std::string content;
                store->LocateKey(k);
                store->ReadItem(content);
                all.emplace_back(k, content);
            }
            all.emplace_back("--", "");
        }
        return all;
    }

    std::unique_ptr<TfrmProperties> show(const QString& clipKey) {
        auto dialog = std::make_unique<TfrmProperties>(stores.Details, stores.NoteData,
                                                       stores.HotKeys, messages);
        dialog->setClipKey(clipKey);
        dialog->show();
        return dialog;
    }

    test::TestProfile profile;
    DataStores stores;
    ScriptedUserMessages messages;
};

TEST_F(PropertiesTest, ShowsTheClipsFieldsCommentsAndHotkey) {
    addNote(kClipB, QStringLiteral("line one\nline two"));
    addHotkey(kClipB, {QStringLiteral("37"), true, false});
    auto d = show(kClipB);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Properties"));
    EXPECT_EQ(d->PageControl1->tabText(0), QStringLiteral("Details"));
    EXPECT_EQ(d->PageControl1->tabText(1), QStringLiteral("Comments"));
    EXPECT_EQ(d->PageControl1->currentWidget(), d->tsDetails);
    EXPECT_EQ(d->txtName->text(), QStringLiteral("Second clip"));
    EXPECT_EQ(d->txtWindow->text(), QStringLiteral("Browser"));
    EXPECT_EQ(d->txtURL->text(), QStringLiteral("https://example.org/a"));
    EXPECT_EQ(d->lblType->text(), QStringLiteral("Type : RTF"));
    EXPECT_EQ(d->lblSize->text(), QStringLiteral("Size : 34 (bytes)"));
    EXPECT_EQ(d->lblDate->text(), QStringLiteral("31/01/2026 09:05:08"));
    EXPECT_EQ(d->imgType->pixmap().toImage(),
              propertiesIconPixmap(PropertiesIcon::TextWithUrl).toImage());
    EXPECT_EQ(d->memoComments->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_TRUE(d->chkAssign->isChecked());
    EXPECT_EQ(d->cboModifier->currentText(), QStringLiteral("CTRL-SHIFT"));
    EXPECT_EQ(d->cboKey->currentText(), QStringLiteral("7"));
    EXPECT_TRUE(d->cboKey->isEnabled());
    EXPECT_TRUE(d->chkPaste->isEnabled() && d->chkPaste->isChecked());
    EXPECT_TRUE(d->chkTypeKeys->isEnabled());
    EXPECT_FALSE(d->chkTypeKeys->isChecked());
}

TEST_F(PropertiesTest, TypeLabelsAndIcons) {
    addClip(QStringLiteral("20260131090510"), {kCategory,
                                               QStringLiteral("files"),
                                               QStringLiteral("9"),
                                               {},
                                               {},
                                               QStringLiteral("Drop F"),
                                               {}});
    const struct {
        QString clip;
        QString label;
        PropertiesIcon icon;
    } cases[] = {
        {kClipA, QStringLiteral("Type : Text"), PropertiesIcon::Text},
        {kClipB, QStringLiteral("Type : RTF"), PropertiesIcon::TextWithUrl},
        {kClipC, QStringLiteral("Type : Bitmap"), PropertiesIcon::Bitmap},
        {QStringLiteral("20260131090510"),
         QStringLiteral("Type : Drop File (Converts to Text if edited)"),
         PropertiesIcon::DropFiles},
    };
    // The four pictures differ from each other.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(propertiesIconPixmap(PropertiesIcon(a)).toImage(),
                      propertiesIconPixmap(PropertiesIcon(b)).toImage());
    for (const auto& c : cases) {
        auto d = show(c.clip);
        EXPECT_EQ(d->lblType->text(), c.label);
        EXPECT_EQ(d->imgType->pixmap().toImage(), propertiesIconPixmap(c.icon).toImage());
    }
}

TEST_F(PropertiesTest, SaveRebuildsTheDetailRecordAndWritesNoteAndHotkey) {
    auto d = show(kClipA);
    EXPECT_FALSE(d->chkAssign->isChecked());
    d->txtName->setText(QStringLiteral("Renamed"));
    d->txtWindow->setText(QStringLiteral("Other window"));
    d->txtURL->setText(QStringLiteral("http://example.com"));
    d->memoComments->setPlainText(QStringLiteral("my comments"));
    d->chkAssign->click();
    d->cboModifier->setCurrentIndex(2);
    d->cboKey->setCurrentIndex(d->cboKey->findText(QStringLiteral("7")));
    d->chkTypeKeys->click();
    d->btnSave->click();

    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.shown().isEmpty());
    const DetailRecord saved = detail(kClipA);
    EXPECT_EQ(saved,
              (DetailRecord{kCategory, QStringLiteral("Renamed"), QStringLiteral("12"),
                            QStringLiteral("31/01/2026 09:05:07"), QStringLiteral("Other window"),
                            QStringLiteral("Text"), QStringLiteral("http://example.com")}));
    EXPECT_EQ(item(stores.Details, kClipA)->size(), size_t(kDetailRecordSize));
    EXPECT_EQ(d->savedDetail(), saved);
    EXPECT_EQ(item(stores.NoteData, kClipA), std::string("my comments\r\n"));
    EXPECT_EQ(item(stores.HotKeys, kClipA),
              (QByteArray("37") + QByteArray(48, ' ') + "01").toStdString());

    // Again: the note is replaced, and unticking removes the hotkey record.
    auto again = show(kClipA);
    EXPECT_EQ(again->memoComments->toPlainText(), QStringLiteral("my comments"));
    EXPECT_TRUE(again->chkTypeKeys->isChecked());
    again->memoComments->setPlainText(QStringLiteral("new\ncomments"));
    again->chkAssign->click();
    again->btnSave->click();
    EXPECT_EQ(item(stores.NoteData, kClipA), std::string("new\r\ncomments\r\n"));
    EXPECT_EQ(hotkey(kClipA), std::nullopt);
}

TEST_F(PropertiesTest, SameHotkeyAgainForTheSameClipIsSaved) {
    addHotkey(kClipA, {QStringLiteral("F12"), false, false});
    auto d = show(kClipA);
    EXPECT_EQ(d->cboModifier->currentText(), QStringLiteral("F12"));
    EXPECT_FALSE(d->cboKey->isEnabled());
    EXPECT_EQ(d->cboKey->currentIndex(), -1);
    d->chkPaste->click();
    d->btnSave->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(hotkey(kClipA), (HotkeyRecord{QStringLiteral("F12"), true, false}));
}

TEST_F(PropertiesTest, HotkeyOfAnotherClipIsRefusedAndNothingChanges) {
    addHotkey(kClipA, {QStringLiteral("37"), true, false});
    addHotkey(kClipB, {QStringLiteral("1A"), false, true});
    addNote(kClipB, QStringLiteral("kept"));
    const auto before = everything();

    auto d = show(kClipB);
    d->txtName->setText(QStringLiteral("not saved"));
    d->memoComments->setPlainText(QStringLiteral("not saved either"));
    d->cboModifier->setCurrentIndex(2);
    d->cboKey->setCurrentIndex(d->cboKey->findText(QStringLiteral("7")));
    d->btnSave->click();

    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, kHotkeyInUseMessage);
    EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Information);
    // The dialog stays open for another choice; the clip keeps its own hotkey.
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(everything(), before);

    // The one-key form of a used combination clashes too: "A" is Ctrl+Alt+A like "1A".
    stores.HotKeys.LocateKey(key(kClipB));
    stores.HotKeys.RemoveItem();
    addHotkey(kClipC, {QStringLiteral("A")});
    auto b = show(kClipB);
    b->chkAssign->click(); // CTRL-ALT + A
    b->btnSave->click();
    EXPECT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(hotkey(kClipB), std::nullopt);

    // A free combination is saved.
    b->cboKey->setCurrentIndex(1);
    b->btnSave->click();
    EXPECT_EQ(b->result(), QDialog::Accepted);
    EXPECT_EQ(hotkey(kClipB), (HotkeyRecord{QStringLiteral("1B"), false, false}));
}

TEST_F(PropertiesTest, ModifierWithoutKeyAsksForAKeyAndWritesNothing) {
    addHotkey(kClipA, {QStringLiteral("5Q"), false, false});
    const auto before = everything();
    auto d = show(kClipA);
    d->cboModifier->setCurrentIndex(8); // F3: no key
    EXPECT_FALSE(d->cboKey->isEnabled());
    EXPECT_EQ(d->cboKey->currentIndex(), -1);
    d->cboModifier->setCurrentIndex(3); // ALT: needs a key again
    EXPECT_TRUE(d->cboKey->isEnabled());
    d->txtName->setText(QStringLiteral("changed"));
    d->btnSave->click();
    EXPECT_EQ(messages.messages(), QStringList{kHotkeyKeyMissingMessage});
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(everything(), before);
}

TEST_F(PropertiesTest, MissingClipShowsAnEmptyDialogAndSaveWritesNothing) {
    addHotkey(kClipA, {QStringLiteral("1A")});
    addNote(kClipA, QStringLiteral("note of A"));
    // The store's current item is another clip's when the key is not found.
    stores.Details.LocateKey(key(kClipA));
    const auto before = everything();
    auto d = show(QStringLiteral("20990101000000"));
    EXPECT_TRUE(d->txtName->text().isEmpty());
    EXPECT_TRUE(d->lblType->text().isEmpty());
    EXPECT_FALSE(d->chkAssign->isChecked());
    d->txtName->setText(QStringLiteral("typed anyway"));
    d->memoComments->setPlainText(QStringLiteral("comments"));
    d->chkAssign->click();
    d->btnSave->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(everything(), before);
}

TEST_F(PropertiesTest, HotkeyEditorRules) {
    auto text = show(kClipA);
    // Without a hotkey record: everything empty and disabled.
    EXPECT_FALSE(text->cboModifier->isEnabled());
    EXPECT_FALSE(text->cboKey->isEnabled());
    EXPECT_EQ(text->cboModifier->currentIndex(), -1);
    EXPECT_EQ(text->cboKey->currentIndex(), -1);
    EXPECT_FALSE(text->chkPaste->isEnabled());
    EXPECT_FALSE(text->chkTypeKeys->isEnabled());
    EXPECT_EQ(text->cboModifier->count(), 18);
    EXPECT_EQ(text->cboModifier->itemText(0), QStringLiteral("CTRL-ALT"));
    EXPECT_EQ(text->cboModifier->itemText(5), QStringLiteral("SHIFT"));
    EXPECT_EQ(text->cboModifier->itemText(17), QStringLiteral("F12"));
    EXPECT_EQ(text->cboKey->count(), 36);
    EXPECT_EQ(text->cboKey->itemText(26), QStringLiteral("0"));

    // Ticking: first entries, both actions for text.
    text->chkAssign->click();
    EXPECT_EQ(text->cboModifier->currentText(), QStringLiteral("CTRL-ALT"));
    EXPECT_EQ(text->cboKey->currentText(), QStringLiteral("A"));
    EXPECT_TRUE(text->cboModifier->isEnabled() && text->cboKey->isEnabled());
    EXPECT_TRUE(text->chkPaste->isEnabled() && text->chkTypeKeys->isEnabled());
    // The actions exclude each other.
    text->chkPaste->click();
    text->chkTypeKeys->click();
    EXPECT_FALSE(text->chkPaste->isChecked());
    EXPECT_TRUE(text->chkTypeKeys->isChecked());
    text->chkPaste->click();
    EXPECT_FALSE(text->chkTypeKeys->isChecked());
    // A function key takes no key.
    text->cboModifier->setCurrentIndex(6);
    EXPECT_FALSE(text->cboKey->isEnabled());
    EXPECT_EQ(text->cboKey->currentIndex(), -1);
    text->cboModifier->setCurrentIndex(5);
    EXPECT_TRUE(text->cboKey->isEnabled());
    // Unticking clears and disables everything.
    text->chkAssign->click();
    EXPECT_EQ(text->cboModifier->currentIndex(), -1);
    EXPECT_FALSE(text->cboModifier->isEnabled() || text->cboKey->isEnabled());
    EXPECT_FALSE(text->chkPaste->isChecked() || text->chkPaste->isEnabled());
    EXPECT_FALSE(text->chkTypeKeys->isEnabled());

    // A picture cannot be typed.
    auto picture = show(kClipC);
    picture->chkAssign->click();
    EXPECT_TRUE(picture->chkPaste->isEnabled());
    EXPECT_FALSE(picture->chkTypeKeys->isEnabled());
}

TEST_F(PropertiesTest, CtrlTabSwitchesTabsAndCancelWritesNothing) {
    const auto before = everything();
    auto d = show(kClipA);
    QApplication::setActiveWindow(d.get());
    d->memoComments->setFocus();
    QTest::keyClick(d->txtName, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(d->PageControl1->currentWidget(), d->tsComments);
    QTest::keyClick(d->memoComments, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(d->PageControl1->currentWidget(), d->tsDetails);
    EXPECT_FALSE(d->memoComments->toPlainText().contains(QLatin1Char('\t')));

    d->txtName->setText(QStringLiteral("changed"));
    d->btnCancel->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(everything(), before);
}

TEST(PropertiesPosition, CentresOverTheOwnerUnlessThatLeavesTheScreen) {
    const QRect screen(0, 0, 1280, 800);
    const QSize size(400, 300);
    const struct {
        QRect owner;
        QPoint expected;
    } cases[] = {
        {QRect(100, 100, 800, 600), QPoint(300, 250)},
        // Partly off the right edge, above the top, left of the left edge: on the screen.
        {QRect(1100, 100, 400, 300), QPoint(440, 250)},
        {QRect(100, -250, 400, 300), QPoint(440, 250)},
        {QRect(-300, 100, 200, 300), QPoint(440, 250)},
        // Exactly at the edge still fits.
        {QRect(0, 0, 400, 300), QPoint(0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(centredDialogPosition(c.owner, size, screen), c.expected)
            << c.owner.x() << ',' << c.owner.y();
}

} // namespace
} // namespace scrapwell

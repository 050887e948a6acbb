#pragma once
// The main window shown on a fresh profile with scripted messages and a fake URL launcher, and
// clips put straight into its stores: the common ground of the window's command tests.

#include "content/imagecache.h"
#include "model/detailrecord.h"
#include "model/note.h"
#include "platform/fake/fakeurllauncher.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QTableView>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace scrapwell::test {

using namespace test::parts;

// The category the default data directory starts with.
inline const QString kStartCategory = QStringLiteral("000001000000Scrapwell");

struct TestClip {
    const char* key;
    const char* type; // as stored
    QByteArray data;  // null: no content record
    QString note;     // null: no comments record
    QString name;     // empty: "clip " + key
    QString category = kStartCategory;
    QString window; // empty: "Editor"
    QString url;
};

inline QByteArray bmpOf(const QImage& image) {
    ImageCache cache;
    cache.setImage(image);
    return cache.toBmp();
}

class ShownMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { showWindow(); }
    void TearDown() override {
        if (w)
            w->close();
    }

    void showWindow(QPoint position = {}) {
        w = std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, nullptr, nullptr, &launcher});
        ASSERT_FALSE(w->startupFailed());
        w->resize(900, 700);
        if (!position.isNull())
            w->move(position);
        w->show();
        QApplication::setActiveWindow(w.get());
        messages.clear();
    }

    void storeClip(const TestClip& clip) {
        DataStores& s = w->stores();
        const DetailRecord record{clip.category,
                                  clip.name.isEmpty()
                                      ? QStringLiteral("clip ") + QString::fromLatin1(clip.key)
                                      : clip.name,
                                  QString::number(clip.data.size()),
                                  QStringLiteral("01/02/2026 10:00:00"),
                                  clip.window.isEmpty() ? QStringLiteral("Editor") : clip.window,
                                  QString::fromLatin1(clip.type),
                                  clip.url};
        s.Details.AddItem(serializeDetailRecord(record).toStdString(), clip.key);
        if (!clip.data.isNull())
            s.ClipData.AddItem(clip.data.toStdString(), clip.key);
        if (!clip.note.isNull())
            s.NoteData.AddItem(encodeNote(clip.note).toStdString(), clip.key);
    }

    // The clips of the list with these keys become the selection, as clicks would make it.
    void selectClips(std::initializer_list<const char*> keys) {
        lstDetails(*w)->clearSelection();
        for (const char* key : keys) {
            const int row = clipList(*w)->findClip(QString::fromLatin1(key));
            ASSERT_GE(row, 0) << key;
            lstDetails(*w)->selectionModel()->select(clipList(*w)->index(row, 0),
                                                     QItemSelectionModel::Select |
                                                         QItemSelectionModel::Rows);
        }
        w->resetShownItem();
        w->lstDetailsClick();
    }

    TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
    FakeUrlLauncher launcher;
    std::unique_ptr<TfrmMain> w;
};

} // namespace scrapwell::test

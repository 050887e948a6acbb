#pragma once
// Clips written into a profile's store files by a test, while the application is not running.

#include "model/detailrecord.h"
#include "paste/hotkeyrecord.h"
#include "store/qdb.h"
#include "testprofile.h"

#include <gtest/gtest.h>

namespace scrapwell::test {

// Adds a text clip with its hotkey; it is filed like the welcome clip the first start made.
inline void storeTextClip(const TestProfile& profile, const std::string& key, const QString& text,
                          const HotkeyRecord& hotkey) {
    qdb::TQDB details, data, hotkeys;
    details.SetFileName(profile.dataFile(QStringLiteral("scrapwell.qdb")).toStdString());
    data.SetFileName(profile.dataFile(QStringLiteral("clipdata.qdb")).toStdString());
    hotkeys.SetFileName(profile.dataFile(QStringLiteral("hotkeys.qdb")).toStdString());
    ASSERT_GT(details.ItemCount(), 0);
    details.MoveFirst();
    std::string welcome;
    details.ReadItem(welcome);
    DetailRecord record = parseDetailRecord(QByteArray::fromStdString(welcome));
    const QByteArray content = text.toUtf8();
    record.name = text;
    record.size = QString::number(content.size());
    record.window = QStringLiteral("e2e");
    record.type = QStringLiteral("Text");
    record.url.clear();
    details.AddItem(serializeDetailRecord(record).toStdString(), key);
    data.AddItem(content.toStdString(), key);
    hotkeys.AddItem(encodeHotkeyRecord(hotkey).toStdString(), key);
}

} // namespace scrapwell::test

#pragma once
// Helpers of the data tests: store contents read without touching the file, file bytes.

#include "store/qdb.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace scrapwell::test {

using Items = std::map<std::string, std::string>;

inline std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Every item of the store file. Read-only, so closing writes nothing.
inline Items readStoreFile(const QString& path) {
    qdb::TQDB store;
    store.SetReadOnly(true);
    store.SetFileName(local(path));
    Items items;
    if (store.ItemCount() == 0)
        return items;
    store.MoveFirst();
    for (;;) {
        std::string content;
        store.ReadItem(content);
        items[store.CurrentKey()] = content;
        if (store.AtEnd())
            break;
        store.MoveNext();
    }
    return items;
}

inline Items readStore(qdb::TQDB& store) {
    Items items;
    if (store.ItemCount() == 0)
        return items;
    store.MoveFirst();
    for (;;) {
        std::string content;
        store.ReadItem(content);
        items[store.CurrentKey()] = content;
        if (store.AtEnd())
            break;
        store.MoveNext();
    }
    return items;
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

inline void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

#ifdef QDB_TOOL
// Every store file of the data directory (the six once the first writer created them) and of
// its backups, checked by the qdb tool as any other reader of the format would see it.
inline void verifyStoreFiles(const QString& dir) {
    QStringList files;
    for (const QString& name : QDir(dir).entryList({"*.qdb"}, QDir::Files | QDir::Hidden))
        files << dir + "/" + name;
    QDirIterator backups(dir + "/Backups", {"*.qdb"}, QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (backups.hasNext())
        files << backups.next();
    for (const QString& file : files) {
        QProcess qdb;
        qdb.setProcessChannelMode(QProcess::MergedChannels);
        qdb.start(QStringLiteral(QDB_TOOL), {QStringLiteral("verify"), file});
        ASSERT_TRUE(qdb.waitForFinished(120000)) << file.toStdString();
        const QByteArray output = qdb.readAll();
        ASSERT_EQ(qdb.exitStatus(), QProcess::NormalExit) << file.toStdString() << "\n"
                                                          << output.toStdString();
        ASSERT_EQ(qdb.exitCode(), 0) << "qdb verify " << file.toStdString() << "\n"
                                     << output.toStdString();
    }
}
#endif

} // namespace scrapwell::test

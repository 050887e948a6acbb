#pragma once
// Helpers of the data tests: store contents read without touching the file, file bytes.

#include "store/qdb.h"

#include <QByteArray>
#include <QFile>
#include <QString>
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

} // namespace scrapwell::test

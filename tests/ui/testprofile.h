#pragma once
// A private user profile for one test: runtime, configuration, data and temporary folders of
// its own, so the settings file, the data directory, the work files and the instance lock of
// one test never meet another's.

#include "model/detailrecord.h"
#include "store/qdb.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace scrapwell::test {

class TestProfile {
public:
    TestProfile() {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        QDir root(dir_.path());
        for (const char* name : {"run", "config", "data", "tmp"})
            root.mkpath(QString::fromLatin1(name));
        QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
        setenv("XDG_RUNTIME_DIR", qPrintable(runtimeDir()), 1);
        setenv("XDG_CONFIG_HOME", qPrintable(configDir()), 1);
        setenv("XDG_DATA_HOME", qPrintable(dataHome()), 1);
        setenv("TMPDIR", qPrintable(tmpDir()), 1);
        // QSettings keeps the configuration folder it saw first: point it here as well.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configDir());
    }

    // The environment goes back to what it was: later tests of the same program must not find
    // TMPDIR and the XDG folders naming folders that are gone.
    ~TestProfile() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    TestProfile(const TestProfile&) = delete;
    TestProfile& operator=(const TestProfile&) = delete;

    QString runtimeDir() const { return dir_.filePath(QStringLiteral("run")); }
    QString configDir() const { return dir_.filePath(QStringLiteral("config")); }
    QString dataHome() const { return dir_.filePath(QStringLiteral("data")); }
    QString tmpDir() const { return dir_.filePath(QStringLiteral("tmp")); }
    // Where the first start puts the data.
    QString dataDir() const { return dataHome() + QStringLiteral("/Scrapwell"); }
    QString dataFile(const QString& name) const { return dataDir() + QLatin1Char('/') + name; }
    QString iniFile() const { return configDir() + QStringLiteral("/VELDRA/Scrapwell.conf"); }
    QString lockFile() const {
        return runtimeDir() + QStringLiteral("/Scrapwell_Single_Instance.lock");
    }

    // For a child process: this profile, and the offscreen platform.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("TMPDIR"), tmpDir());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

private:
    static constexpr const char* kVariables[] = {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
                                                 "XDG_DATA_HOME", "TMPDIR"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
    QTemporaryDir dir_;
};

inline QByteArray fileBytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The records of a store file as (key, content), read without changing the file.
inline std::vector<std::pair<std::string, std::string>> storeItems(const QString& fileName) {
    std::vector<std::pair<std::string, std::string>> items;
    qdb::TQDB store;
    store.SetReadOnly(true);
    store.SetSaveOnClose(false);
    store.SetFileName(fileName.toStdString());
    if (store.ItemCount() == 0)
        return items;
    std::string content;
    store.MoveFirst();
    for (;;) {
        store.ReadItem(content);
        items.emplace_back(store.CurrentKey(), content);
        if (store.AtEnd())
            break;
        store.MoveNext();
    }
    return items;
}

inline std::vector<DetailRecord> detailRecords(const QString& fileName) {
    std::vector<DetailRecord> records;
    for (const auto& [key, content] : storeItems(fileName))
        records.push_back(
            parseDetailRecord(QByteArrayView(content.data(), qsizetype(content.size()))));
    return records;
}

} // namespace scrapwell::test

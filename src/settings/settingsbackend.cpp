#include "settings/settingsbackend.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace scrapwell {

namespace {

const QString kGroup = QStringLiteral("Settings");

std::unique_ptr<QSettings> openSettings(const QString& iniFileName) {
    auto settings =
        iniFileName.isEmpty()
            ? std::make_unique<QSettings>(QStringLiteral("VELDRA"), QStringLiteral("Scrapwell"))
            : std::make_unique<QSettings>(iniFileName, QSettings::IniFormat);
    settings->beginGroup(kGroup);
    return settings;
}

// The settings hold mail addresses and server names: the folder and the file are created
// owner-only before QSettings writes, and QSettings keeps the mode of an existing file.
void prepareOwnerOnlyFile(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!QFileInfo::exists(info.absolutePath())) {
        // Missing parents too, each owner-only.
        QString path;
        for (const QString& part : info.absolutePath().split(QLatin1Char('/'))) {
            path += part + QLatin1Char('/');
            ::mkdir(QFile::encodeName(path).constData(), 0700);
        }
    }
    const int fd = ::open(QFile::encodeName(info.absoluteFilePath()).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

QSettingsBackend::QSettingsBackend(const QString& iniFileName) : iniFileName_(iniFileName) {}

QString QSettingsBackend::readString(const QString& name) {
    const auto settings = openSettings(iniFileName_);
    const QVariant value = settings->value(name);
    // Only string values count; a list, a byte array or any other type reads as missing.
    if (value.typeId() != QMetaType::QString)
        return {};
    return value.toString();
}

void QSettingsBackend::writeString(const QString& name, const QString& text) {
    auto settings = openSettings(iniFileName_);
    prepareOwnerOnlyFile(settings->fileName());
    settings->setValue(name, text);
    settings->sync();
}

bool QSettingsBackend::contains(const QString& name) {
    return openSettings(iniFileName_)->contains(name);
}

bool QSettingsBackend::flush() {
    const auto settings = openSettings(iniFileName_);
    settings->sync();
    if (settings->status() != QSettings::NoError)
        return false;
    // QSettings replaces the file by rename: the file and then its folder go to the disk.
    const QFileInfo file(settings->fileName());
    for (const QString& path : {file.absoluteFilePath(), file.absolutePath()}) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (!synced)
            return false;
    }
    return true;
}

void MemorySettingsBackend::writeString(const QString& name, const QString& text) {
    values_.insert(name, text);
    writes_.append(name);
}

namespace {
SettingsBackend* installedBackend = nullptr;
}

SettingsBackend& settingsBackend() {
    static QSettingsBackend native;
    return installedBackend ? *installedBackend : native;
}

void setSettingsBackend(SettingsBackend* backend) {
    installedBackend = backend;
}

QString ReadSetting(const QString& name) {
    return settingsBackend().readString(name);
}

void WriteSetting(const QString& name, const QString& text) {
    settingsBackend().writeString(name, text);
}

} // namespace scrapwell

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

QSettingsBackend::QSettingsBackend() = default;

QSettingsBackend::QSettingsBackend(const QString& iniFileName) : iniFileName_(iniFileName) {}

QSettingsBackend::QSettingsBackend(QSettingsBackend&&) noexcept = default;

QSettingsBackend::~QSettingsBackend() {
    save();
}

QSettings& QSettingsBackend::settings() {
    if (!settings_)
        settings_ = openSettings(iniFileName_);
    return *settings_;
}

QString QSettingsBackend::readString(const QString& name) {
    const QVariant value = settings().value(name);
    // Only string values count; a list, a byte array or any other type reads as missing.
    if (value.typeId() != QMetaType::QString)
        return {};
    return value.toString();
}

void QSettingsBackend::writeString(const QString& name, const QString& text) {
    settings().setValue(name, text);
    unsaved_ = true;
    if (saveDepth_ == 0)
        save();
}

bool QSettingsBackend::contains(const QString& name) {
    return settings().contains(name);
}

void QSettingsBackend::endSave() {
    if (saveDepth_ > 0 && --saveDepth_ == 0)
        save();
}

void QSettingsBackend::save() {
    if (!unsaved_ || !settings_)
        return;
    unsaved_ = false;
    prepareOwnerOnlyFile(settings_->fileName());
    settings_->sync();
    saveFailed_ = settings_->status() == QSettings::AccessError;
    // What could not be stored is not kept either: later reads give what the file holds.
    if (saveFailed_)
        settings_.reset();
}

bool QSettingsBackend::flush() {
    save();
    if (saveFailed_)
        return false;
    // QSettings replaces the file by rename: the file and then its folder go to the disk.
    const QFileInfo file(settings().fileName());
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

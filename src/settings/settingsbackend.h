#pragma once
// The settings backends: the desktop's (QSettings) and one in memory, and the backend
// ReadSetting and WriteSetting use.

#include "platform/settingsbackend.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

namespace scrapwell {

// QSettings("VELDRA", "Scrapwell"), native format, group "Settings": an INI file under the
// user's XDG configuration folder on Linux. The file is read once, at the first call, and kept
// for the life of the backend: one running copy per user writes it (a second copy ends before
// reading settings), so what it holds is what the file holds. A save writes the whole file; it
// keeps the values another program changed meanwhile, unless this copy changed them too.
class QSettingsBackend : public SettingsBackend {
public:
    QSettingsBackend();
    // Settings in the given INI file instead of the native location.
    explicit QSettingsBackend(const QString& iniFileName);
    QSettingsBackend(QSettingsBackend&&) noexcept;
    ~QSettingsBackend() override;

    QString readString(const QString& name) override;
    void writeString(const QString& name, const QString& text) override;
    bool contains(const QString& name) override;
    bool flush() override;
    void beginSave() override { ++saveDepth_; }
    void endSave() override;

private:
    QSettings& settings();
    void save();

    QString iniFileName_;
    std::unique_ptr<QSettings> settings_;
    int saveDepth_ = 0;
    bool unsaved_ = false;
    bool saveFailed_ = false; // the last save did not reach the file
};

// Values in memory, with a log of every write in order.
class MemorySettingsBackend : public SettingsBackend {
public:
    QString readString(const QString& name) override { return values_.value(name); }
    void writeString(const QString& name, const QString& text) override;
    bool contains(const QString& name) override { return values_.contains(name); }
    bool flush() override { return true; }

    const QMap<QString, QString>& values() const { return values_; }
    // Names in the order they were written, one entry per write.
    const QStringList& writes() const { return writes_; }
    void clearWrites() { writes_.clear(); }

private:
    QMap<QString, QString> values_;
    QStringList writes_;
};

// The backend ReadSetting and WriteSetting use: the QSettings backend unless another one was
// installed.
SettingsBackend& settingsBackend();
// Installs a backend (not owned); nullptr restores the QSettings backend.
void setSettingsBackend(SettingsBackend* backend);

QString ReadSetting(const QString& name);
void WriteSetting(const QString& name, const QString& text);

} // namespace scrapwell

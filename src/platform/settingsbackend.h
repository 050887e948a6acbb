#pragma once
// Where the settings live: one group of named string values (the registry on Windows, an INI
// file through QSettings on Linux). The layers below the settings read and write their own
// values (the category sequence, the backup files) through this interface alone.

#include <QString>

namespace scrapwell {

class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;
    // The stored text, or an empty string when the value is missing, is not a string or
    // cannot be read. Never fails.
    virtual QString readString(const QString& name) = 0;
    // Stores the text as a string value; errors are ignored.
    virtual void writeString(const QString& name, const QString& text) = 0;
    // True when a value of that name exists, whatever its type.
    virtual bool contains(const QString& name) = 0;
    // Makes the values written so far survive a crash or a power loss; false when it failed.
    virtual bool flush() = 0;
    // Writes between beginSave() and the matching endSave() are stored together, in one save
    // at the end; outside such a pair every write is stored at once. Pairs may nest.
    virtual void beginSave() {}
    virtual void endSave() {}
};

// The writes of one scope stored together (see SettingsBackend::beginSave).
class SettingsSave {
public:
    explicit SettingsSave(SettingsBackend& backend) : backend_(backend) { backend_.beginSave(); }
    ~SettingsSave() { backend_.endSave(); }
    SettingsSave(const SettingsSave&) = delete;
    SettingsSave& operator=(const SettingsSave&) = delete;

private:
    SettingsBackend& backend_;
};

} // namespace scrapwell

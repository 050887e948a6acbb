#pragma once
// The desktop's secret store (the Secret Service on Linux): passwords are kept there, never in
// the settings file.

#include <QString>
#include <optional>

namespace scrapwell {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The password kept for user at server; nothing when none is kept or the store is absent.
    virtual std::optional<QString> password(const QString& server, const QString& user) = 0;
    // False with error when the store cannot keep it.
    virtual bool storePassword(const QString& server, const QString& user, const QString& password,
                               QString* error) = 0;
    virtual void removePassword(const QString& server, const QString& user) = 0;
};

} // namespace scrapwell

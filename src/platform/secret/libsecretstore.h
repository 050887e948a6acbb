#pragma once
// SecretStore through libsecret (the Secret Service over D-Bus: GNOME Keyring, KWallet).

#include "platform/secretstore.h"

namespace scrapwell {

class LibSecretStore : public SecretStore {
public:
    std::optional<QString> password(const QString& server, const QString& user) override;
    bool storePassword(const QString& server, const QString& user, const QString& password,
                       QString* error) override;
    void removePassword(const QString& server, const QString& user) override;
};

} // namespace scrapwell

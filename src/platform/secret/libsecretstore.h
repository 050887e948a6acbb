#pragma once
// SecretStore through libsecret (the Secret Service over D-Bus: GNOME Keyring, KWallet), opened
// when a password is first needed. Without the library no password is found, and storing one
// fails with the reason.

#include "platform/secretstore.h"

namespace scrapwell {

class LibSecretStore : public SecretStore {
public:
    std::optional<QString> password(const QString& server, const QString& user) override;
    bool storePassword(const QString& server, const QString& user, const QString& password,
                       QString* error) override;
    void removePassword(const QString& server, const QString& user) override;
    // The library later calls open (a file name or path for dlopen); tests name a missing one.
    static void setLibrary(const QString& name);
};

} // namespace scrapwell

#pragma once
// Keeps passwords in memory.

#include "platform/secretstore.h"

#include <QMap>

namespace scrapwell {

class FakeSecretStore : public SecretStore {
public:
    std::optional<QString> password(const QString& server, const QString& user) override {
        const auto it = kept.find(server + QLatin1Char('\n') + user);
        if (it == kept.end())
            return std::nullopt;
        return *it;
    }
    bool storePassword(const QString& server, const QString& user, const QString& password,
                       QString*) override {
        kept.insert(server + QLatin1Char('\n') + user, password);
        return true;
    }
    void removePassword(const QString& server, const QString& user) override {
        kept.remove(server + QLatin1Char('\n') + user);
    }
    QMap<QString, QString> kept;
};

} // namespace scrapwell

#include "platform/secret/libsecretstore.h"

#include <libsecret/secret.h>

namespace scrapwell {

namespace {

const SecretSchema* smtpSchema() {
    static const SecretSchema schema = {"org.scrapwell.Smtp",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SecretSchemaAttributeType(0)},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

} // namespace

std::optional<QString> LibSecretStore::password(const QString& server, const QString& user) {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(smtpSchema(), nullptr, &error, "server",
                                               server.toUtf8().constData(), "user",
                                               user.toUtf8().constData(), nullptr);
    if (error)
        g_error_free(error);
    if (!found)
        return std::nullopt;
    QString result = QString::fromUtf8(found);
    secret_password_free(found);
    return result;
}

bool LibSecretStore::storePassword(const QString& server, const QString& user,
                                   const QString& password, QString* error) {
    GError* failure = nullptr;
    const QString label = QStringLiteral("Scrapwell mail server %1 (%2)").arg(server, user);
    const gboolean stored = secret_password_store_sync(
        smtpSchema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(),
        password.toUtf8().constData(), nullptr, &failure, "server", server.toUtf8().constData(),
        "user", user.toUtf8().constData(), nullptr);
    if (failure) {
        if (error)
            *error = QString::fromUtf8(failure->message);
        g_error_free(failure);
        return false;
    }
    if (!stored && error)
        *error = QStringLiteral("The secret store did not keep the password");
    return stored;
}

void LibSecretStore::removePassword(const QString& server, const QString& user) {
    GError* error = nullptr;
    secret_password_clear_sync(smtpSchema(), nullptr, &error, "server", server.toUtf8().constData(),
                               "user", user.toUtf8().constData(), nullptr);
    if (error)
        g_error_free(error);
}

} // namespace scrapwell

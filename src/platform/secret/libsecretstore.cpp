#include "platform/secret/libsecretstore.h"

#include "platform/sharedlibrary.h"

#include <libsecret/secret.h>

namespace scrapwell {

namespace {

// libsecret is opened when a password is first needed, not at every start: it brings GIO and
// its own D-Bus client.
struct SecretLibrary {
    decltype(&secret_password_lookup_sync) lookup;
    decltype(&secret_password_store_sync) store;
    decltype(&secret_password_clear_sync) clear;
    decltype(&secret_password_free) free;
};

QString gSecretLibrary = QStringLiteral("libsecret-1.so.0");

const SecretLibrary* secretLibrary(QString* problem = nullptr) {
    return loadSharedLibrary<SecretLibrary>(
        gSecretLibrary, QStringLiteral("The secret store"),
        [](SecretLibrary& l, auto find) {
            find(l.lookup, "secret_password_lookup_sync");
            find(l.store, "secret_password_store_sync");
            find(l.clear, "secret_password_clear_sync");
            find(l.free, "secret_password_free");
        },
        problem);
}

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

void LibSecretStore::setLibrary(const QString& name) {
    gSecretLibrary = name;
}

std::optional<QString> LibSecretStore::password(const QString& server, const QString& user) {
    const SecretLibrary* lib = secretLibrary();
    if (!lib)
        return std::nullopt;
    GError* error = nullptr;
    gchar* found = lib->lookup(smtpSchema(), nullptr, &error, "server", server.toUtf8().constData(),
                               "user", user.toUtf8().constData(), nullptr);
    if (error)
        g_error_free(error);
    if (!found)
        return std::nullopt;
    QString result = QString::fromUtf8(found);
    lib->free(found);
    return result;
}

bool LibSecretStore::storePassword(const QString& server, const QString& user,
                                   const QString& password, QString* error) {
    QString problem;
    const SecretLibrary* lib = secretLibrary(&problem);
    if (!lib) {
        if (error)
            *error = problem;
        return false;
    }
    GError* failure = nullptr;
    const QString label = QStringLiteral("Scrapwell mail server %1 (%2)").arg(server, user);
    const gboolean stored =
        lib->store(smtpSchema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(),
                   password.toUtf8().constData(), nullptr, &failure, "server",
                   server.toUtf8().constData(), "user", user.toUtf8().constData(), nullptr);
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
    const SecretLibrary* lib = secretLibrary();
    if (!lib)
        return;
    GError* error = nullptr;
    lib->clear(smtpSchema(), nullptr, &error, "server", server.toUtf8().constData(), "user",
               user.toUtf8().constData(), nullptr);
    if (error)
        g_error_free(error);
}

} // namespace scrapwell

// The SMTP password in the desktop's secret store: a private D-Bus session with an unlocked
// GNOME Keyring (with-keyring.sh) around this program.
#include "platform/secret/libsecretstore.h"

#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(LibSecretStore, KeepsReplacesFindsAndForgetsAPasswordPerServerAndUser) {
    LibSecretStore store;
    const QString server = QStringLiteral("mail.example.org:587");
    EXPECT_FALSE(store.password(server, QStringLiteral("anna")));
    QString error;
    ASSERT_TRUE(store.storePassword(server, QStringLiteral("anna"), QStringLiteral("pw \u00e9 one"),
                                    &error))
        << error.toStdString();
    EXPECT_EQ(store.password(server, QStringLiteral("anna")), QStringLiteral("pw \u00e9 one"));
    EXPECT_FALSE(store.password(server, QStringLiteral("bo")));
    EXPECT_FALSE(store.password(QStringLiteral("mail.example.org"), QStringLiteral("anna")));

    ASSERT_TRUE(store.storePassword(server, QStringLiteral("anna"), QStringLiteral("two"), &error));
    EXPECT_EQ(store.password(server, QStringLiteral("anna")), QStringLiteral("two"));
    store.removePassword(server, QStringLiteral("anna"));
    EXPECT_FALSE(store.password(server, QStringLiteral("anna")));
}

// The library is opened when a password is first needed: without it no password is found,
// storing one says why, and the real one works after it.
TEST(LibSecretStore, AMissingLibraryFindsNoPasswordAndSaysWhyItStoresNone) {
    LibSecretStore store;
    const QString server = QStringLiteral("mail.example.org:465");
    LibSecretStore::setLibrary(QStringLiteral("/nonexistent/libsecret-1.so.0"));
    QString error;
    EXPECT_FALSE(store.storePassword(server, QStringLiteral("anna"), QStringLiteral("pw"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("The secret store is not available: ")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/libsecret-1.so.0")))
        << error.toStdString();
    EXPECT_FALSE(store.password(server, QStringLiteral("anna")));
    store.removePassword(server, QStringLiteral("anna"));

    LibSecretStore::setLibrary(QStringLiteral("libsecret-1.so.0"));
    ASSERT_TRUE(store.storePassword(server, QStringLiteral("anna"), QStringLiteral("pw"), &error))
        << error.toStdString();
    EXPECT_EQ(store.password(server, QStringLiteral("anna")), QStringLiteral("pw"));
    store.removePassword(server, QStringLiteral("anna"));
}

} // namespace
} // namespace scrapwell

/*
 * Binds global shortcuts through the desktop portal over D-Bus and turns its answers into the
 * bindingAnswered and activated signals. bind checks the portal, listens for the Response of a new
 * request and calls CreateSession. onSessionResponse keeps the session handle and sends
 * BindShortcuts. onBindResponse collects the confirmed ids. Each request is matched to its answer
 * by a token from newToken and the request path made from it, so the Response connection must
 * exist before the call that creates the request.
 */
#include "platform/portal/portalshortcuts.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QLoggingCategory>

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

Q_LOGGING_CATEGORY(lcPortal, "scrapwell.portal")

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace scrapwell {

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    // Both registrations must come before any marshalling: onSessionResponse sends a
    // QList<PortalShortcut> in a QVariant and onBindResponse extracts one from a QDBusArgument.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

bool PortalGlobalShortcuts::available() const {
    if (!bus_.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kShortcuts << QStringLiteral("version");
    // Waits up to 2 seconds; a missing portal, a portal without the interface and a timeout all
    // come back as an error reply and so as false.
    const QDBusMessage reply = bus_.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString PortalGlobalShortcuts::newToken() {
    // Tokens count up per object, "scrapwell1", then "scrapwell2", so this object's requests get
    // distinct request paths.
    return QStringLiteral("scrapwell%1").arg(++tokens_);
}

QString PortalGlobalShortcuts::requestPath(const QString& token) const {
    // The portal's rule: the sender's unique name without ":" and with "." as "_".
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // Example: unique name ":1.42" and token "scrapwell1" give
    // /org/freedesktop/portal/desktop/request/1_42/scrapwell1.
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool PortalGlobalShortcuts::bind(const QList<Shortcut>& shortcuts) {
    if (!available())
        return false;
    shortcuts_ = shortcuts;
    // The answer comes as a signal on the request object: listen before asking.
    const QString token = newToken();
    bus_.connect(kPortal, requestPath(token), kRequest, QStringLiteral("Response"), this,
                 SLOT(onSessionResponse(uint, QVariantMap)));
    QDBusMessage create = QDBusMessage::createMethodCall(kPortal, kPortalPath, kShortcuts,
                                                         QStringLiteral("CreateSession"));
    // handle_token names the request whose Response was connected above; session_handle_token
    // takes the next token and names the session.
    create << QVariantMap{{QStringLiteral("handle_token"), token},
                          {QStringLiteral("session_handle_token"), newToken()}};
    const QDBusMessage reply = bus_.call(create, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcPortal) << "The portal refused a shortcut session:" << reply.errorMessage();
        return false;
    }
    bus_.connect(kPortal, kPortalPath, kShortcuts, QStringLiteral("Activated"), this,
                 SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    return true;
}

void PortalGlobalShortcuts::onSessionResponse(uint response, const QVariantMap& results) {
    // An answer without session_handle leaves session_ empty, and that counts as failure just like
    // a non-zero response.
    session_ = results.value(QStringLiteral("session_handle")).toString();
    if (response != 0 || session_.isEmpty()) {
        qCWarning(lcPortal) << "The portal gave no shortcut session";
        emit bindingAnswered(false);
        return;
    }
    QList<PortalShortcut> list;
    for (const Shortcut& shortcut : shortcuts_)
        list.append({shortcut.id, {{QStringLiteral("description"), shortcut.description}}});
    const QString token = newToken();
    bus_.connect(kPortal, requestPath(token), kRequest, QStringLiteral("Response"), this,
                 SLOT(onBindResponse(uint, QVariantMap)));
    QDBusMessage bindCall = QDBusMessage::createMethodCall(kPortal, kPortalPath, kShortcuts,
                                                           QStringLiteral("BindShortcuts"));
    bindCall << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(list)
             << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    // Not awaited: the answer, which may wait for the user's confirmation, arrives as Response on
    // the request path and reaches onBindResponse.
    bus_.asyncCall(bindCall);
}

void PortalGlobalShortcuts::onBindResponse(uint response, const QVariantMap& results) {
    bound_.clear();
    const QDBusArgument shortcuts =
        results.value(QStringLiteral("shortcuts")).value<QDBusArgument>();
    // A non-zero response or a reply without the shortcuts array leaves bound_ empty, so
    // bindingAnswered carries false.
    if (response == 0 && shortcuts.currentType() == QDBusArgument::ArrayType) {
        QList<PortalShortcut> list;
        shortcuts >> list;
        for (const PortalShortcut& shortcut : list)
            bound_.append(shortcut.id);
    }
    qCInfo(lcPortal) << "Global shortcuts bound through the portal:" << bound_;
    emit bindingAnswered(!bound_.isEmpty());
}

void PortalGlobalShortcuts::onActivated(const QDBusObjectPath& session, const QString& id,
                                        qulonglong, const QVariantMap&) {
    // The signal is heard for the whole portal object; only presses of this object's session are
    // passed on, by shortcut id.
    if (session.path() == session_)
        emit activated(id);
}

} // namespace scrapwell

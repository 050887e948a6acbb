#pragma once
// Global shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts), where
// the portal offers them: the desktop asks the user for the keys once and tells Scrapwell
// when one is pressed. Portals before version 1.18 (Debian 12's) lack the interface; then the
// commands of the running copy (scrapwell --paste-picker ...) are the way.

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace scrapwell {

class PortalGlobalShortcuts : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
    };

    explicit PortalGlobalShortcuts(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QObject* parent = nullptr);

    // The portal on the bus offers global shortcuts.
    bool available() const;
    // Opens a session and binds the shortcuts; false when the portal is missing or refuses
    // the request. The user's confirmation arrives later; activated follows key presses.
    bool bind(const QList<Shortcut>& shortcuts);
    // The ids the portal confirmed, once it has answered the binding.
    const QStringList& boundIds() const { return bound_; }

signals:
    void activated(const QString& id);
    // The portal answered the binding (bound: the user accepted at least one shortcut).
    void bindingAnswered(bool bound);

private slots:
    void onSessionResponse(uint response, const QVariantMap& results);
    void onBindResponse(uint response, const QVariantMap& results);
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);

private:
    // The request object a call with this handle token answers on.
    QString requestPath(const QString& token) const;
    QString newToken();

    QDBusConnection bus_;
    QList<Shortcut> shortcuts_;
    QString session_;
    QStringList bound_;
    int tokens_ = 0;
};

} // namespace scrapwell

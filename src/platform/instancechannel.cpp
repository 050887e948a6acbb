#include "platform/instancechannel.h"

#include "platform/instancelock.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace scrapwell {

namespace {
const QByteArray kShowRequest = "show\n";
}

InstanceChannel::InstanceChannel(const QString& folder, QObject* parent) : QObject(parent) {
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!dir.isEmpty())
        socketName_ = QDir(dir).filePath(kSingleInstanceName + QStringLiteral(".socket"));
}

InstanceChannel::~InstanceChannel() {
    if (server_)
        server_->close();
}

bool InstanceChannel::listen() {
    if (socketName_.isEmpty())
        return false;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the instance lock listens: a socket left by a copy that died is stale.
    QLocalServer::removeServer(socketName_);
    if (!server_->listen(socketName_))
        return false;
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (client->readAll().contains(kShowRequest.trimmed()))
                    emit showRequested();
                client->disconnectFromServer();
            });
        }
    });
    return true;
}

bool InstanceChannel::askRunningCopyToShow(int milliseconds) {
    if (socketName_.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketName_);
    if (!socket.waitForConnected(milliseconds))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(milliseconds))
        return false;
    // Read by the running copy: it closes the connection.
    socket.waitForDisconnected(milliseconds);
    return true;
}

} // namespace scrapwell

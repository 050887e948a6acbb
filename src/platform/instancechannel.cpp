#include "platform/instancechannel.h"

#include "platform/instancelock.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace scrapwell {

namespace {
const QByteArray kShowRequest = "show\n";
// "run", the command and its argument, separated by tabs. A copy that knows no commands finds
// no "show" in it.
const QByteArray kRunRequest = "run\t";
// Longest request read; more is no request of a second start.
constexpr qint64 kMaxRequest = 4096;
} // namespace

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
                // A request is one line; a second start sends it at once.
                if (!client->canReadLine() && client->bytesAvailable() < kMaxRequest)
                    return;
                const QByteArray request = client->readLine(kMaxRequest);
                client->disconnectFromServer();
                if (request.startsWith(kRunRequest)) {
                    const QList<QByteArray> parts = request.trimmed().split('\t');
                    const QString command = QString::fromUtf8(parts.value(1));
                    const QString argument = QString::fromUtf8(parts.value(2));
                    // The second start's connection is answered before the command runs: a
                    // picker or a dialog may keep it running for long.
                    QMetaObject::invokeMethod(
                        this,
                        [this, command, argument] { emit commandRequested(command, argument); },
                        Qt::QueuedConnection);
                } else if (request.contains(kShowRequest.trimmed())) {
                    emit showRequested();
                }
            });
        }
    });
    return true;
}

bool InstanceChannel::askRunningCopyToShow(int milliseconds) {
    return send(kShowRequest, milliseconds);
}

bool InstanceChannel::askRunningCopyToRun(const QString& command, const QString& argument,
                                          int milliseconds) {
    QByteArray request = kRunRequest + command.toUtf8() + '\t' + argument.toUtf8();
    // One line: a break or tab inside would start another request or field.
    request.replace('\n', ' ').replace('\r', ' ');
    return send(request + '\n', milliseconds);
}

bool InstanceChannel::send(const QByteArray& request, int milliseconds) {
    if (socketName_.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketName_);
    if (!socket.waitForConnected(milliseconds))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(milliseconds))
        return false;
    // Read by the running copy: it closes the connection.
    socket.waitForDisconnected(milliseconds);
    return true;
}

} // namespace scrapwell

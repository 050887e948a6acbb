#pragma once
// A second start reaches the running copy: the running copy listens on a local socket beside
// its instance lock, and a second start asks it to bring its window forward, or to run one of
// its commands (what a global hotkey does, for desktops without key grabs), before it ends.

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace scrapwell {

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // folder: where the socket lives; empty means the folder of the instance lock.
    explicit InstanceChannel(const QString& folder = {}, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The running copy: listens (owner only). False when no socket can be made.
    bool listen();
    // A second start: asks the running copy to show itself. False when none answered.
    bool askRunningCopyToShow(int milliseconds = 2000);
    // A second start: asks the running copy to run command with argument (one line each, no
    // line breaks). False when none answered.
    bool askRunningCopyToRun(const QString& command, const QString& argument = {},
                             int milliseconds = 2000);
    QString socketName() const { return socketName_; }

signals:
    void showRequested();
    void commandRequested(const QString& command, const QString& argument);

private:
    bool send(const QByteArray& request, int milliseconds);

    QString socketName_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace scrapwell

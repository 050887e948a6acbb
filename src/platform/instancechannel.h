#pragma once
// A second start reaches the running copy: the running copy listens on a local socket beside
// its instance lock, and a second start asks it to bring its window forward before it ends.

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
    QString socketName() const { return socketName_; }

signals:
    void showRequested();

private:
    QString socketName_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace scrapwell

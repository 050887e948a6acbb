#include "platform/instancelock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace scrapwell {

InstanceLock::InstanceLock(const QString& folder) {
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return;
    fileName_ = QDir(dir).filePath(kSingleInstanceName + QStringLiteral(".lock"));
    lock_ = std::make_unique<QLockFile>(fileName_);
    // A running copy may hold the lock for days: only a dead owner makes it stale.
    lock_->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() {
    if (held_)
        lock_->unlock();
}

// A copy writes its process id into the lock at once after making it; a lock that still names
// nobody a moment later belongs to a copy that died in between, and would otherwise keep every
// later copy out until the runtime folder is emptied at logout.
bool InstanceLock::ownerDiedWhileLocking() const {
    qint64 pid = 0;
    QString host, app;
    if (lock_->getLockInfo(&pid, &host, &app))
        return false;
    const QFileInfo info(fileName_);
    return info.exists() && info.lastModified().msecsTo(QDateTime::currentDateTime()) > 2000;
}

InstanceLock::Result InstanceLock::tryAcquire() {
    if (held_)
        return Result::Acquired;
    if (!lock_)
        return Result::Unavailable;
    held_ = lock_->tryLock(0);
    if (!held_ && lock_->error() == QLockFile::LockFailedError && ownerDiedWhileLocking()) {
        lock_->removeStaleLockFile();
        held_ = lock_->tryLock(0);
    }
    if (held_)
        return Result::Acquired;
    return lock_->error() == QLockFile::LockFailedError ? Result::HeldByAnother
                                                        : Result::Unavailable;
}

} // namespace scrapwell

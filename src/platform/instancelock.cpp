#include "platform/instancelock.h"

#include <QDir>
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

InstanceLock::Result InstanceLock::tryAcquire() {
    if (held_)
        return Result::Acquired;
    if (!lock_)
        return Result::Unavailable;
    held_ = lock_->tryLock(0);
    if (held_)
        return Result::Acquired;
    return lock_->error() == QLockFile::LockFailedError ? Result::HeldByAnother
                                                        : Result::Unavailable;
}

} // namespace scrapwell

#pragma once
// One running copy per user: a lock file in the user's runtime folder, held while the
// application runs and released when the process ends, also when it dies.

#include <QString>
#include <memory>

class QLockFile;

namespace scrapwell {

inline const QString kSingleInstanceName = QStringLiteral("Scrapwell_Single_Instance");

class InstanceLock {
public:
    // folder: where the lock lives; empty means $XDG_RUNTIME_DIR, or a private folder Qt
    // makes for the user when that is not set.
    explicit InstanceLock(const QString& folder = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result {
        Acquired,      // this process holds the lock now
        HeldByAnother, // another live process holds it
        Unavailable,   // no lock can be made there (no folder, no permission)
    };
    // A lock left by a process that died is taken over.
    Result tryAcquire();
    bool held() const { return held_; }
    QString fileName() const { return fileName_; }

private:
    bool ownerDiedWhileLocking() const;

    QString fileName_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

} // namespace scrapwell

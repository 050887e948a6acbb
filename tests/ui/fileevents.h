#pragma once
// What happened to one file of a folder, as the kernel saw it (inotify): how often it was
// opened and how often a new copy was put in its place.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/inotify.h>
#include <unistd.h>

namespace scrapwell::test {

class FileEvents {
public:
    FileEvents(const QString& folder, const QString& name) : name_(QFile::encodeName(name)) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                                            IN_OPEN | IN_MOVED_TO) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;
    ~FileEvents() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    int opens() { return drain(), opens_; }
    // Replaced by a new copy renamed into place.
    int saves() { return drain(), saves_; }
    void reset() { drain(), opens_ = saves_ = 0; }

private:
    void drain() {
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + e->len;
                if (e->len == 0 || name_ != e->name)
                    continue;
                if (e->mask & IN_OPEN)
                    ++opens_;
                // A save writes a new copy and renames it into place.
                if (e->mask & IN_MOVED_TO)
                    ++saves_;
            }
        }
    }
    QByteArray name_;
    int fd_ = -1;
    int opens_ = 0;
    int saves_ = 0;
};

} // namespace scrapwell::test

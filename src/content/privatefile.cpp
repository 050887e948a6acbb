#include "content/privatefile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace scrapwell {

namespace {

QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes all of content to fd; the reason on failure.
QString writeAll(int fd, const QByteArray& content) {
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return lastError();
        data += n;
        left -= n;
    }
    return {};
}

} // namespace

QString writePrivateFile(const QString& path, const QByteArray& content) {
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST && attempt == 0)
            ::unlink(name.constData());
        else if (fd < 0)
            break;
    }
    if (fd < 0)
        return lastError();
    QString error = writeAll(fd, content);
    if (::close(fd) != 0 && error.isEmpty())
        error = lastError();
    if (!error.isEmpty())
        ::unlink(name.constData());
    return error;
}

QString appendPrivateFile(const QString& path, const QByteArray& content) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return lastError();
    QString error = writeAll(fd, content);
    if (::close(fd) != 0 && error.isEmpty())
        error = lastError();
    return error;
}

} // namespace scrapwell

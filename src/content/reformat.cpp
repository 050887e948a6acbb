#include "content/reformat.h"

#include "content/privatefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scrapwell {

namespace {

constexpr QChar kSpace = QLatin1Char(' ');

// The character the reformat removes at i, given the one after it.
bool joinable(QChar at, QChar next, QChar paragraphBreak) {
    return next == kSpace && (at == kSpace || at == paragraphBreak);
}

} // namespace

void reformatDocument(QTextDocument& doc) {
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    // characterCount() counts the document's final paragraph break, which is not text.
    int i = 1;
    while (i < doc.characterCount() - 1) {
        const QChar at = doc.characterAt(i);
        const QChar next = i + 1 < doc.characterCount() - 1 ? doc.characterAt(i + 1) : QChar();
        if (joinable(at, next, QChar::ParagraphSeparator)) {
            cursor.setPosition(i);
            cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        } else {
            ++i;
        }
    }
    cursor.endEditBlock();
}

QString reformatText(QString text) {
    QString out;
    out.reserve(text.size());
    if (!text.isEmpty())
        out += text.front();
    // Removing the character at i and looking at i again keeps the later one of each pair.
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (!joinable(text.at(i), next, QLatin1Char('\n')))
            out += text.at(i);
    }
    return out;
}

QString applicationFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        return {};
    if (!QFileInfo(folder).isDir()) {
        // Parents the way mkpath makes them; the folder itself is the user's alone.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    return folder;
}

ReformatUndoFile::ReformatUndoFile(QString fileName) : fileName_(std::move(fileName)) {
    if (fileName_.isEmpty()) {
        const QString folder = applicationFolder();
        if (!folder.isEmpty())
            fileName_ = folder + QLatin1Char('/') + kReformatUndoFileName;
    }
}

ReformatUndoFile::~ReformatUndoFile() {
    remove();
}

bool ReformatUndoFile::save(const QByteArray& content) {
    error_.clear();
    if (fileName_.isEmpty()) {
        error_ = QStringLiteral("No folder for the undo copy");
        return false;
    }
    // A copy of an earlier reformat is replaced; whatever else is there (a link planted in its
    // place) is never written through.
    error_ = writePrivateFile(fileName_, content);
    return error_.isEmpty();
}

std::optional<QByteArray> ReformatUndoFile::restore() {
    if (fileName_.isEmpty())
        return std::nullopt;
    const int fd =
        ::open(QFile::encodeName(fileName_).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray content = file.readAll();
    file.close();
    remove();
    return content;
}

void ReformatUndoFile::remove() {
    if (!fileName_.isEmpty())
        ::unlink(QFile::encodeName(fileName_).constData());
}

bool ReformatUndoFile::exists() const {
    return !fileName_.isEmpty() && QFileInfo::exists(fileName_);
}

} // namespace scrapwell

#include "platform/safefile.h"

#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

// The mark in the name of every temporary the program makes beside a user's files.
constexpr QLatin1StringView temporaryMark(".quorvanel-tmp-");
// The longest name most file systems (ext4, tmpfs, XFS, Btrfs) take, in bytes.
constexpr qsizetype maxNameBytes = 255;
constexpr int randomTailLength = 6;

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

QString reason(RegularFile::Status status, int errorCode = 0)
{
    const QString text = QString::fromLatin1(RegularFile::describe(status));
    if (status == RegularFile::Status::Unreadable && errorCode != 0)
        return text + QStringLiteral(": ") + qt_error_string(errorCode);
    return text;
}

// "<path>: <the system's text for errorCode>".
bool failWithCode(QString* error, const QString& path, int errorCode)
{
    return fail(error, path + QStringLiteral(": ") + qt_error_string(errorCode));
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString randomTail()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tail;
    for (int i = 0; i < randomTailLength; ++i)
        tail += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return tail;
}

// Writes all of data to fd; 0, or the system's error number.
int writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

// Makes a rename in folder last through a power cut; a failure here loses nothing written.
void syncFolder(const QString& folder)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    // Only a missing target or a regular file (through links that stay in the folder) is
    // replaced: opening a FIFO in the target's place would block the program, and a device
    // must never be written.
    int code = 0;
    const RegularFile::Status target = RegularFile::check(nativePath(path).toStdString(), &code);
    if (target == RegularFile::Status::Unreadable)
        return failWithCode(error, path, code);   // a name too long, a folder not searchable, ...
    if (target != RegularFile::Status::Ok && target != RegularFile::Status::Missing)
        return fail(error, path + QLatin1Char(' ') + reason(target));
    const QFileInfo info(path);
    if (target == RegularFile::Status::Missing && info.isSymLink())
        return fail(error, path + QStringLiteral(" is a link to nothing"));

    // Through a link the file it leads to is replaced, not the link.
    const QString finalPath = info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray finalNative = nativePath(finalPath);
    struct stat existing {};
    const bool replacing = target == RegularFile::Status::Ok && ::stat(finalNative.constData(), &existing) == 0;
    if (replacing && ::access(finalNative.constData(), W_OK) != 0) {
        code = errno;
        return failWithCode(error, path, code);
    }

    // A new file gets the usual permissions (0666 less the umask); a replaced one keeps its
    // own, and until they are set the temporary is the owner's alone.
    const QFileInfo finalInfo(finalPath);
    const QString folder = finalInfo.absolutePath();
    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + QLatin1Char('/') + temporaryName(finalInfo.fileName(), randomTail());
        fd = ::open(nativePath(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                    replacing ? 0600 : 0666);
        code = fd < 0 ? errno : 0;
        if (code != EEXIST)
            break;
    }
    if (fd < 0)
        return failWithCode(error, path, code);
    if (replacing)
        ::fchmod(fd, existing.st_mode & 07777);

    // Every step is checked: a full disk shows in a write, in the sync or in the close.
    const qsizetype half = bytes.size() / 2;
    code = writeAll(fd, bytes.constData(), half);
    if (code == 0 && writeFailureHook && writeFailureHook(path))
        code = ENOSPC;
    if (code == 0)
        code = writeAll(fd, bytes.constData() + half, bytes.size() - half);
    if (code == 0 && ::fsync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0 && errno != EINTR)
        code = errno;
    if (code == 0 && ::rename(nativePath(temporary).constData(), finalNative.constData()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(nativePath(temporary).constData());
        return failWithCode(error, path, code);
    }
    syncFolder(folder);
    return true;
}

bool copyFileAtomically(const QString& source, const QString& target, qint64 maxBytes, QString* error)
{
    QString why;
    const std::optional<QByteArray> bytes = readRegularFile(source, maxBytes, true, &why);
    if (!bytes)
        return fail(error, source + QLatin1Char(' ') + why);
    return writeFileAtomically(target, *bytes, error);
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, bool refuseLarger, QString* why)
{
    std::string out;
    int code = 0;
    const RegularFile::Status status = RegularFile::read(nativePath(path).toStdString(),
                                                         static_cast<std::size_t>(std::max<qint64>(maxBytes, 0)),
                                                         refuseLarger, out, &code);
    if (status != RegularFile::Status::Ok) {
        if (why)
            *why = reason(status, code);
        return std::nullopt;
    }
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

bool existsAsItem(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isRegularFile(const QString& path)
{
    return RegularFile::check(nativePath(path).toStdString()) == RegularFile::Status::Ok;
}

QString temporaryName(const QString& name, const QString& tail)
{
    const qsizetype budget = maxNameBytes - 1 - temporaryMark.size() - nativePath(tail).size();
    QString kept = name;
    while (!kept.isEmpty() && nativePath(kept).size() > budget) {
        kept.chop(1);
        if (!kept.isEmpty() && kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return QLatin1Char('.') + kept + temporaryMark + tail;
}

bool isWriteTemporary(const QString& fileName)
{
    static const QRegularExpression shape(QStringLiteral("^\\..*") + QRegularExpression::escape(QString(temporaryMark))
                                          + QStringLiteral("[A-Za-z0-9]{%1}$").arg(randomTailLength),
                                          QRegularExpression::DotMatchesEverythingOption);
    return shape.match(fileName).hasMatch();
}

int removeLeftovers(const QString& folder)
{
    int removed = 0;
    const QFileInfoList items =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& item : items) {
        if (item.isSymLink() || !isWriteTemporary(item.fileName()))
            continue;
        if (isRegularFile(item.filePath()) && QFile::remove(item.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace SafeFile

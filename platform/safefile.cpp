#include "platform/safefile.h"

#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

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

// The letters of a temporary's random tail.
constexpr char tailLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isTailCharacter(char c)
{
    return c != '\0' && std::strchr(tailLetters, c) != nullptr;
}

QString randomTail()
{
    const auto& letters = tailLetters;
    QString tail;
    for (int i = 0; i < randomTailLength; ++i)
        tail += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return tail;
}

// Writes all of data to fd, also when the system takes it in parts; 0, or the system's error
// number.
int writeAll(const SystemCalls& calls, const QString& target, int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = calls.write(target, fd, data, static_cast<size_t>(size));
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

// 0 for a system call's result 0, else the system's error number.
int checked(int result)
{
    return result == 0 ? 0 : errno;
}

// Makes a rename in folder last through a power cut: 0, or the system's error number.
int syncFolder(const SystemCalls& calls, const QString& target, const QByteArray& folder)
{
    const int fd = calls.open(target, folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    const int code = checked(calls.fsync(target, fd));
    ::close(fd);   // read only: nothing is left to write
    return code;
}

// An unnamed file is given a name through its entry in /proc, which a container may lack.
bool canNameUnnamedFiles()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// Gives the unnamed file open as fd the marked temporary name of name in folder; 0 and
// *temporary set, or the system's error number.
int linkUnnamed(const SystemCalls& calls, const QString& target, int fd, const QString& folder, const QString& name,
                QString* temporary)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    int code = EEXIST;
    for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
        const QString candidate = folder + QLatin1Char('/') + temporaryName(name, randomTail());
        code = calls.linkat(target, AT_FDCWD, self.constData(), AT_FDCWD, nativePath(candidate).constData(),
                            AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
        if (code == 0)
            *temporary = candidate;
    }
    return code;
}

// True for the errors by which a file system says it offers no locks (an NFS mount without
// its lock service gives ENOLCK; others EOPNOTSUPP, ENOSYS or EINVAL).
bool offersNoLocks(int code)
{
    return code == ENOLCK || code == EOPNOTSUPP || code == ENOSYS || code == EINVAL;
}

// Deletes the marked temporary at path when it is a regular file that no running save holds:
// a save keeps its temporary locked until the rename, so a lock taken here means its save
// is gone. Where the file system offers no locks nothing is removed. True when it went.
bool removeUnheld(const SystemCalls& calls, const QString& target, const QByteArray& path)
{
    // A FIFO or a device of that name is never opened, a link never followed.
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    // Read only: a leftover its owner may not write (a save under umask 0277 makes such a
    // temporary) is removed too. A shared lock, which a file open for reading may take on
    // every file system with locks (an NFS mount gives an exclusive one only to a file open
    // for writing), is refused while a save holds its exclusive one.
    const int fd = calls.open(target, path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat opened {};
    bool removed = false;
    if (calls.flock(target, fd, LOCK_SH | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
        && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        removed = ::unlink(path.constData()) == 0;
    ::close(fd);   // read only: nothing is left to write
    return removed;
}

// Removes the marked temporaries of the file called name in folder that a killed save left:
// only regular files whose name is exactly what temporaryName gives for name, and only
// those no running save holds.
void removeLeftoversOf(const SystemCalls& calls, const QString& target, const QString& folder, const QString& name)
{
    const QByteArray prefix = nativePath(temporaryName(name, QString(randomTailLength, QLatin1Char('x'))))
                                  .chopped(randomTailLength);
    const QByteArray folderNative = nativePath(folder);
    DIR* dir = ::opendir(folderNative.constData());
    if (!dir)
        return;   // the write's own open then gives the reason
    QList<QByteArray> found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName.size() != prefix.size() + randomTailLength || !entryName.startsWith(prefix))
            continue;
        const QByteArray tail = entryName.right(randomTailLength);
        if (std::all_of(tail.cbegin(), tail.cend(), isTailCharacter))
            found << folderNative + '/' + entryName;
    }
    ::closedir(dir);
    for (const QByteArray& path : found)
        removeUnheld(calls, target, path);
}

// Deletes a temporary folder that holds only regular files, with them; one holding anything
// else (a folder, a link, a FIFO) is not the program's and stays whole. True when it went.
bool removeTemporaryFolder(const QString& path)
{
    const QDir dir(path);
    const QFileInfoList items = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        if (item.isSymLink() || !isRegularFile(item.filePath()))
            return false;
    }
    for (const QFileInfo& item : items)
        ::unlink(nativePath(item.filePath()).constData());
    return ::rmdir(nativePath(path).constData()) == 0;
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
    const QByteArray folderNative = nativePath(folder);
    const mode_t mode = replacing ? 0600 : 0666;
    // Taken once: a test may replace the calls from inside one of them.
    const SystemCalls calls = systemCalls;

    // What a killed save of this file left goes first; it may hold the space this one needs.
    removeLeftoversOf(calls, path, folder, finalInfo.fileName());

    // The temporary is opened without a name where the file system allows it, so that a
    // crash or a kill before the commit leaves nothing behind, in whatever folder the file
    // goes to; it takes its marked name only just before the rename. Where the file system
    // refuses such a file (EOPNOTSUPP, EISDIR, EINVAL, ...) it is named from the start, and
    // that open gives the reason of a real failure.
    QString temporary;   // the marked name, once the temporary has one
    int fd = -1;
    if (canNameUnnamedFiles())
        fd = calls.open(path, folderNative.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    const bool unnamed = fd >= 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QString candidate = folder + QLatin1Char('/') + temporaryName(finalInfo.fileName(), randomTail());
        fd = calls.open(path, nativePath(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        code = fd < 0 ? errno : 0;
        if (fd >= 0)
            temporary = candidate;
        if (code != EEXIST)
            break;
    }
    if (fd < 0)
        return failWithCode(error, path, code);

    // The temporary stays locked until it is renamed or removed, so that another save of
    // this file does not take it for a leftover; where the file system offers no locks the
    // save goes on unlocked (and no save there removes a leftover). Every step is checked: a
    // full disk, a quota or a failing device can show in a write, in the sync, in the close
    // or in the rename.
    code = checked(calls.flock(path, fd, LOCK_EX | LOCK_NB));
    if (offersNoLocks(code))
        code = 0;
    if (code == 0 && replacing)
        code = checked(calls.fchmod(path, fd, existing.st_mode & 07777));
    if (code == 0)
        code = writeAll(calls, path, fd, bytes.constData(), bytes.size());
    if (code == 0)
        code = checked(calls.fsync(path, fd));
    if (code == 0 && unnamed)
        code = linkUnnamed(calls, path, fd, folder, finalInfo.fileName(), &temporary);
    // The close comes before the rename, as a network file system reports a failed write
    // there; a copy of the descriptor keeps the lock until the rename is done.
    const int lock = code == 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (code == 0 && lock < 0)
        code = errno;
    // The file is closed whatever came before; an interrupted close has closed it too.
    const int closed = calls.close(path, fd) != 0 && errno != EINTR ? errno : 0;
    if (code == 0)
        code = closed;
    if (code == 0)
        code = checked(calls.rename(path, nativePath(temporary).constData(), finalNative.constData()));
    if (code != 0 && !temporary.isEmpty())
        ::unlink(nativePath(temporary).constData());
    if (lock >= 0)
        ::close(lock);   // the same file, synced and closed above: only the lock goes
    if (code != 0)
        return failWithCode(error, path, code);
    // The file is in place; a failed sync of its folder is still reported, as the rename may
    // not last a power cut.
    code = syncFolder(calls, path, folderNative);
    if (code != 0)
        return failWithCode(error, path, code);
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

bool createFolderAtomically(const QString& folder, const std::function<bool(const QString& temporary)>& fill,
                            QString* error)
{
    if (existsAsItem(folder))
        return fail(error, folder + QStringLiteral(" already exists"));
    const QFileInfo info(folder);
    const QString parent = info.absolutePath();
    QString temporary;
    int code = EEXIST;
    for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
        temporary = parent + QLatin1Char('/') + temporaryName(info.fileName(), randomTail());
        code = checked(::mkdir(nativePath(temporary).constData(), 0777));
    }
    if (code != 0)
        return failWithCode(error, folder, code);

    const bool filled = fill(temporary);
    if (filled)
        code = syncFolder(systemCalls, folder, nativePath(temporary));
    if (filled && code == 0)
        code = checked(::rename(nativePath(temporary).constData(), nativePath(folder).constData()));
    if (!filled || code != 0) {
        removeTemporaryFolder(temporary);
        return filled ? failWithCode(error, folder, code) : fail(error, folder + QStringLiteral(" could not be filled"));
    }
    code = syncFolder(systemCalls, folder, nativePath(parent));
    if (code != 0)
        return failWithCode(error, folder, code);
    return true;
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
        if (isWriteTemporary(item.fileName()) && removeUnheld(systemCalls, folder, nativePath(item.filePath())))
            ++removed;
    }
    return removed;
}

int removeLeftoverFolders(const QString& folder)
{
    int removed = 0;
    const QFileInfoList items =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& item : items) {
        if (!item.isSymLink() && isWriteTemporary(item.fileName()) && removeTemporaryFolder(item.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace SafeFile

#include "platform/singlecopy.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

namespace {

// What a later start sends, and what the holder answers once it has come to the front.
constexpr char frontRequest[] = "front\n";
constexpr char frontDone[] = "ok\n";
// The longest request read before a connection is dropped.
constexpr qsizetype maxRequest = 64;

struct Claim {
    QString lockPath;
    int fd = -1;
    int listenFd = -1;
    QByteArray socketPath;
    QPointer<QSocketNotifier> listener;   // owned by the application object
    std::function<void()> onFront;

    // A normal end of the process: the socket goes, then the lock. The notifiers are left to
    // the application object (or to the end of the process): no event loop runs any more.
    ~Claim()
    {
        removeSocket();
        if (fd >= 0)
            ::close(fd);
    }

    // Closes and removes the listening socket; called while the lock is still held, so the
    // file removed is this process's own.
    void removeSocket()
    {
        if (listenFd >= 0) {
            ::close(listenFd);
            ::unlink(socketPath.constData());
        }
        listenFd = -1;
        socketPath.clear();
    }
};

Claim& claim()
{
    static Claim c;
    return c;
}

// The local socket of a user folder: in the user's runtime folder (private to the user) when
// there is one, else in the temporary folder, named after a hash of the lock file's path.
// Plain Unix sockets, not a network library: loading one costs every start-up its libraries.
QByteArray socketPath(const QString& lockPath)
{
    const QFileInfo lock(lockPath);
    const QString parent = QFileInfo(lock.absolutePath()).canonicalFilePath();
    const QString key = (parent.isEmpty() ? lock.absolutePath() : parent) + QLatin1Char('/') + lock.fileName();
    const QString name = QStringLiteral("quorvanel-")
                         + QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(key), QCryptographicHash::Sha256)
                                                   .toHex()
                                                   .left(24));
    // Room for the bind's temporary suffix within sockaddr_un's path.
    constexpr qsizetype maxPath = sizeof(sockaddr_un::sun_path) - 24;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        const QByteArray path = QFile::encodeName(runtime + QLatin1Char('/') + name);
        if (path.size() <= maxPath)
            return path;
    }
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + name);
    return path.size() <= maxPath ? path : QByteArray();
}

// A Unix socket address for path, which fits (socketPath keeps it short).
sockaddr_un addressOf(const QByteArray& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::copy(path.constBegin(), path.constEnd(), address.sun_path);
    return address;
}

// Opens the lock file, creating it when it is missing; a file that cannot be created (a
// read-only disk) is still locked when it exists. Opened for reading only, which is all a
// lock needs: a file held open for writing would keep its disk from being made read-only.
// -1 with errno set on failure.
int openLockFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0 && (errno == EROFS || errno == EACCES)) {
        const int cannotCreate = errno;
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        // A file that is not there is missing because it could not be created: that is the
        // reason, not its absence.
        if (fd < 0 && errno == ENOENT)
            errno = cannotCreate;
    }
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Reads one request from a later start's connection as it arrives, answers it and closes it.
void answer(int client)
{
    auto* notifier = new QSocketNotifier(client, QSocketNotifier::Read, QCoreApplication::instance());
    auto request = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, client, request] {
        char buffer[maxRequest];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n > 0)
            request->append(buffer, n);
        if (n > 0 && !request->contains('\n') && request->size() < maxRequest)
            return;
        if (*request == frontRequest) {
            if (claim().onFront)
                claim().onFront();
            ::send(client, frontDone, sizeof frontDone - 1, MSG_NOSIGNAL);
        }
        notifier->setEnabled(false);
        ::close(client);
        notifier->deleteLater();
    });
}

// Listens for the requests of later starts: each one that asks brings this process to the
// front. The socket is made private to the user before it takes its name.
void serve(Claim& c)
{
    const QByteArray path = socketPath(c.lockPath);
    const int s = path.isEmpty() ? -1 : ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        qWarning("no front requests can reach this copy: no local socket");
        return;
    }
    const QByteArray temporary = path + ".quorvanel-tmp-" + QByteArray::number(::getpid());
    const sockaddr_un bound = addressOf(temporary);
    ::unlink(temporary.constData());
    // Holding the lock, this process is the only one of the folder: a socket left by a copy
    // that was killed is stale, and the rename replaces it.
    if (::bind(s, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0
        || ::chmod(temporary.constData(), 0600) != 0 || ::listen(s, 8) != 0
        || ::rename(temporary.constData(), path.constData()) != 0) {
        qWarning("no front requests can reach this copy: %s: %s", path.constData(), qPrintable(qt_error_string(errno)));
        ::unlink(temporary.constData());
        ::close(s);
        return;
    }
    c.listenFd = s;
    c.socketPath = path;
    auto* listener = new QSocketNotifier(s, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(listener, &QSocketNotifier::activated, listener, [s] {
        for (;;) {
            const int client = ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0)
                return;
            answer(client);
        }
    });
    c.listener = listener;
}

// Asks the holder of the lock to come to the front; true once it has answered.
bool askHolder(const QString& lockPath, int timeoutMs)
{
    const QByteArray path = socketPath(lockPath);
    if (path.isEmpty())
        return false;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    const sockaddr_un address = addressOf(path);
    QByteArray reply;
    bool answered = false;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && ::send(s, frontRequest, sizeof frontRequest - 1, MSG_NOSIGNAL) == ssize_t(sizeof frontRequest - 1)) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!reply.contains('\n') && reply.size() < maxRequest) {
            pollfd p {s, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            char buffer[maxRequest];
            const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            reply.append(buffer, n);
        }
        answered = reply == frontDone;
    }
    ::close(s);
    return answered;
}

} // namespace

QString SingleCopyLockPath(const QString& userFolder)
{
    const QFileInfo folder(userFolder);
    return folder.absolutePath() + QStringLiteral("/.") + folder.fileName() + QStringLiteral(".quorvanel-lock");
}

QString SingleCopySocketPath(const QString& userFolder)
{
    return QFile::decodeName(socketPath(SingleCopyLockPath(userFolder)));
}

CopyClaim ClaimSingleCopy(const QString& userFolder, const std::function<void()>& onFront, double waitSeconds,
                          QString* why)
{
    Claim& c = claim();
    const QString lockPath = SingleCopyLockPath(userFolder);
    if (c.fd >= 0 && c.lockPath == lockPath) {
        c.onFront = onFront;
        return CopyClaim::First;
    }
    ReleaseSingleCopy();

    const int fd = openLockFile(lockPath);
    if (fd < 0) {
        if (why)
            *why = lockPath + QStringLiteral(": ") + qt_error_string(errno);
        return CopyClaim::Unlocked;
    }
    const QDeadlineTimer deadline(static_cast<qint64>(waitSeconds * 1000));
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            c.lockPath = lockPath;
            c.fd = fd;
            c.onFront = onFront;
            serve(c);
            return CopyClaim::First;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            if (why)
                *why = lockPath + QStringLiteral(": ") + qt_error_string(errno);
            ::close(fd);
            return CopyClaim::Unlocked;
        }
        // The holder may not be listening yet (it is starting) or no longer (it is ending):
        // ask again, and look at the lock again, until the time is up.
        if (askHolder(lockPath, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
            ::close(fd);
            return CopyClaim::Forwarded;
        }
        if (deadline.hasExpired()) {
            if (why)
                *why = QStringLiteral("the copy running for %1 did not answer").arg(userFolder);
            ::close(fd);
            return CopyClaim::Unreachable;
        }
        QThread::msleep(100);
    }
}

bool SingleCopyHeld()
{
    return claim().fd >= 0;
}

void ReleaseSingleCopy()
{
    Claim& c = claim();
    delete c.listener.data();
    c.removeSocket();
    c.onFront = nullptr;
    if (c.fd >= 0)
        ::close(c.fd);   // drops the lock
    c.fd = -1;
    c.lockPath.clear();
}

} // namespace Platform

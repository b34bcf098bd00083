#include "platform/singlecopy.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// What a later start sends, and what the holder answers once it has come to the front.
constexpr char frontRequest[] = "front\n";
constexpr char frontDone[] = "ok\n";
// A socket path must fit sockaddr_un's 108 bytes.
constexpr qsizetype maxSocketPath = 100;

struct Claim {
    QString lockPath;
    int fd = -1;
    QPointer<QLocalServer> server;   // owned by the application object
    std::function<void()> onFront;
};

Claim& claim()
{
    static Claim c;
    return c;
}

// The local socket of a user folder: in the user's runtime folder (private to the user) when
// there is one, else in the temporary folder, named after a hash of the lock file's path.
QString serverName(const QString& lockPath)
{
    const QFileInfo lock(lockPath);
    const QString parent = QFileInfo(lock.absolutePath()).canonicalFilePath();
    const QString key = (parent.isEmpty() ? lock.absolutePath() : parent) + QLatin1Char('/') + lock.fileName();
    const QString name = QStringLiteral("quorvanel-")
                         + QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(key), QCryptographicHash::Sha256)
                                                   .toHex()
                                                   .left(24));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        const QString path = runtime + QLatin1Char('/') + name;
        if (QFile::encodeName(path).size() <= maxSocketPath)
            return path;
    }
    return name;   // QLocalServer puts a bare name in the temporary folder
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
    if (fd < 0 && (errno == EROFS || errno == EACCES))
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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

// Answers the requests of later starts: each one that asks brings this process to the front.
void serve(Claim& c)
{
    auto* server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName(c.lockPath);
    // Holding the lock, this process is the only one of the folder: a socket left by a copy
    // that was killed is stale and goes.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        qWarning("no front requests can reach this copy: %s", qPrintable(server->errorString()));
        delete server;
        return;
    }
    QLocalServer* s = server;
    QObject::connect(s, &QLocalServer::newConnection, s, [s] {
        while (QLocalSocket* socket = s->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                if (!socket->canReadLine())
                    return;
                const QByteArray request = socket->readLine(64);
                if (request == frontRequest && claim().onFront)
                    claim().onFront();
                socket->write(frontDone);
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
    c.server = server;
}

// Asks the holder of the lock to come to the front; true once it has answered.
bool askHolder(const QString& lockPath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(lockPath));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(frontRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine(64) == frontDone;
}

} // namespace

QString SingleCopyLockPath(const QString& userFolder)
{
    const QFileInfo folder(userFolder);
    return folder.absolutePath() + QStringLiteral("/.") + folder.fileName() + QStringLiteral(".quorvanel-lock");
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
    delete c.server;
    c.onFront = nullptr;
    if (c.fd >= 0)
        ::close(c.fd);   // drops the lock
    c.fd = -1;
    c.lockPath.clear();
}

} // namespace Platform

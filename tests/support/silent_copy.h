// The copy of the program running for a user folder, played by a test: it holds the folder's
// lock for the life of the object, with a socket that takes a later start's request and never
// answers it, or with none (a copy that is frozen, stopped or busy).
#pragma once

#include "platform/singlecopy.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace TestSupport {

class SilentCopy {
public:
    SilentCopy(const QString& userFolder, bool listening) : socket_(QFile::encodeName(Platform::SingleCopySocketPath(userFolder)))
    {
        lock_ = ::open(QFile::encodeName(Platform::SingleCopyLockPath(userFolder)).constData(),
                       O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        holds_ = lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) == 0;
        if (!holds_ || !listening || socket_.isEmpty() || socket_.size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
            return;
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::copy(socket_.constBegin(), socket_.constEnd(), address.sun_path);
        listening_ = listen_ >= 0 && ::bind(listen_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                     && ::listen(listen_, 8) == 0;
    }
    ~SilentCopy()
    {
        if (listening_)
            ::unlink(socket_.constData());
        if (listen_ >= 0)
            ::close(listen_);
        if (lock_ >= 0)
            ::close(lock_);   // the lock goes with it
    }
    SilentCopy(const SilentCopy&) = delete;
    SilentCopy& operator=(const SilentCopy&) = delete;

    bool holds() const { return holds_; }
    bool listening() const { return listening_; }

private:
    QByteArray socket_;
    int lock_ = -1;
    int listen_ = -1;
    bool holds_ = false;
    bool listening_ = false;
};

} // namespace TestSupport

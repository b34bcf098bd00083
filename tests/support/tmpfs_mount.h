// A small tmpfs file system mounted on a folder for the life of the object, for tests of a
// full disk and of a read-only folder. Mounting needs root (or the capability); when it is
// not possible, skipReason() says why and the test skips.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace TestSupport {

class TmpfsMount {
public:
    TmpfsMount(const QString& folder, int kilobytes) : folder_(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0)
            mounted_ = true;
        else
            reason_ = QStringLiteral("cannot mount a tmpfs on %1 (%2); needs root or CAP_SYS_ADMIN")
                          .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~TmpfsMount()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    QString skipReason() const { return reason_; }

    // Fills the file system with one file until no byte more fits.
    bool fill() const
    {
        QFile f(folder_ + QStringLiteral("/.filler"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {
        }
        while (f.write("x", 1) == 1) {
        }
        return true;
    }

    // Makes the file system read-only.
    bool makeReadOnly() const
    {
        return ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QString folder_;
    bool mounted_ = false;
    QString reason_;
};

} // namespace TestSupport

// The lock that keeps one copy of the program per user folder, within this process: a lock
// held elsewhere that nobody answers for, a lock file that cannot be opened, a claim that
// must not make the user folder (its absence marks a first start), and the holder's socket.
#include "platform/singlecopy.h"
#include "support/silent_copy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TEST(SingleCopy, ALockHeldElsewhereIsWaitedForThenTakenOnceFree)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Quorvanel"));
    const QString lock = Platform::SingleCopyLockPath(folder);
    EXPECT_EQ(lock, dir.filePath(QStringLiteral(".Quorvanel.quorvanel-lock")));

    // Held through an open file of its own, as another process holds it; no one listens.
    const int other = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    QString why;
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(Platform::ClaimSingleCopy(folder, {}, 0.5, &why), Platform::CopyClaim::Unreachable);
    EXPECT_GE(took.elapsed(), 500);
    EXPECT_FALSE(Platform::SingleCopyHeld());
    EXPECT_TRUE(why.contains(folder)) << qPrintable(why);

    ::close(other);   // the other copy ends
    EXPECT_EQ(Platform::ClaimSingleCopy(folder, {}, 0.5), Platform::CopyClaim::First);
    EXPECT_TRUE(Platform::SingleCopyHeld());
    EXPECT_FALSE(QFileInfo::exists(folder));
    // This process claiming its own folder again keeps it.
    EXPECT_EQ(Platform::ClaimSingleCopy(folder, {}, 0.5), Platform::CopyClaim::First);
    const int again = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(again, 0);
    EXPECT_NE(::flock(again, LOCK_EX | LOCK_NB), 0);   // still held
    Platform::ReleaseSingleCopy();
    EXPECT_FALSE(Platform::SingleCopyHeld());
    EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0);
    ::close(again);
}

TEST(SingleCopy, ALockFileThatCannotBeOpenedLeavesTheProcessUnlocked)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Quorvanel"));
    ASSERT_TRUE(QDir().mkpath(Platform::SingleCopyLockPath(folder)));   // a folder in its place
    QString why;
    EXPECT_EQ(Platform::ClaimSingleCopy(folder, {}, 0.5, &why), Platform::CopyClaim::Unlocked);
    EXPECT_FALSE(Platform::SingleCopyHeld());
    EXPECT_TRUE(why.startsWith(Platform::SingleCopyLockPath(folder))) << qPrintable(why);
}

// The socket of the holder: a stale one left by a killed copy is replaced, the holder's own
// goes when it gives the folder up, and a process that did not get the lock leaves the
// holder's socket alone.
TEST(SingleCopy, TheSocketIsReplacedWhenStaleAndRemovedOnlyByItsHolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Quorvanel"));
    const QByteArray socket = QFile::encodeName(Platform::SingleCopySocketPath(folder));
    ASSERT_FALSE(socket.isEmpty());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::copy(socket.constBegin(), socket.constEnd(), address.sun_path);
    auto connects = [&address] {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        return ok;
    };

    // A killed copy's socket: the file is there, nobody listens.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_FALSE(connects());

    ASSERT_EQ(Platform::ClaimSingleCopy(folder, {}, 0.5), Platform::CopyClaim::First);
    EXPECT_TRUE(connects());
    Platform::ReleaseSingleCopy();
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(socket)));

    for (const bool listening : {false, true}) {
        SCOPED_TRACE(listening ? "the holder listens" : "the holder has no socket");
        const TestSupport::SilentCopy holder(folder, listening);
        ASSERT_TRUE(holder.holds());
        ASSERT_EQ(holder.listening(), listening);
        EXPECT_EQ(Platform::ClaimSingleCopy(folder, {}, 0.2), Platform::CopyClaim::Unreachable);
        Platform::ReleaseSingleCopy();
        EXPECT_EQ(QFileInfo::exists(QFile::decodeName(socket)), listening);
    }
}

// The lock that keeps one copy of the program per user folder, within this process: a lock
// held elsewhere that nobody answers for, a lock file that cannot be opened, and a claim
// that must not make the user folder (its absence marks a first start).
#include "platform/singlecopy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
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

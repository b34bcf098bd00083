// The write helper (checked, atomic, with its system calls made to fail) and the regular-file
// reads, on real files, FIFOs, device links and a full or read-only tmpfs.
#include "platform/binarystream.h"
#include "platform/safefile.h"
#include "support/test_support.h"
#include "support/tmpfs_mount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

using TestSupport::entries;

struct SeamReset {
    ~SeamReset() { SafeFile::systemCalls = {}; }
};

// Makes the write helper's temporaries named from the start, as on a file system that has no
// unnamed files: an open of an unnamed file is refused as such a file system refuses it.
void refuseUnnamedFiles()
{
    SafeFile::systemCalls.open = [](const QString&, const char* path, int flags, mode_t mode) {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return ::open(path, flags, mode);
    };
}

// The real flock call on fd made to fail, as on a file system without locks or with a failing
// lock service: the kernel is given no kind of lock, refuses it and takes none; the failure
// is then reported as code.
int failedFlock(int fd, int code)
{
    if (::flock(fd, LOCK_NB) == 0)
        return 0;   // not refused: the caller's check of the outcome fails
    errno = code;
    return -1;
}

// While it lives, the kernel checks the permission bits of the files this thread opens as it
// does for any user, also when the tests run as root: root passes that check by
// CAP_DAC_OVERRIDE, which is taken out of the thread's effective capabilities and put back.
class PermissionBitsApply {
public:
    PermissionBitsApply()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        changed_ = (saved_[0].effective & (1u << CAP_DAC_OVERRIDE)) != 0
                   && ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~PermissionBitsApply()
    {
        if (changed_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    // True when the thread cannot pass the check: no open for writing of a file without
    // write permission for its owner succeeds.
    bool apply()
    {
        __user_cap_data_struct now[2] = {};
        return ::syscall(SYS_capget, &header_, now) == 0 && (now[0].effective & (1u << CAP_DAC_OVERRIDE)) == 0;
    }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool changed_ = false;
};

} // namespace

TEST(SafeWrite, ReplacesTheFileAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs"));
    writeRaw(path, "old content");
    QString error;
    ASSERT_TRUE(SafeFile::writeFileAtomically(path, "new", &error)) << qPrintable(error);
    EXPECT_EQ(readAll(path), QByteArray("new"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("prefs")});
    // Through a link that stays in its folder the link's target is replaced.
    ASSERT_TRUE(QFile::link(QStringLiteral("prefs"), dir.filePath(QStringLiteral("alias"))));
    ASSERT_TRUE(SafeFile::writeFileAtomically(dir.filePath(QStringLiteral("alias")), "via link"));
    EXPECT_EQ(readAll(path), QByteArray("via link"));
}

TEST(SafeWrite, InjectedFailureKeepsTheOldFileAndReportsIt)
{
    QTemporaryDir dir;
    SeamReset reset;
    const QString path = dir.filePath(QStringLiteral("chart.vqk"));
    const QByteArray old(3000, 'o');
    writeRaw(path, old);
    QStringList asked;
    TestSupport::failWritesTo([&asked](const QString& p) {
        asked << p;
        return true;
    });
    QString error;
    EXPECT_FALSE(SafeFile::writeFileAtomically(path, QByteArray(5000, 'n'), &error));
    EXPECT_EQ(error, path + QStringLiteral(": No space left on device"));
    EXPECT_EQ(asked, QStringList{path});
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("chart.vqk")});   // temporary gone
    // The same through the binary writer's save.
    BinaryWriter w;
    w.writeInt32(7);
    EXPECT_FALSE(w.saveTo(path));
    EXPECT_EQ(readAll(path), old);
}

TEST(SafeWrite, FullAndReadOnlyDiskKeepTheOldFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("disk"));
    enum class Disk { FillsUpOnTheWay, Full, ReadOnly };
    for (const Disk state : {Disk::FillsUpOnTheWay, Disk::Full, Disk::ReadOnly}) {
        SCOPED_TRACE(static_cast<int>(state));
        TestSupport::TmpfsMount disk(folder, 64);
        if (!disk.mounted())
            GTEST_SKIP() << qPrintable(disk.skipReason());
        const QString path = folder + QStringLiteral("/Preferenced181");
        const QByteArray old(1000, 'o');
        writeRaw(path, old);
        if (state != Disk::FillsUpOnTheWay) {
            ASSERT_TRUE(state == Disk::ReadOnly ? disk.makeReadOnly() : disk.fill());
        }
        QString error;
        // Larger than the disk and any buffer; on a full disk also a small one (its write
        // fails too: the later calls' failures are made through the write helper's table of
        // system calls).
        std::vector<qsizetype> sizes{200 * 1024};
        if (state != Disk::FillsUpOnTheWay)
            sizes.push_back(10);
        for (const qsizetype size : sizes) {
            EXPECT_FALSE(SafeFile::writeFileAtomically(path, QByteArray(size, 'n'), &error)) << size;
            // The system's own reason, with the file it was for.
            EXPECT_EQ(error, path + (state == Disk::ReadOnly ? QStringLiteral(": Read-only file system")
                                                             : QStringLiteral(": No space left on device")));
            EXPECT_EQ(readAll(path), old);
        }
        QStringList left = entries(folder);
        left.removeAll(QStringLiteral(".filler"));
        EXPECT_EQ(left, QStringList{QStringLiteral("Preferenced181")});
    }
}

TEST(SafeWrite, NonRegularTargetIsRefusedWithoutOpening)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("language"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(dir.filePath(QStringLiteral("user")));
    writeRaw(outside, "secret");
    const QString link = dir.filePath(QStringLiteral("user/pagesettings"));
    ASSERT_TRUE(QFile::link(outside, link));
    TestSupport::FifoWatch watch({fifo});
    QString error;
    EXPECT_FALSE(SafeFile::writeFileAtomically(fifo, "en\n", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << qPrintable(error);
    EXPECT_FALSE(SafeFile::writeFileAtomically(link, "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("outside"))) << qPrintable(error);
    EXPECT_EQ(readAll(outside), QByteArray("secret"));
    EXPECT_FALSE(SafeFile::writeFileAtomically(dir.path(), "x"));   // a folder
    EXPECT_EQ(watch.opened(), QStringList());
}

TEST(SafeRead, OnlyRegularFilesOfTheFolderAreRead)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("user/sub")));
    const QString user = dir.filePath(QStringLiteral("user"));
    writeRaw(dir.filePath(QStringLiteral("outside")), "outside bytes");
    writeRaw(user + QStringLiteral("/plain"), "plain bytes");
    writeRaw(user + QStringLiteral("/sub/deeper"), "deeper bytes");
    ASSERT_EQ(::mkfifo(QFile::encodeName(user + QStringLiteral("/fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(user + QStringLiteral("/plain"), user + QStringLiteral("/inside-link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/deeper"), user + QStringLiteral("/relative-link")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), user + QStringLiteral("/outside-link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), user + QStringLiteral("/dotdot-link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), user + QStringLiteral("/device-link")));
    ASSERT_TRUE(QFile::link(user + QStringLiteral("/fifo"), user + QStringLiteral("/fifo-link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("nothing"), user + QStringLiteral("/dangling")));

    struct Case {
        const char* name;
        QByteArray bytes;     // expected content; empty = refused
        const char* why;
    };
    const Case cases[] = {
        {"plain", "plain bytes", ""},
        {"inside-link", "plain bytes", ""},
        {"relative-link", "deeper bytes", ""},
        {"outside-link", {}, "outside"},
        {"dotdot-link", {}, "outside"},
        {"device-link", {}, "outside"},
        {"fifo", {}, "not a regular file"},
        {"fifo-link", {}, "not a regular file"},
        {"sub", {}, "not a regular file"},
        {"dangling", {}, "does not exist"},
        {"missing", {}, "does not exist"},
    };
    TestSupport::FifoWatch watch({user + QStringLiteral("/fifo")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        const std::optional<QByteArray> got =
            SafeFile::readRegularFile(user + QLatin1Char('/') + QLatin1String(c.name), 1000, false, &why);
        if (c.bytes.isEmpty()) {
            EXPECT_FALSE(got.has_value());
            EXPECT_TRUE(why.contains(QLatin1String(c.why))) << qPrintable(why);
        } else {
            ASSERT_TRUE(got.has_value()) << qPrintable(why);
            EXPECT_EQ(*got, c.bytes);
        }
    }
    EXPECT_EQ(watch.opened(), QStringList());   // the FIFO was never opened

    // Bounds: the first bytes, or a refusal of a larger file.
    EXPECT_EQ(SafeFile::readRegularFile(user + QStringLiteral("/plain"), 5).value_or("?"), QByteArray("plain"));
    QString why;
    EXPECT_FALSE(SafeFile::readRegularFile(user + QStringLiteral("/plain"), 5, true, &why).has_value());
    EXPECT_EQ(why, QStringLiteral("is too large"));
    EXPECT_TRUE(SafeFile::readRegularFile(user + QStringLiteral("/plain"), 11, true).has_value());
}

TEST(SafeWrite, CopyIsCheckedAndAtomic)
{
    QTemporaryDir dir;
    SeamReset reset;
    const QString source = dir.filePath(QStringLiteral("texts.json"));
    const QString target = dir.filePath(QStringLiteral("copy.json"));
    writeRaw(source, "{\"a\": \"b\"}");
    writeRaw(target, "old");
    ASSERT_TRUE(SafeFile::copyFileAtomically(source, target, 1000));
    EXPECT_EQ(readAll(target), readAll(source));
    TestSupport::failWritesTo([](const QString&) { return true; });
    writeRaw(target, "old");
    EXPECT_FALSE(SafeFile::copyFileAtomically(source, target, 1000));
    EXPECT_EQ(readAll(target), QByteArray("old"));
    SafeFile::systemCalls = {};
    EXPECT_FALSE(SafeFile::copyFileAtomically(source, target, 4));   // source larger than allowed
    EXPECT_EQ(readAll(target), QByteArray("old"));
}

// The helper's temporary is a hidden name carrying the program's mark, also for a target
// name near the file system's limit; only such names are removed as leftovers, never a name
// a user gave a file, whatever follows its last dot.
TEST(SafeWrite, OnlyTheHelpersMarkedTemporariesAreLeftovers)
{
    QTemporaryDir dir;
    SeamReset reset;
    // The temporaries as they stand in the folder just before the rename.
    QStringList seen;
    SafeFile::systemCalls.rename = [&dir, &seen](const QString&, const char* from, const char* to) {
        seen << entries(dir.path()).filter(QStringLiteral("quorvanel"));
        return ::rename(from, to);
    };
    const QString longName = QString(200, QChar(u'\u00e9')) + QStringLiteral(".vqk");   // 404 bytes: too long
    const QString nearLimit = QString(125, QChar(u'\u00e9')) + QStringLiteral(".vqk");  // 254 bytes
    for (const QString& name : {QStringLiteral("Preferenced181"), nearLimit}) {
        QString error;
        EXPECT_TRUE(SafeFile::writeFileAtomically(dir.filePath(name), "bytes", &error)) << qPrintable(error);
    }
    SafeFile::systemCalls = {};
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.at(0).startsWith(QStringLiteral(".Preferenced181.quorvanel-tmp-"))) << qPrintable(seen.at(0));
    for (const QString& name : seen) {
        EXPECT_TRUE(SafeFile::isWriteTemporary(name)) << qPrintable(name);
        EXPECT_LE(QFile::encodeName(name).size(), 255) << qPrintable(name);
    }
    const QString cut = SafeFile::temporaryName(longName, QStringLiteral("Ab12Z9"));
    EXPECT_LE(QFile::encodeName(cut).size(), 255);
    EXPECT_TRUE(cut.startsWith(QStringLiteral(".\u00e9")));
    EXPECT_TRUE(SafeFile::isWriteTemporary(cut));
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("Preferenced181"), nearLimit}));
    for (const QString& name : entries(dir.path()))
        QFile::remove(dir.filePath(name));

    const struct {
        const char* name;
        bool leftover;
    } cases[] = {
        {".Preferenced181.quorvanel-tmp-aB3dE6", true},
        {".c.vqk.quorvanel-tmp-Xy12Z9", true},
        {".quorvanel-tmp-Xy12Z9", false},                   // no name before the mark
        {".language.quorvanel-tmp-new", false},             // the language switch's folders
        {".c.vqk.quorvanel-tmp-Xy-2Z9", false},
        {"c.vqk.quorvanel-tmp-Xy12Z9", false},              // not hidden
        {"Preferenced181.aB3dE6", false},
        {"Preferenced181.backup", false},
        {"language.backup", false},
        {"MyProof.vqk.backup", false},
        {"mine.aB3dE6", false},
        {".hidden.aB3dE6", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeFile::isWriteTemporary(QLatin1String(c.name)), c.leftover) << c.name;
        writeRaw(dir.filePath(QLatin1String(c.name)), "x");
    }
    QDir().mkpath(dir.filePath(QStringLiteral(".pagesettings.quorvanel-tmp-qwerty")));   // a folder stays
    ASSERT_TRUE(QFile::link(QStringLiteral("language.backup"), dir.filePath(QStringLiteral(".language.quorvanel-tmp-Lk1234"))));
    const QStringList before = entries(dir.path());
    EXPECT_EQ(SafeFile::removeLeftovers(dir.path()), 2);
    QStringList expected = before;
    expected.removeAll(QStringLiteral(".Preferenced181.quorvanel-tmp-aB3dE6"));
    expected.removeAll(QStringLiteral(".c.vqk.quorvanel-tmp-Xy12Z9"));
    EXPECT_EQ(entries(dir.path()), expected);
}

// A failure names the system's reason: a name too long for the file system says so, for a
// write and for a read, and the old file and the folder stay as they were.
TEST(SafeWrite, ANameTooLongSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(256, QLatin1Char('n')));
    QString error;
    EXPECT_FALSE(SafeFile::writeFileAtomically(path, "bytes", &error));
    EXPECT_EQ(error, path + QStringLiteral(": File name too long"));
    QString why;
    EXPECT_FALSE(SafeFile::readRegularFile(path, 100, false, &why).has_value());
    EXPECT_EQ(why, QStringLiteral("cannot be read: File name too long"));
    EXPECT_FALSE(SafeFile::copyFileAtomically(path, dir.filePath(QStringLiteral("copy")), 100, &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("File name too long"))) << qPrintable(error);
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

// A replaced file keeps its permissions; a new one gets the usual ones less the umask; with
// an unnamed temporary and with one named from the start.
TEST(SafeWrite, PermissionsOfAReplacedFileAreKept)
{
    SeamReset reset;
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        if (!unnamed)
            refuseUnnamedFiles();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pagesettings"));
        writeRaw(path, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        ASSERT_TRUE(SafeFile::writeFileAtomically(path, "new"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);

        const mode_t mask = ::umask(022);
        const QString fresh = dir.filePath(QStringLiteral("language"));
        ASSERT_TRUE(SafeFile::writeFileAtomically(fresh, "en\n"));
        ::umask(mask);
        ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("language"), QStringLiteral("pagesettings")}));
    }
}

// Every system call of a write can fail, also those after the last write, with the error a
// failing device, a full disk or a quota gives: the failure is reported with the system's
// reason and no temporary is left. Up to the rename the old file stays as it was, with its
// permissions; when only the sync of the folder after the rename fails, the new file is in
// place. The write fails in its second part: the system takes half of the bytes, then fails.
// With an unnamed temporary and with one named from the start.
TEST(SafeWrite, AFailedSystemCallIsReportedAndLeavesNoTemporary)
{
    enum class Call { LaterWrite, Lock, Chmod, FileSync, Link, Close, Rename, FolderSync };
    const struct {
        Call call;
        const char* name;
    } calls[] = {
        {Call::LaterWrite, "later write"}, {Call::Lock, "lock"},   {Call::Chmod, "chmod"},
        {Call::FileSync, "file sync"},     {Call::Link, "link"},   {Call::Close, "close"},
        {Call::Rename, "rename"},          {Call::FolderSync, "folder sync"},
    };
    SeamReset reset;
    QTemporaryDir dir;
    const QString name = QStringLiteral("Job 1 - Quorvanel report.pdf");
    const QString path = dir.filePath(name);
    const QByteArray old(3000, 'o');
    const QByteArray fresh(5000, 'n');
    for (const bool unnamed : {true, false}) {
        for (const auto& c : calls) {
            if (c.call == Call::Link && !unnamed)
                continue;   // a named temporary has its name from the start
            for (const int code : {EIO, ENOSPC, EDQUOT}) {
                SCOPED_TRACE(std::string(unnamed ? "unnamed " : "named ") + c.name + " " + std::strerror(code));
                writeRaw(path, old);
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
                SafeFile::systemCalls = {};
                if (!unnamed)
                    refuseUnnamedFiles();
                // The chosen call fails without being made, a lock is refused by the system;
                // a close still closes.
                int failed = 0;
                auto fails = [&failed, code, chosen = c.call](Call call) {
                    if (call != chosen)
                        return false;
                    ++failed;
                    errno = code;
                    return true;
                };
                int writes = 0;
                SafeFile::SystemCalls& sys = SafeFile::systemCalls;
                sys.write = [&](const QString&, int fd, const void* data, size_t size) -> ssize_t {
                    if (++writes == 1 && c.call == Call::LaterWrite)
                        return ::write(fd, data, size / 2);
                    return fails(Call::LaterWrite) ? -1 : ::write(fd, data, size);
                };
                sys.flock = [&](const QString&, int fd, int operation) {
                    return fails(Call::Lock) ? failedFlock(fd, code) : ::flock(fd, operation);
                };
                sys.fchmod = [&](const QString&, int fd, mode_t mode) { return fails(Call::Chmod) ? -1 : ::fchmod(fd, mode); };
                sys.fsync = [&](const QString&, int fd) {
                    struct stat st {};
                    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
                    return fails(folder ? Call::FolderSync : Call::FileSync) ? -1 : ::fsync(fd);
                };
                sys.linkat = [&](const QString&, int fromFolder, const char* from, int toFolder, const char* to, int flags) {
                    return fails(Call::Link) ? -1 : ::linkat(fromFolder, from, toFolder, to, flags);
                };
                sys.close = [&](const QString&, int fd) {
                    const int result = ::close(fd);
                    return fails(Call::Close) ? -1 : result;
                };
                sys.rename = [&](const QString&, const char* from, const char* to) {
                    return fails(Call::Rename) ? -1 : ::rename(from, to);
                };
                QString error;
                EXPECT_FALSE(SafeFile::writeFileAtomically(path, fresh, &error));
                SafeFile::systemCalls = {};
                EXPECT_EQ(failed, 1);
                EXPECT_EQ(error, path + QStringLiteral(": ") + qt_error_string(code));
                EXPECT_EQ(readAll(path), c.call == Call::FolderSync ? fresh : old);
                EXPECT_EQ(entries(dir.path()), QStringList{name});
                struct stat st {};
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0640u);
            }
        }
    }
}

// On a file system that offers no locks, a save goes on unlocked and replaces the file; the
// leftover of a killed save stays there, as it cannot be locked either. Any other failure of
// the lock fails the save: its reason is reported, the old file kept and no temporary left.
// With an unnamed temporary and with one named from the start.
TEST(SafeWrite, ASaveGoesOnUnlockedWhereTheFileSystemOffersNoLocks)
{
    SeamReset reset;
    QTemporaryDir dir;
    const QString name = QStringLiteral("Preferenced181");
    const QString path = dir.filePath(name);
    const QString leftover = QStringLiteral(".Preferenced181.quorvanel-tmp-Ab12Cd");
    for (const bool unnamed : {true, false}) {
        for (const int code : {ENOLCK, EOPNOTSUPP, ENOSYS, EINVAL, EIO}) {
            SCOPED_TRACE(std::string(unnamed ? "unnamed " : "named ") + std::strerror(code));
            const bool noLocks = code != EIO;
            writeRaw(path, "old");
            writeRaw(dir.filePath(leftover), "cut");
            SafeFile::systemCalls = {};
            if (!unnamed)
                refuseUnnamedFiles();
            int locks = 0;   // the leftover's and the temporary's
            SafeFile::systemCalls.flock = [&](const QString& target, int fd, int) {
                EXPECT_EQ(target, path);
                ++locks;
                return failedFlock(fd, code);
            };
            QString error;
            EXPECT_EQ(SafeFile::writeFileAtomically(path, "new", &error), noLocks) << qPrintable(error);
            SafeFile::systemCalls = {};
            EXPECT_EQ(locks, 2);
            EXPECT_EQ(error, noLocks ? QString() : path + QStringLiteral(": ") + qt_error_string(code));
            EXPECT_EQ(readAll(path), noLocks ? QByteArray("new") : QByteArray("old"));
            EXPECT_EQ(entries(dir.path()), (QStringList{leftover, name}));
        }
    }
}

// A save removes the marked temporaries of its own file that a killed save left, but not one
// that a running save holds (that save still completes), and nothing else: not a user's file
// of a similar name, a link, a folder or a FIFO of the marked name, nor another file's
// temporary. The clean-up at start-up leaves a held temporary alone too. With an unnamed
// temporary and with one named from the start.
TEST(SafeWrite, ASaveRemovesItsFilesLeftoversButNotOneInUse)
{
    SeamReset reset;
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        SafeFile::systemCalls = {};
        if (!unnamed)
            refuseUnnamedFiles();
        QTemporaryDir dir;
        const QString name = QStringLiteral("Job 1 - Quorvanel report.pdf");
        const QString path = dir.filePath(name);
        writeRaw(path, "old");
        const QString mark = QLatin1Char('.') + name + QStringLiteral(".quorvanel-tmp-");
        const QString leftover = mark + QStringLiteral("Ab12Cd");
        const QString others = QStringLiteral(".Job 2 - Quorvanel report.pdf.quorvanel-tmp-Ab12Cd");
        writeRaw(dir.filePath(leftover), "cut");
        writeRaw(dir.filePath(others), "cut");
        for (const QString& own : {mark + QStringLiteral("Ab12C"), mark + QStringLiteral("Ab12Cd7"),
                                   mark + QStringLiteral("Ab-2Cd"), leftover.mid(1), QStringLiteral("mine.pdf")})
            writeRaw(dir.filePath(own), "mine");
        ASSERT_TRUE(QDir().mkpath(dir.filePath(mark + QStringLiteral("Dir123"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("mine.pdf"), dir.filePath(mark + QStringLiteral("Lnk123"))));
        const QString fifo = dir.filePath(mark + QStringLiteral("Fifo12"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        TestSupport::FifoWatch watch({fifo});
        const QStringList before = entries(dir.path());

        // The first save stops just before its rename, while a second save of the same file
        // and the start-up clean-up run.
        QString held;
        QStringList afterSecond;
        bool secondSaved = false;
        int removedAtStart = -1;
        SafeFile::systemCalls.rename = [&](const QString&, const char* from, const char* to) {
            if (held.isEmpty()) {
                held = QFileInfo(QFile::decodeName(from)).fileName();
                secondSaved = SafeFile::writeFileAtomically(path, "second");
                afterSecond = entries(dir.path());
                removedAtStart = SafeFile::removeLeftovers(dir.path());
            }
            return ::rename(from, to);
        };
        QString error;
        EXPECT_TRUE(SafeFile::writeFileAtomically(path, "first", &error)) << qPrintable(error);
        SafeFile::systemCalls = {};
        EXPECT_TRUE(held.startsWith(mark) && SafeFile::isWriteTemporary(held)) << qPrintable(held);
        EXPECT_TRUE(secondSaved);
        EXPECT_FALSE(afterSecond.contains(leftover));
        EXPECT_TRUE(afterSecond.contains(held));
        EXPECT_TRUE(afterSecond.contains(others));
        EXPECT_EQ(removedAtStart, 1);   // the other file's
        EXPECT_EQ(readAll(path), QByteArray("first"));
        QStringList expected = before;
        expected.removeAll(leftover);
        expected.removeAll(others);
        EXPECT_EQ(entries(dir.path()), expected);
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("mine.pdf"))), QByteArray("mine"));
        EXPECT_EQ(watch.opened(), QStringList());
    }
}

// A leftover its owner may not write (a killed save under umask 0277 leaves such a one) is
// removed by the next save of its file and by the clean-up at start-up: they open it for
// reading to lock it. The kernel checks the permission bits here as for any user, so an open
// for writing of the leftover fails as it would for its owner.
TEST(SafeWrite, ALeftoverItsOwnerMayNotWriteIsRemoved)
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("chart.vqk");
    const QString path = dir.filePath(name);
    const QString leftover = dir.filePath(QStringLiteral(".chart.vqk.quorvanel-tmp-Ab12Cd"));
    writeRaw(path, "old");
    PermissionBitsApply bits;
    if (!bits.apply())
        GTEST_SKIP() << "the permission bits of files cannot be made to apply to this test";
    for (const bool atStartUp : {false, true}) {
        SCOPED_TRACE(atStartUp ? "start-up" : "save");
        writeRaw(leftover, "cut");
        ASSERT_EQ(::chmod(QFile::encodeName(leftover).constData(), 0400), 0);
        const int writable = ::open(QFile::encodeName(leftover).constData(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(writable, -1);
        EXPECT_EQ(errno, EACCES);
        if (writable >= 0)
            ::close(writable);
        if (atStartUp)
            EXPECT_EQ(SafeFile::removeLeftovers(dir.path()), 1);
        else
            EXPECT_TRUE(SafeFile::writeFileAtomically(path, "new"));
        EXPECT_EQ(entries(dir.path()), QStringList{name});
    }
    EXPECT_EQ(readAll(path), QByteArray("new"));
}

// A folder is put in place whole, or nothing is left of it; a temporary folder that a crash
// left is removed, and only such a one.
TEST(SafeWrite, AFolderIsCreatedWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Charts"));
    QStringList during;
    auto fill = [&during, &dir](int files, bool ok) {
        return [&during, &dir, files, ok](const QString& temporary) {
            for (int k = 0; k < files; ++k)
                EXPECT_TRUE(SafeFile::writeFileAtomically(temporary + QStringLiteral("/c%1.vqk").arg(k), "chart"));
            during = entries(dir.path());
            return ok;
        };
    };
    QString error;
    EXPECT_FALSE(SafeFile::createFolderAtomically(folder, fill(3, false), &error));
    EXPECT_EQ(error, folder + QStringLiteral(" could not be filled"));
    ASSERT_EQ(during.size(), 1);
    EXPECT_TRUE(during.at(0).startsWith(QStringLiteral(".Charts.quorvanel-tmp-"))) << qPrintable(during.at(0));
    EXPECT_TRUE(SafeFile::isWriteTemporary(during.at(0)));
    EXPECT_TRUE(entries(dir.path()).isEmpty());

    ASSERT_TRUE(SafeFile::createFolderAtomically(folder, fill(3, true), &error)) << qPrintable(error);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Charts")});
    EXPECT_EQ(entries(folder), (QStringList{QStringLiteral("c0.vqk"), QStringLiteral("c1.vqk"), QStringLiteral("c2.vqk")}));
    EXPECT_FALSE(SafeFile::createFolderAtomically(folder, fill(1, true), &error));   // never over an existing one
    EXPECT_EQ(error, folder + QStringLiteral(" already exists"));
    EXPECT_EQ(entries(folder).size(), 3);

    // Leftovers: a marked folder of files goes; a marked folder holding a folder or a link,
    // a marked link to a folder and an unmarked folder stay.
    const QString left = dir.filePath(QStringLiteral(".Charts.quorvanel-tmp-Ab12Cd"));
    QDir().mkpath(left);
    writeRaw(left + QStringLiteral("/A.vqk"), "chart");
    writeRaw(left + QStringLiteral("/.A.vqk.quorvanel-tmp-Xy12Z9"), "cut");
    const QString withFolder = dir.filePath(QStringLiteral(".Charts.quorvanel-tmp-Qw12Er"));
    QDir().mkpath(withFolder + QStringLiteral("/inner"));
    const QString withLink = dir.filePath(QStringLiteral(".Charts.quorvanel-tmp-Lk12Er"));
    QDir().mkpath(withLink);
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("Charts/c0.vqk")), withLink + QStringLiteral("/c0.vqk")));
    ASSERT_TRUE(QFile::link(folder, dir.filePath(QStringLiteral(".Charts.quorvanel-tmp-Ln12Kk"))));
    QDir().mkpath(dir.filePath(QStringLiteral("Charts.Ab12Cd")));
    const QStringList before = entries(dir.path());
    EXPECT_EQ(SafeFile::removeLeftoverFolders(dir.path()), 1);
    QStringList expected = before;
    expected.removeAll(QStringLiteral(".Charts.quorvanel-tmp-Ab12Cd"));
    EXPECT_EQ(entries(dir.path()), expected);
    EXPECT_EQ(entries(withFolder), QStringList{QStringLiteral("inner")});
    EXPECT_EQ(entries(withLink), QStringList{QStringLiteral("c0.vqk")});
    EXPECT_EQ(entries(folder).size(), 3);
}

TEST(StoredText, ValidUtf8StaysUtf8AndOtherBytesAreMacRoman)
{
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"Proofer", QStringLiteral("Proofer")},
        {"Caf\xc3\xa9", QStringLiteral("Café")},                             // UTF-8
        {"Caf\x8e", QStringLiteral("Café")},                                 // Mac Roman é
        {"\x80\x9f\xa5\xc6\xdb\xf0\xff", QString::fromUtf16(u"Äü•∆€\uF8FFˇ")},
        {"\xc3", QString::fromUtf16(u"√")},                                  // cut UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(BinaryReader::decodeText(c.bytes), c.text) << c.bytes.toHex().constData();
}

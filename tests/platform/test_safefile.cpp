// The write helper (checked, atomic, with its failure seam) and the regular-file reads, on
// real files, FIFOs, device links and a full or read-only tmpfs.
#include "platform/binarystream.h"
#include "platform/safefile.h"
#include "support/test_support.h"
#include "support/tmpfs_mount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sys/stat.h>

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
    ~SeamReset() { SafeFile::writeFailureHook = nullptr; }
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
    SafeFile::writeFailureHook = [&asked](const QString& p) {
        asked << p;
        return true;
    };
    QString error;
    EXPECT_FALSE(SafeFile::writeFileAtomically(path, QByteArray(5000, 'n'), &error));
    EXPECT_FALSE(error.isEmpty());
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
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        TestSupport::TmpfsMount disk(folder, 64);
        if (!disk.mounted())
            GTEST_SKIP() << qPrintable(disk.skipReason());
        const QString path = folder + QStringLiteral("/Preferenced181");
        const QByteArray old(1000, 'o');
        writeRaw(path, old);
        ASSERT_TRUE(readOnly ? disk.makeReadOnly() : disk.fill());
        QString error;
        // Larger than any buffer, and a small one that only the flush can find failing.
        for (const qsizetype size : {qsizetype(200 * 1024), qsizetype(10)}) {
            EXPECT_FALSE(SafeFile::writeFileAtomically(path, QByteArray(size, 'n'), &error)) << size;
            EXPECT_FALSE(error.isEmpty());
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
    SafeFile::writeFailureHook = [](const QString&) { return true; };
    writeRaw(target, "old");
    EXPECT_FALSE(SafeFile::copyFileAtomically(source, target, 1000));
    EXPECT_EQ(readAll(target), QByteArray("old"));
    SafeFile::writeFailureHook = nullptr;
    EXPECT_FALSE(SafeFile::copyFileAtomically(source, target, 4));   // source larger than allowed
    EXPECT_EQ(readAll(target), QByteArray("old"));
}

TEST(SafeWrite, LeftoversOfInterruptedWritesAreRecognisedAndRemoved)
{
    QTemporaryDir dir;
    EXPECT_EQ(SafeFile::leftoverTarget(QStringLiteral("a.vqk.Ab12Z9")), QStringLiteral("a.vqk"));
    EXPECT_EQ(SafeFile::leftoverTarget(QStringLiteral("a.vqk")), QString());
    EXPECT_EQ(SafeFile::leftoverTarget(QStringLiteral(".Ab12Z9")), QString());
    EXPECT_EQ(SafeFile::leftoverTarget(QStringLiteral("a.vqk.Ab-2Z9")), QString());

    for (const char* name : {"Preferenced181.aB3dE6", "language.XyZ123", "mine.aB3dE6", "Preferenced181"})
        writeRaw(dir.filePath(QLatin1String(name)), "x");
    QDir().mkpath(dir.filePath(QStringLiteral("pagesettings.qwerty")));   // a folder stays
    const int removed = SafeFile::removeLeftovers(dir.path(), [](const QString& target) {
        return target == QLatin1String("Preferenced181") || target == QLatin1String("language")
               || target == QLatin1String("pagesettings");
    });
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("Preferenced181"), QStringLiteral("mine.aB3dE6"),
                                                QStringLiteral("pagesettings.qwerty")}));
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

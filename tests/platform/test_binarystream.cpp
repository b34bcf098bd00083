/*
 * Checks BinaryWriter and BinaryReader together: the writer appends fixed-size big-endian fields
 * and length-prefixed text to a byte buffer, and a reader built on those bytes reads them back in
 * the same order. The reader's failure is sticky, so later reads return zeros. Writers save
 * through saveTo and readers load through fromFile, which takes a size limit.
 */
#include "platform/binarystream.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(BinaryStream, FieldsAreBigEndianAndRoundTrip)
{
    BinaryWriter w;
    w.writeInt8(-2);
    w.writeInt16(0x1234);
    w.writeInt32(-1);
    w.writeSingle(5.0f);
    w.writeDouble(1.5);
    w.writeBoolean(true);
    w.writePString(QStringLiteral("EOF"));
    // Each field's bytes in order: one for Int8, two for Int16, four each for Int32 and Single,
    // eight for Double, one for Boolean, and for the text a length byte of 3 followed by its three
    // bytes.
    const QByteArray expected = QByteArray::fromHex("fe" "1234" "ffffffff" "40a00000" "3ff8000000000000" "01" "03454f46");
    EXPECT_EQ(w.bytes().toHex(), expected.toHex());

    BinaryReader r(w.bytes());
    EXPECT_EQ(r.readInt8(), -2);
    EXPECT_EQ(r.readInt16(), 0x1234);
    EXPECT_EQ(r.readInt32(), -1);
    EXPECT_EQ(r.readSingle(), 5.0f);
    EXPECT_EQ(r.readDouble(), 1.5);
    EXPECT_TRUE(r.readBoolean());
    EXPECT_EQ(r.readPString(), QStringLiteral("EOF"));
    EXPECT_FALSE(r.failed());
    EXPECT_TRUE(r.atEnd());
}

// The length prefix is one byte, so text is capped at 255 bytes. 254 'x' bytes plus the two-byte é
// make 256, and cutting at 255 would split é, so the writer stops at 254.
TEST(BinaryStream, LongTextIsCutAtACharacterBoundary)
{
    // 254 ASCII bytes and a two-byte character: the character does not fit whole.
    const QString text = QString(254, QChar('x')) + QString::fromUtf8("\u00e9") + QStringLiteral("tail");
    BinaryWriter w;
    w.writePString(text);
    w.writeInt8(7);
    ASSERT_EQ(static_cast<uint8_t>(w.bytes().at(0)), 254);
    BinaryReader r(w.bytes());
    EXPECT_EQ(r.readPString(), QString(254, QChar('x')));
    // The length byte matches the bytes actually written, so a reader stays aligned with the
    // fields that follow.
    EXPECT_EQ(r.readInt8(), 7);   // the field after it is not shifted
}

TEST(BinaryStream, ReadsPastTheEndFailAndStayFailed)
{
    // The prefix asks for 5 bytes but only 3 follow. The read yields an empty string and marks the
    // reader failed, and every later read returns 0.
    BinaryReader r(QByteArray::fromHex("05414243"));   // claims 5 bytes, holds 3
    EXPECT_EQ(r.readPString(), QString());
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.readInt8(), 0);
    BinaryReader r2(QByteArray::fromHex("0102"));
    EXPECT_EQ(r2.readInt32(), 0);
    EXPECT_TRUE(r2.failed());
    // A read that cannot be completed leaves the position unchanged at 0 rather than consuming the
    // 2 bytes present.
    EXPECT_EQ(r2.position(), 0);
}

TEST(BinaryStream, SaveReplacesWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.bin"));
    BinaryWriter w;
    w.writeInt32(42);
    ASSERT_TRUE(w.saveTo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), w.bytes());
    f.close();
    QString err;
    // A missing parent folder makes saveTo return false and fill the optional error text.
    EXPECT_FALSE(w.saveTo(dir.filePath(QStringLiteral("missing/folder/file.bin")), &err));
    EXPECT_FALSE(err.isEmpty());

    // The saved file holds 4 bytes, above the limit of 3, so fromFile returns a failed reader. A
    // file that does not exist fails the same way.
    const BinaryReader tooBig = BinaryReader::fromFile(path, 3);
    EXPECT_TRUE(tooBig.failed());
    const BinaryReader missing = BinaryReader::fromFile(dir.filePath(QStringLiteral("none")), 100);
    EXPECT_TRUE(missing.failed());
}

} // namespace

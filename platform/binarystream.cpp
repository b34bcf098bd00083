/*
 * Encodes and decodes the big-endian fields of the program's binary files. BinaryWriter appends
 * each field to an in-memory buffer that saveTo writes in one go. BinaryReader walks a buffer
 * through take(), which every read goes through and which turns a short read into a failure that
 * sticks. Strings are a length byte and up to 255 bytes, cut on writing at a UTF-8 character
 * boundary and decoded on reading as UTF-8 or, failing that, byte by byte through a fixed table.
 */
#include "platform/binarystream.h"

#include "platform/safefile.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>
#include <cstring>

namespace {

// Stores v most significant byte first: the int16 0x0102 is appended as 01 02.
template <typename T> void appendBigEndian(QByteArray& data, T v)
{
    char buf[sizeof(T)];
    qToBigEndian(v, buf);
    data.append(buf, sizeof(T));
}

} // namespace

// Only the low 8 bits are kept: 200 is written as 0xC8 and readInt8 gives back -56.
void BinaryWriter::writeInt8(int32_t v) { data_.append(static_cast<char>(static_cast<int8_t>(v))); }
// Only the low 16 bits are kept: 40000 reads back as -25536.
void BinaryWriter::writeInt16(int32_t v) { appendBigEndian<int16_t>(data_, static_cast<int16_t>(v)); }
void BinaryWriter::writeInt32(int32_t v) { appendBigEndian<int32_t>(data_, v); }

void BinaryWriter::writeSingle(float v)
{
    uint32_t bits;
    // Copies the float's bit pattern instead of converting its value, so NaN and infinities
    // round-trip unchanged.
    std::memcpy(&bits, &v, sizeof bits);
    appendBigEndian<uint32_t>(data_, bits);
}

void BinaryWriter::writeDouble(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    appendBigEndian<uint64_t>(data_, bits);
}

void BinaryWriter::writeBoolean(bool v) { data_.append(v ? '\x01' : '\x00'); }

QByteArray BinaryWriter::utf8Limited(const QString& text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // Here bytes is longer than maxBytes, so bytes.at(cut) exists and is the first byte to drop;
    // if it is a continuation byte, the character it belongs to is dropped whole. Example: 254
    // ASCII bytes then é (C3 A9) with maxBytes 255: byte 255 is A9, cut steps back to 254 (C3
    // stops it) and 254 bytes remain.
    int cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}

void BinaryWriter::writePString(const QString& text) { writePStringBytes(utf8Limited(text, maxStringBytes)); }

void BinaryWriter::writePStringBytes(const QByteArray& bytes)
{
    // Cut to 255 so the count fits its single byte; this cut is by bytes alone, with no
    // character-boundary check.
    const QByteArray b = bytes.left(maxStringBytes);
    data_.append(static_cast<char>(static_cast<uint8_t>(b.size())));
    data_.append(b);
}

bool BinaryWriter::saveTo(const QString& path, QString* error) const
{
    return SafeFile::writeFileAtomically(path, data_, error);
}

BinaryReader BinaryReader::fromFile(const QString& path, qint64 maxBytes)
{
    std::optional<QByteArray> data = SafeFile::readRegularFile(path, maxBytes, true);
    // A file that cannot be read gives an empty reader already failed, so every read returns its
    // zero value.
    if (!data) {
        BinaryReader r{QByteArray()};
        r.failed_ = true;
        return r;
    }
    return BinaryReader(std::move(*data));
}

bool BinaryReader::take(qint64 n, const char** out)
{
    // Refuses negative counts, counts beyond the remaining bytes and, once failed_ is set,
    // everything, so a caller can read a whole record and test failed() once.
    if (failed_ || n < 0 || n > remaining()) {
        failed_ = true;
        return false;
    }
    *out = data_.constData() + pos_;
    pos_ += n;
    return true;
}

int32_t BinaryReader::readInt8()
{
    const char* p;
    return take(1, &p) ? static_cast<int8_t>(*p) : 0;
}

int32_t BinaryReader::readInt16()
{
    const char* p;
    return take(2, &p) ? qFromBigEndian<int16_t>(p) : 0;
}

int32_t BinaryReader::readInt32()
{
    const char* p;
    return take(4, &p) ? qFromBigEndian<int32_t>(p) : 0;
}

uint32_t BinaryReader::readUInt32()
{
    const char* p;
    return take(4, &p) ? qFromBigEndian<uint32_t>(p) : 0u;
}

float BinaryReader::readSingle()
{
    const uint32_t bits = readUInt32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    // An earlier failure also gives 0.0, whatever bits readUInt32 returned.
    return failed_ ? 0.0f : v;
}

double BinaryReader::readDouble()
{
    const char* p;
    if (!take(8, &p))
        return 0.0;
    const uint64_t bits = qFromBigEndian<uint64_t>(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool BinaryReader::readBoolean()
{
    const char* p;
    return take(1, &p) ? *p != 0 : false;
}

QByteArray BinaryReader::readPStringBytes()
{
    const char* p;
    if (!take(1, &p))
        return {};
    // The length byte is taken unsigned, so 0xFF is 255, never negative. A length past the end
    // fails with the length byte already consumed, and the empty array comes back.
    const qint64 n = static_cast<uint8_t>(*p);
    if (!take(n, &p))
        return {};
    return QByteArray(p, n);
}

QString BinaryReader::readPString() { return decodeText(readPStringBytes()); }

QString BinaryReader::decodeText(const QByteArray& bytes)
{
    // Stateless decoding of the whole array; one invalid sequence sets hasError, and then the
    // whole array is read again through the table below, not just the bad bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Mac Roman, the encoding of files written by older versions: 0x80 to 0xFF.
    static const char16_t high[128] = {
        0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
        0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
        0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
        0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
        0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
        0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
        0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
        0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
    };
    QString mac;
    mac.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x80 keep their own code point; only the upper half goes through the table.
        mac.append(u < 0x80 ? QChar(u) : QChar(high[u - 0x80]));
    }
    return mac;
}

bool BinaryReader::skip(qint64 count)
{
    const char* p;
    // A negative count fails like an overrun and sets failed().
    return take(count, &p);
}

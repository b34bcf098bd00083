#include "platform/binarystream.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>

namespace {

template <typename T> void appendBigEndian(QByteArray& data, T v)
{
    char buf[sizeof(T)];
    qToBigEndian(v, buf);
    data.append(buf, sizeof(T));
}

} // namespace

void BinaryWriter::writeInt8(int32_t v) { data_.append(static_cast<char>(static_cast<int8_t>(v))); }
void BinaryWriter::writeInt16(int32_t v) { appendBigEndian<int16_t>(data_, static_cast<int16_t>(v)); }
void BinaryWriter::writeInt32(int32_t v) { appendBigEndian<int32_t>(data_, v); }

void BinaryWriter::writeSingle(float v)
{
    uint32_t bits;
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
    int cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}

void BinaryWriter::writePString(const QString& text) { writePStringBytes(utf8Limited(text, 255)); }

void BinaryWriter::writePStringBytes(const QByteArray& bytes)
{
    const QByteArray b = bytes.left(255);
    data_.append(static_cast<char>(static_cast<uint8_t>(b.size())));
    data_.append(b);
}

bool BinaryWriter::saveTo(const QString& path, QString* error) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (f.write(data_) != data_.size()) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

BinaryReader BinaryReader::fromFile(const QString& path, qint64 maxBytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxBytes) {
        BinaryReader r{QByteArray()};
        r.failed_ = true;
        return r;
    }
    QByteArray data = f.read(maxBytes + 1);
    if (data.size() > maxBytes) {
        BinaryReader r{QByteArray()};
        r.failed_ = true;
        return r;
    }
    return BinaryReader(std::move(data));
}

bool BinaryReader::take(qint64 n, const char** out)
{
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
    const qint64 n = static_cast<uint8_t>(*p);
    if (!take(n, &p))
        return {};
    return QByteArray(p, n);
}

QString BinaryReader::readPString() { return QString::fromUtf8(readPStringBytes()); }

bool BinaryReader::skip(qint64 count)
{
    const char* p;
    return take(count, &p);
}

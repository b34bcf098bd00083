// Big-endian binary fields as the program's files store them: Int8, Int16, Int32, Single,
// Double, Boolean (one byte) and strings of one length byte followed by at most 255 bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class BinaryWriter {
public:
    // The most bytes a string field holds: its length is one byte.
    static constexpr int maxStringBytes = 255;

    void writeInt8(int32_t v);
    void writeInt16(int32_t v);
    void writeInt32(int32_t v);
    void writeSingle(float v);
    void writeDouble(double v);
    void writeBoolean(bool v);
    // UTF-8 text cut to at most 255 bytes at a character boundary.
    void writePString(const QString& text);
    // Raw bytes with a length byte (at most 255 of them are written).
    void writePStringBytes(const QByteArray& bytes);

    const QByteArray& bytes() const { return data_; }
    // Writes the bytes to path with SafeFile::writeFileAtomically: the old file stays whole
    // until the new one is complete. False on any failure.
    bool saveTo(const QString& path, QString* error = nullptr) const;

    // The UTF-8 bytes of text, cut to at most maxBytes without splitting a character.
    static QByteArray utf8Limited(const QString& text, int maxBytes = maxStringBytes);

private:
    QByteArray data_;
};

// Reads fields from a byte buffer. Reading past the end never happens: a read that does not
// fit sets failed() and returns 0, false or the empty text, and so do all later reads.
class BinaryReader {
public:
    explicit BinaryReader(QByteArray data) : data_(std::move(data)) {}

    // Reads a whole file of at most maxBytes; failed() when it cannot be read or is larger.
    static BinaryReader fromFile(const QString& path, qint64 maxBytes);

    int32_t readInt8();
    int32_t readInt16();
    int32_t readInt32();
    uint32_t readUInt32();
    float readSingle();
    double readDouble();
    bool readBoolean();
    // A string field as text: UTF-8, or Mac Roman when the bytes are not valid UTF-8.
    QString readPString();
    QByteArray readPStringBytes();
    bool skip(qint64 count);

    // Stored bytes as text: UTF-8 when they are valid UTF-8, else Mac Roman (older files).
    static QString decodeText(const QByteArray& bytes);

    bool failed() const { return failed_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    qint64 position() const { return pos_; }
    qint64 size() const { return data_.size(); }
    qint64 remaining() const { return data_.size() - pos_; }

private:
    bool take(qint64 n, const char** out);
    QByteArray data_;
    qint64 pos_ = 0;
    bool failed_ = false;
};

// Font files for the font tests: a TrueType file with other embedding flags.
#pragma once

#include <QByteArray>
#include <QtEndian>

namespace FontFiles {

// A copy of a TrueType file with the OS/2 table's fsType set to flags; empty when the file
// has no OS/2 table.
inline QByteArray withFsType(const QByteArray& ttf, quint16 flags)
{
    QByteArray out = ttf;
    const auto u16 = [&](int at) { return qFromBigEndian<quint16>(out.constData() + at); };
    const auto u32 = [&](int at) { return qFromBigEndian<quint32>(out.constData() + at); };
    const int tables = ttf.size() >= 12 ? u16(4) : 0;
    for (int i = 0; i < tables && 12 + 16 * i + 16 <= out.size(); ++i) {
        const int record = 12 + 16 * i;
        if (out.mid(record, 4) == "OS/2") {
            const int offset = static_cast<int>(u32(record + 8));
            if (offset < 0 || offset + 10 > out.size())
                return QByteArray();
            qToBigEndian<quint16>(flags, out.data() + offset + 8);
            return out;
        }
    }
    return QByteArray();
}

} // namespace FontFiles

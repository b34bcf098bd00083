// Shared pieces of the fuzz targets: splitting one input into several files, and a
// temporary folder that lives for the whole fuzzing run.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace Fuzz {

// The sections of an input: the bytes between separators "@@@@". A missing section is null
// (the file it stands for is absent); an empty one is an empty file.
inline QList<QByteArray> sections(const uint8_t* data, size_t size, int count)
{
    QList<QByteArray> out;
    QByteArrayView rest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (int k = 0; k < count; ++k) {
        if (rest.data() == nullptr) {
            out.append(QByteArray());
            continue;
        }
        const qsizetype cut = rest.indexOf(QByteArrayView("@@@@"));
        QByteArray part = (cut < 0 ? rest : rest.first(cut)).toByteArray();
        if (part.isNull())
            part = QByteArray("");
        out.append(part);
        rest = cut < 0 ? QByteArrayView() : rest.sliced(cut + 4);
    }
    return out;
}

} // namespace Fuzz

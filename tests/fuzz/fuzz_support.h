// Shared pieces of the fuzz targets: splitting one input into several files, and a
// temporary folder that lives for the whole fuzzing run.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "support/user_folders.h"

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

// A temporary folder made at the first call and removed when the fuzzing run ends.
inline QTemporaryDir& runFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Makes the user's folders the run's own, inside runFolder(), so that a fuzzing run leaves the
// temporary folder as it found it. Called first, before the application object.
inline void ownUserFolders()
{
    TestSupport::makeUserFolders(runFolder().path());
}

// Puts a section's file at path: removes what is there, then writes bytes unless they are
// null (a missing section leaves no file).
inline void putFile(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    if (bytes.isNull())
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace Fuzz

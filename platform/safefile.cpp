#include "platform/safefile.h"

#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace SafeFile {

namespace {

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

QString reason(RegularFile::Status status)
{
    return QString::fromLatin1(RegularFile::describe(status));
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    // Only a missing target or a regular file (through links that stay in the folder) is
    // replaced: opening a FIFO in the target's place would block the program, and a device
    // must never be written.
    const RegularFile::Status target = RegularFile::check(QFile::encodeName(path).toStdString());
    if (target != RegularFile::Status::Ok && target != RegularFile::Status::Missing)
        return fail(error, path + QLatin1Char(' ') + reason(target));
    if (target == RegularFile::Status::Missing && QFileInfo(path).isSymLink())
        return fail(error, path + QStringLiteral(" is a link to nothing"));

    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(error, f.errorString());
    const bool injected = writeFailureHook && writeFailureHook(path);
    const qint64 count = injected ? bytes.size() / 2 : bytes.size();
    // The write is buffered: a disk that fills up shows only in the flush. Qt 6.4 commits a
    // cut file after a failed flush unless the caller looks, so every step is checked here.
    const bool written = f.write(bytes.constData(), count) == count && f.flush() && f.error() == QFileDevice::NoError;
    if (!written || injected) {
        const QString why = injected ? QStringLiteral("No space left on device") : f.errorString();
        f.cancelWriting();
        return fail(error, why);
    }
    if (!f.commit())
        return fail(error, f.errorString());
    return true;
}

bool copyFileAtomically(const QString& source, const QString& target, qint64 maxBytes, QString* error)
{
    QString why;
    const std::optional<QByteArray> bytes = readRegularFile(source, maxBytes, true, &why);
    if (!bytes)
        return fail(error, source + QLatin1Char(' ') + why);
    return writeFileAtomically(target, *bytes, error);
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, bool refuseLarger, QString* why)
{
    std::string out;
    const RegularFile::Status status = RegularFile::read(QFile::encodeName(path).toStdString(),
                                                         static_cast<std::size_t>(std::max<qint64>(maxBytes, 0)),
                                                         refuseLarger, out);
    if (status != RegularFile::Status::Ok) {
        if (why)
            *why = reason(status);
        return std::nullopt;
    }
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

bool existsAsItem(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isRegularFile(const QString& path)
{
    return RegularFile::check(QFile::encodeName(path).toStdString()) == RegularFile::Status::Ok;
}

QString leftoverTarget(const QString& fileName)
{
    // QSaveFile's named temporary is the target's name followed by "." and six letters or
    // digits. (Where the file system offers unnamed temporaries it uses one of those, which
    // a crash cannot leave behind.)
    static const QRegularExpression shape(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch m = shape.match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

int removeLeftovers(const QString& folder, const std::function<bool(const QString& target)>& ownsTarget)
{
    int removed = 0;
    const QFileInfoList items =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& item : items) {
        if (item.isSymLink())
            continue;
        const QString target = leftoverTarget(item.fileName());
        if (target.isEmpty() || !ownsTarget(target))
            continue;
        if (isRegularFile(item.filePath()) && QFile::remove(item.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace SafeFile

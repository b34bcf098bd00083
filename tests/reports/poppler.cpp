/*
 * Runs the poppler command-line tools as child processes and turns their text output into strings,
 * word boxes and font rows for the PDF tests. Every reader goes through run, so a tool that fails
 * shows up as empty output, not as an error. bytesWithoutDate and firstDifference compare two
 * written documents byte for byte.
 */
#include "poppler.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

namespace Poppler {

bool available()
{
    for (const char* tool : {"pdfinfo", "pdffonts", "pdftotext", "pdfimages", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

QString run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    // A tool that cannot start, runs past a minute, crashes or exits nonzero gives an empty
    // string.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString text(const QString& pdf)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

std::vector<Word> words(const QString& pdf)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<Word> out;
    // One pattern matches both page tags and words, so a single pass counts pages in order; the
    // count rises before a page's first word, so the first page is 1.
    static const QRegularExpression page(QStringLiteral("<page |<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" "
                                                        "xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    int pageNumber = 0;
    for (auto it = page.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++pageNumber;
            continue;
        }
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        out.push_back({text, QRectF(QPointF(x0, y0), QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                       pageNumber});
    }
    return out;
}

QByteArray bytesWithoutDate(const QString& pdf)
{
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[0-9]+Z\\)"));
    // Latin-1 maps each byte to one character, so the match's start and length are byte offsets
    // into bytes; only the first creation date is removed.
    const QRegularExpressionMatch m = date.match(QString::fromLatin1(bytes));
    if (m.hasMatch())
        bytes.remove(m.capturedStart(), m.capturedLength());
    return bytes;
}

QString firstDifference(const QByteArray& a, const QByteArray& b)
{
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a.at(at) == b.at(at))
        ++at;
    if (at == a.size() && at == b.size())
        return QString();
    // Shows 80 bytes starting 40 before the difference, so at 10 it shows bytes 0 to 79; the
    // listed characters stay readable and other bytes are percent-encoded.
    const auto around = [at](const QByteArray& bytes) {
        return QString::fromLatin1(bytes.mid(std::max<qsizetype>(0, at - 40), 80).toPercentEncoding(" /<>()[]\n"));
    };
    return QStringLiteral("at byte %1 of %2 / %3: \"%4\" / \"%5\"").arg(at).arg(a.size()).arg(b.size()).arg(around(a), around(b));
}

QString info(const QString& pdf, const QString& key)
{
    const QString out = run(QStringLiteral("pdfinfo"), {pdf});
    // With key "Pages", the line "Pages:   3" gives "3".
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

std::vector<Font> fonts(const QString& pdf)
{
    const QStringList lines = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::vector<Font> out;
    // name, type (may hold blanks), encoding, emb, sub, uni, object ID: read from the right.
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 7)
            continue;
        // The type may hold blanks, so columns are counted from the right: the object ID spans two
        // fields, which puts emb fifth from the end.
        out.push_back({f.first(), f[f.size() - 5] == QLatin1String("yes")});
    }
    return out;
}

} // namespace Poppler

// The poppler command-line tools the PDF tests read documents back with.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace Poppler {

// True when pdfinfo, pdffonts, pdftotext, pdfimages and pdftoppm are all installed.
bool available();
// The tool's standard output; empty when it failed.
QString run(const QString& tool, const QStringList& args);
// The text of a PDF as `pdftotext -layout` lays it out; empty when the tool failed.
QString text(const QString& pdf);

// One word of `pdftotext -bbox`, in top-down page coordinates (points).
struct Word {
    QString text;
    QRectF box;
    int page = 0;
};
std::vector<Word> words(const QString& pdf);

// The bytes of a PDF file without its creation date, the one thing in which two documents Qt's
// writer writes from the same drawing differ; empty when the file cannot be read.
QByteArray bytesWithoutDate(const QString& pdf);
// Where two documents' bytes first differ, with the text around it in each; empty when equal.
QString firstDifference(const QByteArray& a, const QByteArray& b);

// The value of a "Key: value" line of pdfinfo.
QString info(const QString& pdf, const QString& key);

// The rows of pdffonts below its header: name and the "emb" column.
struct Font {
    QString name;
    bool embedded = false;
};
std::vector<Font> fonts(const QString& pdf);

} // namespace Poppler

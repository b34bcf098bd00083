#include "localisation/languages.h"

#include "platform/platform.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace Languages {

namespace {

QHash<QString, QString>& texts()
{
    static QHash<QString, QString> t;
    return t;
}

// Replaces every occurrence of pattern, left to right; inserted text is not searched again.
QString replaceAll(const QString& text, const QString& pattern, const QString& with)
{
    QString t = text;
    t.replace(pattern, with);
    return t;
}

const QString lineEnd = QStringLiteral("\r");

} // namespace

QString lookup(const char* key, const char* englishDefault)
{
    const QHash<QString, QString>& t = texts();
    if (!t.isEmpty()) {
        auto it = t.constFind(QString::fromUtf8(key));
        if (it != t.constEnd())
            return it.value();
    }
    return QString::fromUtf8(englishDefault);
}

bool parseTexts(const QByteArray& bytes, QHash<QString, QString>& out)
{
    out.clear();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject obj = doc.object();
    for (auto it = obj.constBegin(); it != obj.constEnd(); ++it) {
        if (!it.value().isString()) {
            out.clear();
            return false;
        }
        out.insert(it.key(), it.value().toString());
    }
    return true;
}

namespace {

bool readTextsFile(const QString& path, QHash<QString, QString>& out)
{
    out.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A texts file is a few tens of kilobytes; anything far larger is not one.
    if (f.size() > 16 * 1024 * 1024)
        return false;
    return parseTexts(f.readAll(), out);
}

} // namespace

bool loadTextsFile(const QString& path)
{
    texts().clear();
    QHash<QString, QString> parsed;
    if (!readTextsFile(path, parsed))
        return false;
    texts() = std::move(parsed);
    return true;
}

QString languageinforce()
{
    const QHash<QString, QString>& inForce = texts();
    if (inForce.isEmpty())
        return QStringLiteral("en");
    // The active folder is a copy of one stored folder, made by whichever user of the package
    // switched last; its texts tell which.
    const QString stored = Platform::ResourcesFolder() + QStringLiteral("/Languages/");
    for (const InterfaceLanguage& language : interfaceLanguages()) {
        QHash<QString, QString> theirs;
        const QString path = stored + language.code + QStringLiteral(".lproj/") + QLatin1String(textsFileName);
        if (readTextsFile(path, theirs) && theirs == inForce)
            return language.code;
    }
    return langcode;
}

void clearTexts()
{
    texts().clear();
}

void loadActiveFolder()
{
    const QString folder = activeFolderPath();
    if (folder.isEmpty()) {
        clearTexts();
        return;
    }
    loadTextsFile(folder + QLatin1Char('/') + QLatin1String(textsFileName));
}

QString getlang(const QString& text)
{
    return replaceAll(text, QStringLiteral("\\n"), lineEnd);
}

QString getlang(const QString& text, const QString& a)
{
    QString t = replaceAll(text, QStringLiteral("$1"), a);
    t = replaceAll(t, QStringLiteral("$2"), QString());
    t = replaceAll(t, QStringLiteral("$3"), QString());
    return replaceAll(t, QStringLiteral("\\n"), lineEnd);
}

QString getlang(const QString& text, const QString& a, const QString& b)
{
    QString t = replaceAll(text, QStringLiteral("$1"), a);
    t = replaceAll(t, QStringLiteral("$2"), b);
    t = replaceAll(t, QStringLiteral("$3"), QString());
    return replaceAll(t, QStringLiteral("\\n"), lineEnd);
}

void setpdfencoding()
{
    pdfencoding = 39;
    if (langcode.compare(QStringLiteral("zh_CN"), Qt::CaseInsensitive) == 0)
        pdffont = QStringLiteral("Hei");
    else
        pdffont = QStringLiteral("Arial");
}

const std::vector<CatalogueEntry>& catalogue()
{
    static const std::vector<CatalogueEntry> entries = {
#define QV_TEXT(name, key, text) CatalogueEntry{key, text},
#include "localisation/catalogue.def"
#undef QV_TEXT
    };
    return entries;
}

#define QV_TEXT(name, key, text) \
    QString name() { return lookup(key, text); }
#include "localisation/catalogue.def"
#undef QV_TEXT

} // namespace Languages

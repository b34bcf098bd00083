#include "localisation/languages.h"

#include "platform/platform.h"
#include "platform/safefile.h"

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

// What decides the language in force: the record read with the texts of the active folder,
// and the decision, made on first use after texts were loaded or cleared (empty: left to
// the stored code).
struct InForce {
    QString recorded;
    bool decided = false;
    QString code;
};

InForce& inForce()
{
    static InForce state;
    return state;
}

void forgetLanguageInForce(const QString& recorded = QString())
{
    inForce() = InForce{recorded, false, QString()};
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
    forgetLanguageInForce();
    QHash<QString, QString> parsed;
    if (!readTextsFile(path, parsed))
        return false;
    texts() = std::move(parsed);
    return true;
}

QString readRecord(const QString& path)
{
    // A code and its line end; anything longer is no record the switch wrote.
    constexpr qint64 longestRecord = 16;
    const std::optional<QByteArray> bytes = SafeFile::readRegularFile(path, longestRecord, true);
    if (!bytes)
        return QString();
    // Only a code of the menus' own table is taken: the record's bytes never name a folder.
    const QString code = QString::fromUtf8(*bytes).trimmed();
    for (const InterfaceLanguage& language : interfaceLanguages())
        if (language.code == code)
            return language.code;
    return QString();
}

namespace {

// The offered language of the texts in force; empty when the active folder tells none.
QString decideLanguageInForce()
{
    const QHash<QString, QString>& loaded = texts();
    if (loaded.isEmpty())
        return QStringLiteral("en");
    if (!inForce().recorded.isEmpty())
        return inForce().recorded;
    // A folder without a record, made by an older build, is a copy of one stored folder;
    // its texts tell which as long as no update has changed them.
    const QString stored = Platform::ResourcesFolder() + QStringLiteral("/Languages/");
    for (const InterfaceLanguage& language : interfaceLanguages()) {
        QHash<QString, QString> theirs;
        const QString path = stored + language.code + QStringLiteral(".lproj/") + QLatin1String(textsFileName);
        if (readTextsFile(path, theirs) && theirs == loaded)
            return language.code;
    }
    return QString();
}

const QString& decidedLanguage()
{
    InForce& state = inForce();
    if (!state.decided) {
        state.code = decideLanguageInForce();
        state.decided = true;
    }
    return state.code;
}

} // namespace

QString languageinforce()
{
    const QString& code = decidedLanguage();
    return code.isEmpty() ? langcode : code;
}

bool languageLeftToStoredCode()
{
    return decidedLanguage().isEmpty();
}

void setLanguageInForce(const QString& code)
{
    InForce& state = inForce();
    state.decided = true;
    state.code = code;
}

void clearTexts()
{
    texts().clear();
    forgetLanguageInForce();
}

void loadActiveFolder()
{
    const QString folder = activeFolderPath();
    if (folder.isEmpty()) {
        clearTexts();
        return;
    }
    loadTextsFile(folder + QLatin1Char('/') + QLatin1String(textsFileName));
    forgetLanguageInForce(readRecord(folder + QLatin1Char('/') + QLatin1String(recordFileName)));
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

// Choosing and switching the interface language: the preferred code, the active
// localisation folder inside the package and its replacement by a stored language folder.
#include "localisation/languages.h"

#include "platform/guardedapplication.h"
#include "platform/platform.h"
#include "platform/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>

namespace Languages {

namespace {

void yieldToEventLoop()
{
    if (QCoreApplication::instance()) {
        const Platform::YieldScope yielding;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

constexpr QDir::Filters everyItem = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// Removes one item: a link or a file as itself, a real folder with its whole content.
bool removeItem(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isSymLink() || (fi.exists() && !fi.isDir()))
        return QFile::remove(path);
    if (!fi.exists())
        return true;
    const bool emptied = DeleteFilesFromFolder(path);
    return QDir(fi.absolutePath()).rmdir(fi.fileName()) && emptied;
}

// A file of a language folder larger than this is not copied (a texts file is a few tens of
// kilobytes).
constexpr qint64 maxCopiedFileBytes = 16 * 1024 * 1024;

// Copies the real files and folders of source into a new folder target; links are not
// followed and not copied. Every file goes through the checked write, so a full disk
// fails the copy instead of leaving an empty or cut file.
bool copyFolder(const QString& source, const QString& target)
{
    if (!QDir().mkdir(target))
        return false;
    const QFileInfoList items = QDir(source).entryInfoList(everyItem, QDir::Name);
    for (const QFileInfo& item : items) {
        if (item.isSymLink())
            continue;
        const QString to = target + QLatin1Char('/') + item.fileName();
        if (item.isDir()) {
            if (!copyFolder(item.absoluteFilePath(), to))
                return false;
        } else if (!SafeFile::copyFileAtomically(item.absoluteFilePath(), to, maxCopiedFileBytes)) {
            return false;
        }
    }
    return true;
}

// Renames an item in place; a link is renamed as itself, never followed.
bool renameItem(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), ec);
    return !ec;
}

void reportFailedSwitch()
{
    Platform::MsgBox(getlang(lang_msgbox_cannotsetlanguage_mac(), QStringLiteral("Quorvanel")));
}

// The question before a switch, shown as it stands, and the switch on OK.
bool askThenSwitch(const QString& code)
{
    return Platform::MsgBox(lang_msgbox_changelanguage(), Platform::MsgOKCancelStop) == Platform::MsgOK && setlang(code);
}

} // namespace

const std::vector<InterfaceLanguage>& interfaceLanguages()
{
    static const std::vector<InterfaceLanguage> languages = {
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("no"), QStringLiteral("Norsk")},
        {QStringLiteral("pt"), QStringLiteral("Portugu\u00eas")},
        {QStringLiteral("es"), QStringLiteral("Espa\u00f1ol")},
        {QStringLiteral("zh_CN"), QStringLiteral("\u4e2d\u6587\u7b80\u4f53\u5b57")},
    };
    return languages;
}

QString offeredCode(const QString& code)
{
    for (const InterfaceLanguage& l : interfaceLanguages()) {
        if (l.code.compare(code, Qt::CaseInsensitive) == 0)
            return l.code;
    }
    return QString();
}

QString getdefaultlangcode()
{
    const QStringList preferred = Platform::PreferredLanguages();
    if (preferred.isEmpty())
        return QString();
    const QString code = preferred.first();
    if (code.compare(QStringLiteral("nn"), Qt::CaseInsensitive) == 0
        || code.compare(QStringLiteral("nb"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("no");
    if (code.compare(QStringLiteral("en_GB"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("en");
    return code;
}

QString activeFolderPath()
{
    // The code comes from the system; only a plain language tag may become a folder name.
    static const QRegularExpression plainCode(QStringLiteral("^[A-Za-z0-9_-]{0,64}$"));
    const QString code = getdefaultlangcode();
    if (!plainCode.match(code).hasMatch())
        return QString();
    return Platform::ResourcesFolder() + QLatin1Char('/') + code + QStringLiteral(".lproj");
}

bool DeleteFilesFromFolder(const QString& folder)
{
    const QFileInfo fi(folder);
    if (fi.isSymLink() || !fi.isDir())
        return false;
    QDir dir(folder);
    const QFileInfoList items = dir.entryInfoList(everyItem, QDir::Name);
    bool ok = true;
    for (qsizetype n = items.size() - 1; n >= 0; --n) {
        const QFileInfo& item = items.at(n);
        if (item.isSymLink() || !item.isDir()) {
            ok = QFile::remove(item.absoluteFilePath()) && ok;
        } else {
            ok = DeleteFilesFromFolder(item.absoluteFilePath()) && ok;
            ok = dir.rmdir(item.fileName()) && ok;
        }
        yieldToEventLoop();
    }
    return ok;
}

bool setlang(const QString& code)
{
    const QString chosen = offeredCode(code);
    if (chosen.isEmpty())
        return false;

    const QString active = activeFolderPath();
    const QString resources = Platform::ResourcesFolder();
    const QString stored = resources + QStringLiteral("/Languages/") + chosen + QStringLiteral(".lproj");
    const QFileInfo storedInfo(stored);
    if (active.isEmpty() || !storedInfo.isDir()) {
        langcode = chosen;
        return true;
    }

    // Copy the new texts beside the active folder under a hidden name carrying the program's
    // mark first, with the record of the language they are; the active folder is touched
    // only once the copy is complete.
    const QString activeName = QFileInfo(active).fileName();
    const QString incoming = resources + QLatin1Char('/') + SafeFile::temporaryName(activeName, QStringLiteral("new"));
    const QString outgoing = resources + QLatin1Char('/') + SafeFile::temporaryName(activeName, QStringLiteral("old"));
    if (!removeItem(incoming) || !copyFolder(stored, incoming)
        || !SafeFile::writeFileAtomically(incoming + QLatin1Char('/') + QLatin1String(recordFileName),
                                          chosen.toUtf8() + '\n')) {
        removeItem(incoming);
        reportFailedSwitch();
        return false;
    }
    const bool hadActive = SafeFile::existsAsItem(active);
    if (hadActive && (!removeItem(outgoing) || !renameItem(active, outgoing))) {
        removeItem(incoming);
        reportFailedSwitch();
        return false;
    }
    if (!renameItem(incoming, active)) {
        if (hadActive)
            renameItem(outgoing, active);
        removeItem(incoming);
        reportFailedSwitch();
        return false;
    }
    // The new language is in force; a leftover of the old folder is removed at the next switch.
    if (hadActive)
        removeItem(outgoing);
    langcode = chosen;
    setLanguageInForce(chosen);
    return true;
}

bool askToSwitch(const QString& code)
{
    if (code.isEmpty() || code.compare(languageinforce(), Qt::CaseInsensitive) == 0)
        return false;
    return askThenSwitch(code);
}

bool startupLanguageCheck(const QString& storedCode)
{
    const QString stored = offeredCode(storedCode);
    if (!stored.isEmpty() && !stored.startsWith(QStringLiteral("en"), Qt::CaseInsensitive)) {
        const QString active = activeFolderPath();
        if (!active.isEmpty() && !SafeFile::existsAsItem(active) && askThenSwitch(stored))
            return true;
    }
    if (!stored.isEmpty())
        langcode = stored;
    setpdfencoding();
    // An active folder that tells no language (one an older build made, whose texts an update
    // has changed since) leaves it to the stored code, known only now; Qt's own texts follow.
    if (languageLeftToStoredCode()) {
        setLanguageInForce(langcode);
        installQtTranslations();
    }
    return false;
}

} // namespace Languages

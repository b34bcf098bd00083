// The preferences store (App::SetPreferences), the defaults (App::SetDefaults), the first
// start and the upgrade from an older main preferences file.
#include "app_shell/app_preferences.h"

#include "app_shell/app.h"
#include "app_shell/app_startup.h"
#include "app_shell/pagesetup.h"
#include "app_shell/upgradewindow.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/binarystream.h"
#include "platform/platform.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QHash>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Preferences {

const QStringList& mainFileNames()
{
    static const QStringList names = {QStringLiteral("Preferences"), QStringLiteral("Preferences14"),
                                      QStringLiteral("Preferences15"), QStringLiteral("Preferenced181")};
    return names;
}

int formatNumber(const QString& version)
{
    auto digit = [](QChar c) { return c.isDigit() && c.unicode() < 128 ? c.unicode() - '0' : 0; };
    if (version.isEmpty())
        return 0;
    return 10 * digit(version.front()) + digit(version.back());
}

QPoint defaultMainWindowPosition()
{
    const QRect display = Platform::DisplayArea();
    const int w = display.width();
    const int h = display.height();
    if (w <= 0 || h <= 0)
        return QPoint(32, 32);
    const int left = static_cast<int>(std::trunc((w - 1057) / 2.0 + 285.0));
    const int top = static_cast<int>(std::trunc((h - 313) / 3.0));
    return QPoint(std::max(left, 32), std::max(top, 32));
}

void setDefaultPositions(bool withSuggestions)
{
    const QPoint p = defaultMainWindowPosition();
    Windowpositions::mainwindowleft = p.x();
    Windowpositions::mainwindowtop = p.y();
    Windowpositions::infowindowleft = p.x() - 285;
    Windowpositions::infowindowtop = p.y();
    if (withSuggestions) {
        Windowpositions::suggestleft = p.x() + 50;
        MainWindowServices* w = Windows::mainwindowIfAny();
        // The stored tops are those of the outer frames: the suggestions window goes below
        // the main window's frame, title bar included.
        Windowpositions::suggesttop = Windowpositions::mainwindowtop + (w ? w->widget()->frameGeometry().height() : 0);
        Windowpositions::suggesttopawaitsframe = w && !w->widget()->isVisible();
    }
}

void ensurePageSetupObject()
{
    if (App::PS)
        return;
    App::PS = std::make_shared<QPrinter>();
    PageSetup::setSetupString(*App::PS, App::pagesettings);
}

QString mainFilePath(int generation)
{
    return App::userFolder() + QLatin1Char('/') + mainFileNames().at(generation);
}

QString sideFilePath(const char* name)
{
    return App::userFolder() + QLatin1Char('/') + QString::fromLatin1(name);
}

int removeSaveLeftovers()
{
    if (Platform::ApplicationSupportFolder().isEmpty())
        return 0;
    static const QStringList storeFiles = {QStringLiteral("Preferenced181"), QStringLiteral("language"),
                                           QStringLiteral("pagesettings"), QStringLiteral("windowpositions")};
    const int store = SafeFile::removeLeftovers(App::userFolder(), [](const QString& target) {
        return storeFiles.contains(target);
    });
    const int charts = SafeFile::removeLeftovers(App::chartsFolder(), [](const QString& target) {
        return target.endsWith(QStringLiteral(".vqk"), Qt::CaseInsensitive);
    });
    return store + charts;
}

} // namespace Preferences

namespace {

using namespace Preferences;

// The bytes each stored string was read from, by the text shown for them. A string the user
// has not edited is written back with exactly these bytes (older files hold Mac Roman, which
// a UTF-8 round trip would change); an edited one is written as UTF-8.
QHash<QString, QByteArray>& storedBytes()
{
    static QHash<QString, QByteArray> bytes;
    return bytes;
}

QString readStoredString(BinaryReader& r)
{
    const QByteArray bytes = r.readPStringBytes();
    const QString text = BinaryReader::decodeText(bytes);
    if (!r.failed())
        storedBytes().insert(text, bytes);
    return text;
}

void writeStoredString(BinaryWriter& w, const QString& text)
{
    const auto it = storedBytes().constFind(text);
    if (it != storedBytes().constEnd())
        w.writePStringBytes(it.value());
    else
        w.writePString(text);
}

// A stored Double as the Single the program keeps; a value beyond the Single range becomes
// an infinity of its sign rather than an undefined conversion.
float toSingle(double d)
{
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// The first maxBytes of a file; nothing when it is not a regular file of the user's folder
// (a FIFO or device in its place is never opened) or cannot be read.
std::optional<QByteArray> readHead(const QString& path, qint64 maxBytes)
{
    return SafeFile::readRegularFile(path, maxBytes);
}

// Writes the side files and the main file from the shared state. Each file is replaced
// whole or keeps its old content; when any cannot be written (full disk, read-only folder,
// something that is not a file in its place) the user is told once, naming the folder, and
// the result is False.
bool writeAll()
{
    using namespace ColourManager;

    QString failedFolder;
    auto save = [&failedFolder](const QString& path, const QByteArray& bytes) {
        QString why;
        if (SafeFile::writeFileAtomically(path, bytes, &why))
            return true;
        qWarning("preferences not saved: %s", qPrintable(why));
        if (failedFolder.isEmpty())
            failedFolder = QFileInfo(path).absolutePath();
        return false;
    };

    // "language": one line.
    save(sideFilePath("language"), Languages::langcode.toUtf8() + '\n');

    // "pagesettings": exactly the page-setup text.
    save(sideFilePath("pagesettings"), App::pagesettings.toUtf8());

    // "windowpositions": six Int16, suggestions window top before left.
    BinaryWriter pos;
    pos.writeInt16(Windowpositions::mainwindowleft);
    pos.writeInt16(Windowpositions::mainwindowtop);
    pos.writeInt16(Windowpositions::infowindowleft);
    pos.writeInt16(Windowpositions::infowindowtop);
    pos.writeInt16(Windowpositions::suggesttop);
    pos.writeInt16(Windowpositions::suggestleft);
    save(sideFilePath("windowpositions"), pos.bytes());

    // The main file. The chart stored is the chart in use, whatever a rebuild of the chart
    // list last read. The count is one signed byte: at most 127 proofers are stored.
    const int count = std::clamp(totalprinters, 0, maxStoredPrinters);
    BinaryWriter w;
    w.writePString(QString::fromLatin1(writtenVersion));
    writeStoredString(w, companyname);
    writeStoredString(w, currenttarget);
    w.writeBoolean(usecharttolerances);
    w.writeDouble(prefsprimarytolerance);
    w.writeDouble(prefspapertolerance);
    w.writeDouble(prefsmaximumtolerance);
    w.writeDouble(prefsaveragetolerance);
    writeStoredString(w, currentprinter);
    w.writeInt8(count);
    for (int i = 0; i < count; ++i) {
        writeStoredString(w, printers.at(i));
        App::yield();
    }
    w.writeBoolean(App::infovisible);
    w.writePStringBytes(unnamedField);
    w.writeBoolean(App::openpdf);
    w.writeBoolean(showsuggestions);
    w.writeDouble(prefsprimaryDHTolerance);
    w.writeDouble(prefsgreybalanceDHTolerance);
    w.writeInt8(App::dateformat);
    w.writePString(Languages::langcode);
    w.writePString(QString::fromLatin1(endMark));
    save(mainFilePath(newestGeneration), w.bytes());

    if (failedFolder.isEmpty())
        return true;
    Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_cannotsavefiles(), QDir::toNativeSeparators(failedFolder)));
    return false;
}

void readWindowPositions()
{
    const QString path = sideFilePath("windowpositions");
    if (QFileInfo::exists(path)) {
        const std::optional<QByteArray> bytes = readHead(path, 12);
        if (!bytes)
            return;   // exists but cannot be opened: the positions stay
        if (bytes->size() == 12) {
            BinaryReader r(*bytes);
            Windowpositions::mainwindowleft = r.readInt16();
            Windowpositions::mainwindowtop = r.readInt16();
            Windowpositions::infowindowleft = r.readInt16();
            Windowpositions::infowindowtop = r.readInt16();
            Windowpositions::suggesttop = r.readInt16();
            Windowpositions::suggestleft = r.readInt16();
            if (Windowpositions::mainwindowleft < -30000) {
                Windowpositions::mainwindowleft = 32;
                Windowpositions::mainwindowtop = 32;
                Windowpositions::infowindowleft = 722;
                Windowpositions::infowindowtop = 32;
            }
            return;
        }
        // A short file holds no positions: the defaults as for a missing file.
    }
    setDefaultPositions(false);
}

QString readLanguageSideFile()
{
    const std::optional<QByteArray> bytes = readHead(sideFilePath("language"), 4096);
    if (!bytes)
        return QString();
    const QString text = QString::fromUtf8(*bytes);
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return (end < 0 ? text : text.left(end)).trimmed();
}

QString readPageSettings()
{
    const std::optional<QByteArray> bytes =
        SafeFile::readRegularFile(sideFilePath("pagesettings"), maxPageSettingsBytes, true);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// Loads the page setup into the page-setup object; one made later takes it when it is made.
void applyPageSettings()
{
    if (App::PS)
        PageSetup::setSetupString(*App::PS, App::pagesettings);
}

enum class ReadOutcome { Complete, Incomplete, Quit };

// Reads the main file's bytes and the side files into the shared state.
ReadOutcome readAll(const QByteArray& bytes)
{
    using namespace ColourManager;
    BinaryReader r(bytes);
    storedBytes().clear();

    readWindowPositions();
    const QString sideLanguage = readLanguageSideFile();

    const int n = formatNumber(r.readPString());
    // A field counts only when it was read whole; after the first short read nothing more is
    // taken from the file, so a damaged file never fills fields from the wrong bytes.
    bool damaged = r.failed();

    // The language the file gives; empty leaves the language in force.
    QString language;
    if (n < 11) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_resettingpreferences()));
        App::SetDefaults(false);
    } else {
        auto ok = [&r, &damaged] {
            if (r.failed())
                damaged = true;
            return !damaged;
        };
        QString s = readStoredString(r);
        if (ok())
            companyname = s;
        s = readStoredString(r);
        if (ok()) {
            targetfilename = s;
            currenttarget = s;
        }
        bool flag = r.readBoolean();
        if (ok())
            usecharttolerances = flag;
        double d = r.readDouble();
        if (ok())
            prefsprimarytolerance = toSingle(d);
        d = r.readDouble();
        if (ok())
            prefspapertolerance = toSingle(d);
        d = r.readDouble();
        if (ok())
            prefsmaximumtolerance = toSingle(d);
        d = r.readDouble();
        if (ok())
            prefsaveragetolerance = toSingle(d);
        s = readStoredString(r);
        if (ok())
            currentprinter = s;
        const int32_t count = r.readInt8();
        if (ok()) {
            if (count < 0) {
                // A negative count is a damaged file, not an empty list.
                totalprinters = 0;
                damaged = true;
            } else {
                totalprinters = count;
                for (int32_t i = 0; i < count && ok(); ++i) {
                    s = readStoredString(r);
                    if (ok())
                        printers.at(i) = s;
                    App::yield();
                }
                if (damaged)
                    totalprinters = 0;
            }
        }
        flag = r.readBoolean();
        if (ok())
            App::infovisible = flag;
        const QByteArray unnamed = r.readPStringBytes();
        if (ok())
            unnamedField = unnamed;
        flag = r.readBoolean();
        if (ok())
            App::openpdf = flag;
        flag = r.readBoolean();
        if (ok())
            showsuggestions = flag;

        // Formats 11 to 13 are English; from 14 on the side file's language wins over the
        // file's own.
        language = QStringLiteral("en");
        if (n >= 13) {
            d = r.readDouble();
            if (ok())
                prefsprimaryDHTolerance = toSingle(d);
            d = r.readDouble();
            if (ok())
                prefsgreybalanceDHTolerance = toSingle(d);
            const int32_t df = r.readInt8();
            if (ok())
                App::dateformat = df;
            if (n >= 14) {
                const QString fileLanguage = r.readPString();
                language = !sideLanguage.isEmpty() ? sideLanguage : ok() ? fileLanguage : QString();
            }
        }
    }

    // The page setup is taken before the language check, which may end the program.
    App::pagesettings = readPageSettings();
    applyPageSettings();

    if (n >= 11 && Languages::startupLanguageCheck(language)) {
        Startup::quit(0);
        return ReadOutcome::Quit;
    }

    const QString mark = damaged ? QString() : r.readPString();
    const bool complete = !damaged && !r.failed() && mark.compare(QString::fromLatin1(endMark), Qt::CaseInsensitive) == 0
                          && totalprinters > 0;
    return complete ? ReadOutcome::Complete : ReadOutcome::Incomplete;
}

bool setPreferences(bool save)
{
    if (Platform::ApplicationSupportFolder().isEmpty()) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_cannotaccessappsupp()));
        return false;
    }

    // First start: no "Quorvanel" folder yet. The factory charts create it; when even that
    // fails (copycharts has said why) the call ends here instead of starting over.
    if (!QFileInfo::exists(App::userFolder())) {
        App::copycharts();
        if (!QFileInfo::exists(App::userFolder()))
            return false;
        return setPreferences(true);
    }

    int found = -1;
    for (int g = 0; g <= newestGeneration; ++g) {
        if (SafeFile::existsAsItem(mainFilePath(g)))
            found = g;
        App::yield();
    }

    if (found < 0) {
        // No main file of any generation: the defaults, then a write whatever was asked.
        App::SetDefaults(true);
        // With no chart chosen yet (the first start), the chart in force is the one the rebuild
        // of the chart list left loaded: that one is stored, not the initial "0".
        if (ColourManager::currenttarget == QLatin1String("0") && !ColourManager::targetfilename.isEmpty())
            ColourManager::currenttarget = ColourManager::targetfilename;
        const bool written = writeAll();
        if (written)
            readInThisRun = true;
        return written;
    }

    if (save)
        return writeAll();

    // Reading.
    QPointer<class upgradewindow> upgrade;
    if (found < newestGeneration) {
        App::upgradeclosed = false;
        if (found == 0)
            setDefaultPositions(true);
        upgrade = upgradewindow();
        if (found == 0) {
            upgrade->move(Windowpositions::mainwindowleft + (790 - upgrade->width()) / 2,
                          Windowpositions::mainwindowtop + 10);
        } else {
            // The other generations keep the window's own placement: centred on the screen.
            const QRect display = Platform::DisplayArea();
            const QRect frame = upgrade->frameGeometry();
            upgrade->move(display.x() + (display.width() - frame.width()) / 2,
                          display.y() + (display.height() - frame.height()) / 2);
        }
        upgrade->repaint();
        upgrade->raise();
        upgrade->activateWindow();
        upgrade->setFocus();
        App::copycharts();
    }

    // A FIFO, a device or a link leading outside in the file's place is refused at once,
    // like a file that cannot be opened.
    const std::optional<QByteArray> bytes = readHead(mainFilePath(found), maxMainFileBytes);
    if (!bytes) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorloadingpref()));
        return false;
    }

    const ReadOutcome outcome = readAll(*bytes);
    if (outcome == ReadOutcome::Quit)
        return false;
    readInThisRun = true;

    if (upgrade)
        upgrade->finish();

    if (outcome == ReadOutcome::Incomplete) {
        App::windowtoopen = QStringLiteral("setdefaultswindow");
        return false;
    }
    App::buildtargetlist();
    const bool loaded = App::loadchart(ColourManager::currenttarget);
    if (MainWindowServices* w = Windows::mainwindowIfAny()) {
        w->updatelists();
        w->refresh(false);
    }
    return loaded;
}

} // namespace

bool App::SetPreferences(bool save)
{
    // Nothing is written over stored preferences that this run has not read.
    if (save && !readInThisRun)
        return false;
    return setPreferences(save);
}

void App::SetDefaults(bool openwindow)
{
    setDefaultPositions(true);
    ColourManager::usecharttolerances = true;
    buildtargetlist();
    if (MainWindowServices* w = Windows::mainwindowIfAny()) {
        w->updatelists();
        w->updatemainwindow();
    }
    if (openwindow)
        windowtoopen = QStringLiteral("setdefaultswindow");
}

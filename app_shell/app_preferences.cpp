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

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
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

} // namespace Preferences

namespace {

using namespace Preferences;

bool saveBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// A stored Double as the Single the program keeps; a value beyond the Single range becomes
// an infinity of its sign rather than an undefined conversion.
float toSingle(double d)
{
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// The first maxBytes of a file; nothing when it cannot be opened.
std::optional<QByteArray> readHead(const QString& path, qint64 maxBytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.read(maxBytes);
}

// Writes the side files and the main file from the shared state. False when the main file
// could not be written.
bool writeAll()
{
    using namespace ColourManager;

    // "language": one line.
    saveBytes(sideFilePath("language"), Languages::langcode.toUtf8() + '\n');

    // "pagesettings": exactly the page-setup text.
    saveBytes(sideFilePath("pagesettings"), App::pagesettings.toUtf8());

    // "windowpositions": six Int16, suggestions window top before left.
    BinaryWriter pos;
    pos.writeInt16(Windowpositions::mainwindowleft);
    pos.writeInt16(Windowpositions::mainwindowtop);
    pos.writeInt16(Windowpositions::infowindowleft);
    pos.writeInt16(Windowpositions::infowindowtop);
    pos.writeInt16(Windowpositions::suggesttop);
    pos.writeInt16(Windowpositions::suggestleft);
    pos.saveTo(sideFilePath("windowpositions"));

    // The main file. The chart stored is the chart in use, whatever a rebuild of the chart
    // list last read. The count is one signed byte: at most 127 proofers are stored.
    const int count = std::clamp(totalprinters, 0, maxStoredPrinters);
    BinaryWriter w;
    w.writePString(QString::fromLatin1(writtenVersion));
    w.writePString(companyname);
    w.writePString(currenttarget);
    w.writeBoolean(usecharttolerances);
    w.writeDouble(prefsprimarytolerance);
    w.writeDouble(prefspapertolerance);
    w.writeDouble(prefsmaximumtolerance);
    w.writeDouble(prefsaveragetolerance);
    w.writePString(currentprinter);
    w.writeInt8(count);
    for (int i = 0; i < count; ++i) {
        w.writePString(printers.at(i));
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
    return w.saveTo(mainFilePath(newestGeneration));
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
    const QString path = sideFilePath("pagesettings");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxPageSettingsBytes)
        return QString();
    return QString::fromUtf8(f.read(maxPageSettingsBytes));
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
        QString s = r.readPString();
        if (ok())
            companyname = s;
        s = r.readPString();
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
        s = r.readPString();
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
                    s = r.readPString();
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
        if (QFileInfo::exists(mainFilePath(g)))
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

    QFile file(mainFilePath(found));
    if (!file.open(QIODevice::ReadOnly)) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorloadingpref()));
        return false;
    }
    const QByteArray bytes = file.read(maxMainFileBytes);
    file.close();

    const ReadOutcome outcome = readAll(bytes);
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

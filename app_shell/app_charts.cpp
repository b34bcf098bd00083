// The chart reader's entry points and the chart library: listing the chart folder and
// installing the factory charts from the package.
#include "app_shell/app.h"
#include "app_shell/chartreader.h"
#include "app_shell/periodicyield.h"
#include "app_shell/savefailures.h"
#include "app_shell/windows.h"

#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/platform.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <sys/stat.h>

namespace {

// A factory item larger than this is not a chart and is not copied.
constexpr qint64 maxFactoryItemBytes = 1024 * 1024;

// Makes folder with its parents: the empty text, or the system's reason when that fails.
QString makeFolder(const QString& folder)
{
    if (QDir().mkpath(folder))
        return QString();
    // mkpath keeps no reason: the first folder on the way that cannot be made gives it, the
    // one below the last item that exists (a file there gives "Not a directory").
    QFileInfo step(folder);
    while (!QFileInfo::exists(step.absolutePath()) && !step.dir().isRoot())
        step = QFileInfo(step.absolutePath());
    if (::mkdir(QFile::encodeName(step.absoluteFilePath()).constData(), 0777) == 0 || errno == EEXIST)
        return QString();
    return qt_error_string(errno);
}

// A box's text for a folder that could not be made: on a line of its own after it, the
// folder's path followed by detail (": " and the system's reason, when there is one).
QString cannotCreate(const QString& text, const QString& folder, const QString& detail)
{
    return text + QLatin1Char('\r') + QDir::toNativeSeparators(folder) + detail;
}

// The first install: the factory charts are copied into a temporary folder beside the chart
// folder, which is then renamed into place. A kill therefore leaves no chart folder (the
// next start installs them all) or all of them, never a few, which every later start would
// take for the user's whole set.
bool installFactoryCharts(const QDir& factory, const QStringList& items, const QString& charts)
{
    bool stopped = false;
    QString failedPath;    // the chart that could not be copied, in the chart folder
    QString copyFailure;   // and its error, naming it there
    QString why;
    const bool installed = SafeFile::createFolderAtomically(charts, [&](const QString& temporary) {
        for (const QString& item : items) {
            const QString target = temporary + QLatin1Char('/') + item;
            QString itemWhy;
            if (!SafeFile::copyFileAtomically(factory.filePath(item), target, maxFactoryItemBytes, &itemWhy)) {
                qWarning("copycharts: %s: %s", qPrintable(item), qPrintable(itemWhy));
                failedPath = charts + QLatin1Char('/') + item;
                copyFailure = itemWhy.startsWith(temporary) ? charts + itemWhy.mid(temporary.size()) : itemWhy;
                return false;
            }
            App::yield();
            if (App::copychartsStepHook && !App::copychartsStepHook(item)) {
                stopped = true;
                return false;
            }
        }
        return true;
    }, &why);
    if (installed || stopped)
        return installed;
    qWarning("copycharts: %s", qPrintable(why));
    // A chart that could not be copied is a save that failed. Otherwise no temporary folder
    // could be made (a read-only or full folder) or the finished one not put in place: the
    // chart folder could not be created.
    if (!failedPath.isEmpty()) {
        SaveFailures::tell(charts, failedPath, copyFailure);
    } else {
        const QString detail = why.startsWith(charts) ? why.mid(charts.size()) : QStringLiteral(": ") + why;
        SaveFailures::tellOnce(cannotCreate(Languages::getlang(QStringLiteral("Cannot Create Chart Folder")), charts, detail),
                               detail);
    }
    return false;
}

// Above zero while the chart list is rebuilt: its scan reads every chart of the folder only
// to list it, and puts one in force once it is done.
int chartListScans = 0;

// The main window's chart view shows the chart in force: its rows and patches, and the
// window's size for them. Every chart put in force goes through here, whoever loaded it and
// whether or not a measurement is finished. A main window that does not exist yet takes the
// chart when it opens.
void showChartInForce()
{
    if (MainWindowServices* w = Windows::existingMainwindowIfAny()) {
        w->setwidth();
        w->refresh(false);
    }
}

} // namespace

bool App::loadchart(const QString& filename)
{
    if (Platform::ApplicationSupportFolder().isEmpty())
        return false;
    if (!loadchartfromfolder(filename, chartsFolder()))
        return false;
    if (chartListScans == 0)
        showChartInForce();
    return true;
}

bool App::loadchartfromfolder(const QString& filename, const QString& folderPath)
{
    // Hidden files are never charts, and a name from a file or the preferences must not
    // lead outside the folder.
    if (!ChartReader::isSafeChartFileName(filename) || folderPath.isEmpty())
        return false;
    // At most ChartFormat::maxFileBytes: enough for any chart, whatever trails it. Nothing
    // when it is not a regular file of its folder or cannot be read.
    const std::optional<QByteArray> bytes =
        SafeFile::readRegularFile(folderPath + QLatin1Char('/') + filename, ChartFormat::maxFileBytes);
    if (!bytes)
        return false;
    const std::optional<ChartReader::ChartData> chart = ChartReader::parse(*bytes, nullptr, PeriodicYield::yield);
    if (!chart)
        return false;
    ChartReader::commit(*chart, filename);
    return true;
}

bool App::buildtargetlist()
{
    using namespace ColourManager;
    if (Platform::ApplicationSupportFolder().isEmpty()) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorinbuildlists()));
        return false;
    }

    auto scan = [] {
        int32_t n = 0;
        QDir folder(chartsFolder());
        if (!folder.exists())
            return n;
        const QStringList names = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                   QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            // The list has 513 slots; further charts are not listed.
            if (n >= listSlots)
                break;
            if (loadchart(name)) {
                chartfilenames.at(n) = targetfilename;
                chartnames.at(n) = targetname;
                ++n;
            }
            yield();
        }
        return n;
    };

    int32_t n = 0;
    const int failuresBefore = SaveFailures::failuresTold();
    {
        ++chartListScans;
        const auto scanned = qScopeGuard([] { --chartListScans; });
        n = scan();
        if (n == 0 && copycharts())
            n = scan();
    }
    knowncharts = n;
    // When the factory charts could not be saved, the box that said why (now or before) stands
    // for this one, also when the user has pressed something since: the install lets the event
    // loop run after its failure.
    if (n == 0 && SaveFailures::failuresTold() == failuresBefore)
        Platform::MsgBox(Languages::getlang(QStringLiteral("No chart definition is available")));

    // The scan left the last chart of the folder loaded: the current chart is put back in
    // force. When it can no longer be read, the last chart read stays in force and is the one
    // shown, and a finished measurement no longer has its reference and is cleared.
    const bool loaded = loadchart(currenttarget);
    if (!loaded && n > 0)
        showChartInForce();
    if (!loaded && finished)
        resetmeasurements();
    return loaded;
}

bool App::copycharts()
{
    if (Platform::ApplicationSupportFolder().isEmpty())
        return false;
    const QString user = userFolder();
    if (!QFileInfo::exists(user)) {
        const QString why = makeFolder(user);
        if (!filetimeout(user, 2)) {
            Platform::MsgBox(cannotCreate(Languages::getlang(Languages::lang_msgbox_cannotcreatepreffolder()), user,
                                          why.isEmpty() ? QString() : QStringLiteral(": ") + why));
            return false;
        }
    }
    const QString charts = chartsFolder();
    const QDir factory(getresources(QStringLiteral("Charts")));
    const QStringList items =
        factory.exists() ? factory.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase)
                         : QStringList();
    if (items.isEmpty()) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_noaccesstocharts()));
        return false;
    }
    if (!SafeFile::existsAsItem(charts)) {
        if (!installFactoryCharts(factory, items, charts))
            return false;
        const bool readable = filetimeout(charts, 4);
        delay(0);
        return readable;
    }

    // Each chart goes to a temporary name and is renamed over the old one, so that an
    // interruption at any point leaves every chart there, old or new.
    for (const QString& item : items) {
        const QString target = charts + QLatin1Char('/') + item;
        // A folder, FIFO or outside link of that name keeps its place; that chart is skipped.
        if (SafeFile::existsAsItem(target) && !SafeFile::isRegularFile(target)) {
            yield();
            continue;
        }
        QString why;
        if (!SafeFile::copyFileAtomically(factory.filePath(item), target, maxFactoryItemBytes, &why)) {
            // The next copies would fail the same way (full disk, read-only folder): say it
            // once and stop.
            qWarning("copycharts: %s: %s", qPrintable(item), qPrintable(why));
            SaveFailures::tell(charts, target, why);
            break;
        }
        filetimeout(target, 2);
        yield();
        if (copychartsStepHook && !copychartsStepHook(item))
            return false;
    }

    const bool readable = filetimeout(charts, 4);
    delay(0);
    return readable;
}

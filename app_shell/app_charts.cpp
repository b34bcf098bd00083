// The chart reader's entry points and the chart library: listing the chart folder and
// installing the factory charts from the package.
#include "app_shell/app.h"
#include "app_shell/chartreader.h"
#include "app_shell/periodicyield.h"

#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The first bytes of a file, at most ChartReader::maxChartBytes: enough for any chart,
// whatever trails it. Empty optional when the file cannot be opened.
std::optional<QByteArray> readChartBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.read(ChartReader::maxChartBytes);
}

// Waits, letting the event loop run, until path no longer exists; false when it is still
// there after the time-out.
bool waitUntilGone(const QString& path, double seconds)
{
    const double start = Platform::Microseconds();
    while (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (Platform::Microseconds() - start > seconds * 1000000.0)
            return false;
        App::yield();
        Platform::Pause(0.005);
    }
    return true;
}

// Seconds the library waits for a deleted chart to vanish before it skips that chart.
constexpr double deleteTimeoutSeconds = 2.0;

} // namespace

bool App::loadchart(const QString& filename)
{
    if (Platform::ApplicationSupportFolder().isEmpty())
        return false;
    return loadchartfromfolder(filename, chartsFolder());
}

bool App::loadchartfromfolder(const QString& filename, const QString& folderPath)
{
    // Hidden files are never charts, and a name from a file or the preferences must not
    // lead outside the folder.
    if (!ChartReader::isSafeChartFileName(filename) || folderPath.isEmpty())
        return false;
    const QString path = folderPath + QLatin1Char('/') + filename;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    const std::optional<QByteArray> bytes = readChartBytes(path);
    if (!bytes)
        return false;
    const std::optional<ChartReader::ChartData> chart = ChartReader::parse(*bytes, nullptr, PeriodicYield::yield);
    if (!chart)
        return false;
    ChartReader::commit(*chart, filename);
    return true;
}

void App::buildtargetlist()
{
    using namespace ColourManager;
    if (Platform::ApplicationSupportFolder().isEmpty()) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorinbuildlists()));
        return;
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

    int32_t n = scan();
    if (n == 0 && copycharts())
        n = scan();
    knowncharts = n;
    if (n == 0)
        Platform::MsgBox(Languages::getlang(QStringLiteral("No chart definition is available")));

    // The scan left the last chart of the folder loaded: the current chart is put back in
    // force. When it can no longer be read, a finished measurement no longer has its
    // reference and is cleared.
    if (!loadchart(currenttarget) && finished)
        resetmeasurements();
}

bool App::copycharts()
{
    if (Platform::ApplicationSupportFolder().isEmpty())
        return false;
    const QString user = userFolder();
    if (!QFileInfo::exists(user)) {
        QDir().mkpath(user);
        if (!filetimeout(user, 2)) {
            Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_cannotcreatepreffolder()));
            return false;
        }
    }
    const QString charts = chartsFolder();
    if (!QFileInfo::exists(charts)) {
        QDir().mkpath(charts);
        if (!filetimeout(charts, 2)) {
            Platform::MsgBox(Languages::getlang(QStringLiteral("Cannot Create Chart Folder")));
            return false;
        }
    }

    const QDir factory(getresources(QStringLiteral("Charts")));
    const QStringList items =
        factory.exists() ? factory.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase)
                         : QStringList();
    if (items.isEmpty()) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_noaccesstocharts()));
        return false;
    }

    for (const QString& item : items) {
        const QString target = charts + QLatin1Char('/') + item;
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            QFile::remove(target);
            // A file that cannot be removed (or a folder of that name) keeps its place; the
            // factory chart of that name is skipped.
            if (!waitUntilGone(target, deleteTimeoutSeconds)) {
                yield();
                continue;
            }
        }
        QFile::copy(factory.filePath(item), target);
        filetimeout(target, 2);
        yield();
    }

    const bool readable = filetimeout(charts, 4);
    delay(0);
    return readable;
}

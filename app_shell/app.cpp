/*
 * Implements App's static operations: version texts, resetting the shared properties, letting the
 * event loop run and timed waits, filling pop-ups from the colour manager and language lists,
 * resource paths, file-name cleaning, on-demand picture loading and clearing a measurement, plus
 * the ChartTypes file-type table. Every wait runs the event loop with user input excluded, so
 * repaints and timers go on while clicks and keys stay queued. The three pop-up fillers share
 * fillListPopup, which differs per list only in how an entry is read.
 */
#include "app_shell/app.h"

#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/rounding.h"
#include "localisation/languages.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

int32_t App::MajorVersion() { return QV_VERSION_MAJOR; }
int32_t App::MinorVersion() { return QV_VERSION_MINOR; }
int32_t App::BugVersion() { return QV_VERSION_BUG; }
int32_t App::NonReleaseVersion() { return 0; }
QString App::ShortVersion()
{
    // E.g. major 2, minor 1, bug 3 gives "2.1.3".
    return QStringLiteral("%1.%2.%3").arg(MajorVersion()).arg(MinorVersion()).arg(BugVersion());
}
QString App::LongVersion()
{
    // The version text the about window puts after "version": the number alone.
    return ShortVersion();
}

void App::resetProperties()
{
    // App's static references alias members of properties, so after this assignment they all read
    // the fresh initial values.
    properties = AppProperties{};
}

void App::yield()
{
    // With no application object nothing is done.
    if (QCoreApplication::instance()) {
        const Platform::YieldScope yielding;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

namespace {

// One entry of a list as a pop-up shows it.
struct PopupEntry {
    QString key;       // empty: the entry gets no row
    QString caption;
    QVariant data;
};

// Example: keys "a", "", "B" with selected "b" give rows a and B, and row 1 is returned; with
// every key empty it returns -1.
template <typename EntryAt>
int fillListPopup(QComboBox* popup, int32_t count, const QString& selected, bool yieldEach, EntryAt entryAt)
{
    popup->clear();
    int row = 0;
    // A negative count lists nothing; a count above listSlots is cut to listSlots.
    const int entries = std::clamp<int32_t>(count, 0, ColourManager::listSlots);
    for (int i = 0; i < entries; ++i) {
        const PopupEntry entry = entryAt(i);
        if (!entry.key.isEmpty()) {
            popup->addItem(entry.caption, entry.data);
            // Checked after adding, so a later match replaces an earlier one and the last match
            // wins.
            if (selected.compare(entry.key, Qt::CaseInsensitive) == 0)
                row = popup->count() - 1;
        }
        if (yieldEach)
            App::yield();
    }
    return popup->count() > 0 ? row : -1;
}

} // namespace

int App::fillchartpopup(QComboBox* popup, const QString& file, bool yieldEach)
{
    using namespace ColourManager;
    return fillListPopup(popup, knowncharts, file, yieldEach, [](int i) {
        return PopupEntry{chartfilenames.at(i), chartnames.at(i), chartfilenames.at(i)};
    });
}

int App::fillprinterpopup(QComboBox* popup, const QString& name, bool yieldEach)
{
    using namespace ColourManager;
    return fillListPopup(popup, totalprinters, name, yieldEach,
                         [](int i) { return PopupEntry{printers.at(i), printers.at(i), i}; });
}

void App::filllanguagepopup(QComboBox* popup)
{
    const auto& languages = Languages::interfaceLanguages();
    const int count = static_cast<int32_t>(languages.size());
    const int row = fillListPopup(popup, count, Languages::languageinforce(), false, [&languages](int i) {
        const Languages::InterfaceLanguage& language = languages.at(static_cast<size_t>(i));
        return PopupEntry{language.code, language.caption, language.code};
    });
    // -1 leaves no row selected when the list was empty.
    popup->setCurrentIndex(row);
}

namespace {

// Runs the event loop (no user input) for about ms milliseconds, or once when there is no
// application object.
void runEventLoopFor(int ms)
{
    if (!QCoreApplication::instance()) {
        // Without an application object the wait is a plain pause for the same time.
        Platform::Pause(ms / 1000.0);
        return;
    }
    const Platform::YieldScope yielding;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void App::delay(int32_t seconds)
{
    const double start = Platform::Microseconds();
    // The product is taken in 64 bits so that large second counts, such as 3000 (3e9
    // microseconds), do not overflow a 32-bit int.
    const double span = static_cast<double>(static_cast<int64_t>(seconds) * 1000000);
    yield();
    for (;;) {
        const double now = Platform::Microseconds();
        // Returns only once the end is strictly past.
        if (start + span < now)
            return;
        const double leftMs = (start + span - now) / 1000.0;
        // The +1 makes a remainder below a millisecond still wait 1 ms instead of 0; e.g. 0.4 ms
        // left runs the loop for 1 ms.
        runEventLoopFor(static_cast<int>(leftMs) + 1);
    }
}

bool App::filetimeout(const QString& path, double seconds)
{
    const double start = Platform::Microseconds();
    for (;;) {
        const double now = Platform::Microseconds();
        QFileInfo info(path);
        // The file is checked before the deadline, so each pass, including the last, gives it a
        // look.
        if (info.exists() && info.isReadable())
            return true;
        yield();
        if (start + seconds * 1000000.0 < now)
            return false;
        // Polls about every 10 ms.
        runEventLoopFor(10);
    }
}

QString App::userFolder()
{
    return Platform::ApplicationSupportFolder() + QStringLiteral("/Quorvanel");
}

QString App::chartsFolder()
{
    return userFolder() + QStringLiteral("/Charts");
}

QString App::getresources(const QString& name, const QString&)
{
    return Platform::ResourcesFolder() + QLatin1Char('/') + name;
}

QString App::legalisefilename(const QString& text)
{
    // E.g. "a/b.c" becomes "a_b_c".
    static const QString unsafe = QStringLiteral("();\\/:*?<>|@{}[],.+=\u00A3$%^&~`");
    QString result = text;
    for (QChar c : unsafe) {
        result.replace(c, QLatin1Char('_'));
        // Yields once per character of the unsafe set, not per replacement made.
        yield();
    }
    return result;
}

float App::round2(float value)
{
    return roundTwoDecimals(value);
}

void App::loadimages()
{
    // The picture is read into a temporary, so a missing or unreadable file leaves the target as
    // it was.
    auto load = [](QImage& target, const QString& file) {
        const QString path = getresources(file, file);
        if (QFileInfo::exists(path)) {
            QImage img;
            if (img.load(path))
                target = img;
        }
    };
    load(Images::about, QStringLiteral("about.bmp"));
    load(Images::eyeonecalibrated, QStringLiteral("eyeonecalibrated.bmp"));
    load(Images::eyeonemeasure, QStringLiteral("eyeonemeasure.bmp"));
}

void App::ensureImagesLoaded()
{
    // Loads only when all three are null; once one has loaded, the others are not tried again.
    if (Images::about.isNull() && Images::eyeonecalibrated.isNull() && Images::eyeonemeasure.isNull())
        loadimages();
}

void App::resetmeasurements()
{
    if (ColourManager::colours) {
        // The upper bound is inclusive.
        for (int i = 0; i <= colourvalues::upperBound; ++i) {
            ColourManager::colours->active.at(i) = false;
            yield();
        }
    }
    Windows::hideSuggestionsIfVisible();
    ColourManager::finished = false;
    // With a main window, printing of results is switched off and the window is refreshed.
    if (MainWindowServices* w = Windows::mainwindowIfAny()) {
        w->setPrintResultsEnabled(false);
        w->refresh(true);
    }
}

namespace ChartTypes {

QString FileType::filter() const
{
    QStringList patterns;
    // E.g. name "ICCProfile" with "icm,icc" gives "ICCProfile (*.icm *.icc)"; empty pieces between
    // commas are dropped.
    for (const QString& ext : extensions.split(QLatin1Char(','), Qt::SkipEmptyParts))
        patterns << QStringLiteral("*.") + ext.trimmed();
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

void Initialize()
{
    // Each entry holds a name, comma-separated extensions, and a type and creator code.
    pVelicant = FileType{QStringLiteral("Velicant"), QStringLiteral("vqk"), QStringLiteral("????"), QStringLiteral("????")};
    pPdf = FileType{QStringLiteral("pdf"), QStringLiteral("pdf"), QStringLiteral("TEXT"), QStringLiteral("LMAN")};
    pICCProfile = FileType{QStringLiteral("ICCProfile"), QStringLiteral("icm,icc"), QStringLiteral("????"), QStringLiteral("????")};
}

const FileType& Pdf()
{
    // Until Initialize has run, the returned entry has every field empty.
    return pPdf;
}

} // namespace ChartTypes

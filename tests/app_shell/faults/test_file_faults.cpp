// Files under faults: saves on a full disk, a read-only folder or with an injected write
// failure; the factory charts copied with interruptions after every file; FIFOs and links
// leading outside in place of the user's files; older preferences holding Mac Roman bytes.
#include "shell_fixture.h"

#include "app_shell/app.h"
#include "app_shell/app_preferences.h"
#include "app_shell/savefailures.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/binarystream.h"
#include "platform/instrument_kit/i1c_sdk.h"
#include "platform/safefile.h"
#include "setup_windows/chartfile.h"
#include "support/preferences_file.h"
#include "support/tmpfs_mount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

using namespace ShellTest;

namespace {

const QStringList storeFiles = {QStringLiteral("Preferenced181"), QStringLiteral("language"),
                                QStringLiteral("pagesettings"), QStringLiteral("windowpositions")};

void mkfifo(const QString& path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << qPrintable(path);
}

using TestSupport::entries;

void setState(const QString& company, const QString& language)
{
    using namespace ColourManager;
    companyname = company;
    currenttarget = QStringLiteral("c.vqk");
    currentprinter = QStringLiteral("Proofer A");
    printers.at(0) = QStringLiteral("Proofer A");
    totalprinters = 1;
    Languages::langcode = language;
    App::pagesettings = QStringLiteral("QVPageSetup=1;size=595x842;name=A4;printer=") + company;
    Windowpositions::mainwindowleft = company.size();
}

} // namespace

// A save that cannot be written: the call says False, the user is told once with the
// folder, the first file that failed and the system's reason, and every file keeps its
// bytes; a chart written over at the same time too.
TEST(FailedSave, MessageTableAndFilesKeptByteForByte)
{
    enum class Fault { InjectedEveryFile, InjectedMainFileOnly, FifoAsLanguageFile, FullDisk, ReadOnlyFolder };
    struct Row {
        const char* name;
        Fault fault;
        QStringList unchanged;   // store files that must keep their bytes
        QString reason;          // the box's line on the file that failed first
    };
    const QString noSpace = qt_error_string(ENOSPC);
    const Row rows[] = {
        {"injected on every file", Fault::InjectedEveryFile, storeFiles, QStringLiteral("language: ") + noSpace},
        {"injected on the main file", Fault::InjectedMainFileOnly, {QStringLiteral("Preferenced181")},
         QStringLiteral("Preferenced181: ") + noSpace},
        // The other files are still saved; the FIFO is never opened.
        {"FIFO in place of the language file", Fault::FifoAsLanguageFile, {},
         QStringLiteral("language is not a regular file")},
        {"full disk", Fault::FullDisk, storeFiles, QStringLiteral("language: ") + noSpace},
        {"read-only folder", Fault::ReadOnlyFolder, storeFiles, QStringLiteral("language: ") + qt_error_string(EROFS)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShellEnvironment s;
        std::optional<TestSupport::TmpfsMount> disk;
        if (row.fault == Fault::FullDisk || row.fault == Fault::ReadOnlyFolder) {
            disk.emplace(s.userFolder(), 256);
            if (!disk->mounted()) {
                std::printf("[  SKIPPED ] %s: %s\n", row.name, qPrintable(disk->skipReason()));
                continue;
            }
        }
        QDir().mkpath(s.chartsFolder());
        s.writeFile(s.file(QStringLiteral("Preferenced181")), "x");
        s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Old chart"));
        Preferences::readInThisRun = true;
        setState(QStringLiteral("First Company"), QStringLiteral("en"));
        ASSERT_TRUE(App::SetPreferences(true));
        QMap<QString, QByteArray> before;
        for (const QString& f : storeFiles)
            before[f] = TestSupport::readFile(s.file(f));
        const QString chart = s.chartsFolder() + QStringLiteral("/c.vqk");
        const QByteArray chartBefore = TestSupport::readFile(chart);

        switch (row.fault) {
        case Fault::InjectedEveryFile:
            TestSupport::failWritesTo([](const QString&) { return true; });
            break;
        case Fault::InjectedMainFileOnly:
            TestSupport::failWritesTo([](const QString& p) { return p.endsWith(QLatin1String("/Preferenced181")); });
            break;
        case Fault::FifoAsLanguageFile:
            QFile::remove(s.file(QStringLiteral("language")));
            mkfifo(s.file(QStringLiteral("language")));
            break;
        case Fault::FullDisk:
            ASSERT_TRUE(disk->fill());
            break;
        case Fault::ReadOnlyFolder:
            ASSERT_TRUE(disk->makeReadOnly());
            break;
        }
        setState(QStringLiteral("Second Company with a much longer name than before"), QStringLiteral("it"));
        s.messages.clear();
        EXPECT_FALSE(App::SetPreferences(true));

        const QString folder = QDir::toNativeSeparators(s.userFolder());
        ASSERT_EQ(s.messages.size(), 1);
        EXPECT_EQ(s.messages.first(), QStringLiteral("The files could not be saved in the folder \"") + folder
                                          + QStringLiteral("\".\r") + row.reason
                                          + QStringLiteral("\rThe files saved before are unchanged."));
        for (const QString& f : storeFiles) {
            if (row.unchanged.contains(f)) {
                EXPECT_EQ(TestSupport::readFile(s.file(f)), before[f]) << qPrintable(f);
            } else if (SafeFile::isRegularFile(s.file(f))) {
                EXPECT_NE(TestSupport::readFile(s.file(f)), before[f]) << qPrintable(f);   // saved
            }
        }
        if (row.fault == Fault::FifoAsLanguageFile)
            continue;

        // A chart definition written over in the same conditions.
        if (row.fault == Fault::InjectedMainFileOnly)
            TestSupport::failWritesTo([](const QString&) { return true; });
        QString error;
        EXPECT_FALSE(ChartFile::save(chart, chartBytes(QStringLiteral("New chart")), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(TestSupport::readFile(chart), chartBefore);

        QStringList left = entries(s.userFolder());
        left.removeAll(QStringLiteral(".filler"));
        EXPECT_EQ(left, (QStringList{QStringLiteral("Charts"), QStringLiteral("Preferenced181"), QStringLiteral("language"),
                                     QStringLiteral("pagesettings"), QStringLiteral("windowpositions")}));
    }
}

// Saves that fail one after another for one reason, with the user doing nothing in between
// (a start on a full disk): the preferences, then the factory charts and the chart list that
// stays empty, give one box. Another reason is told at once; once the user has acted, the
// same reason is told again.
TEST(FailedSave, OneReasonIsToldOnceUntilTheUserActs)
{
    ShellEnvironment s;
    s.addFactoryChart(QStringLiteral("F.vqk"), QStringLiteral("F"));
    QDir().mkpath(s.chartsFolder());
    s.writeFile(s.file(QStringLiteral("Preferenced181")), "x");
    Preferences::readInThisRun = true;
    setState(QStringLiteral("Acme"), QStringLiteral("en"));
    TestSupport::failWritesTo([](const QString&) { return true; });
    EXPECT_FALSE(App::SetPreferences(true));
    App::buildtargetlist();
    EXPECT_EQ(ColourManager::knowncharts, 0);
    ASSERT_EQ(s.messages.size(), 1) << qPrintable(s.messages.join(QLatin1Char('|')));
    EXPECT_TRUE(s.messages.at(0).contains(QStringLiteral("\rlanguage: ") + qt_error_string(ENOSPC) + QLatin1Char('\r')));

    SafeFile::systemCalls = {};
    QFile::remove(s.file(QStringLiteral("language")));
    mkfifo(s.file(QStringLiteral("language")));
    EXPECT_FALSE(App::SetPreferences(true));
    ASSERT_EQ(s.messages.size(), 2);
    EXPECT_TRUE(s.messages.at(1).contains(QStringLiteral("\rlanguage is not a regular file\r")));
    EXPECT_FALSE(App::SetPreferences(true));
    EXPECT_EQ(s.messages.size(), 2);

    SaveFailures::forget();
    EXPECT_FALSE(App::SetPreferences(true));
    EXPECT_EQ(s.messages.size(), 3);

    // The save as the program ends tells no reason told in this run, although the user has
    // acted since; a reason not told yet it tells.
    for (const int reason : {0, ENOSPC, EIO}) {
        SCOPED_TRACE(reason == 0 ? "not a regular file" : qPrintable(qt_error_string(reason)));
        if (reason != 0) {
            SafeFile::systemCalls.write = [reason](const QString&, int, const void*, size_t) -> ssize_t {
                errno = reason;
                return -1;
            };
            QFile::remove(s.file(QStringLiteral("language")));
        }
        SaveFailures::forget();
        const qsizetype before = s.messages.size();
        {
            const SaveFailures::Ending ending;
            EXPECT_FALSE(App::SetPreferences(true));
        }
        EXPECT_EQ(s.messages.size(), before + (reason == EIO ? 1 : 0));
    }
    SafeFile::systemCalls = {};
    EXPECT_TRUE(s.messages.last().contains(QStringLiteral("\rlanguage: ") + qt_error_string(EIO) + QLatin1Char('\r')));
}

// The "language" side file and the language folder's texts file, when a switch cannot copy.
TEST(FailedSave, LanguageSwitchThatCannotCopyKeepsTheActiveTexts)
{
    ShellEnvironment s;
    const QString active = s.env.resources() + QStringLiteral("/en.lproj/texts.json");
    s.writeFile(active, "{\"Languages.lang_button_cancel\": \"Cancel\"}");
    s.writeFile(s.env.resources() + QStringLiteral("/Languages/it.lproj/texts.json"),
                "{\"Languages.lang_button_cancel\": \"Annulla\"}");
    const QByteArray before = TestSupport::readFile(active);
    TestSupport::failWritesTo([](const QString& p) { return p.endsWith(QLatin1String("texts.json")); });
    EXPECT_FALSE(Languages::setlang(QStringLiteral("it")));
    EXPECT_EQ(s.messages.size(), 1);
    EXPECT_EQ(Languages::langcode, QStringLiteral("en"));
    EXPECT_EQ(TestSupport::readFile(active), before);
    EXPECT_EQ(entries(s.env.resources()), (QStringList{QStringLiteral("Languages"), QStringLiteral("en.lproj")}));
}

// An upgrade replaces the user's copies of the factory charts. Killed after any file, or
// inside any file's write, every factory chart is still there and loads: old or new.
TEST(CopyCharts, InterruptedAfterOrDuringEachFileLosesNoChart)
{
    const QStringList names = {QStringLiteral("A.vqk"), QStringLiteral("B.vqk"), QStringLiteral("C.vqk"),
                               QStringLiteral("D.vqk"), QStringLiteral("E.vqk")};
    for (int stopAt = 0; stopAt < names.size(); ++stopAt) {
        for (const bool duringWrite : {false, true}) {
            SCOPED_TRACE(QStringLiteral("stop at %1 %2").arg(stopAt).arg(duringWrite ? "during" : "after").toStdString());
            ShellEnvironment s;
            for (const QString& n : names) {
                s.addFactoryChart(n, QStringLiteral("New ") + n);
                s.addUserChart(n, QStringLiteral("Old ") + n);
            }
            int done = 0;
            if (duringWrite)
                TestSupport::failWritesTo([&](const QString& p) { return p.endsWith(names.at(stopAt)); });
            else
                App::copychartsStepHook = [&](const QString&) { return ++done <= stopAt; };
            App::copycharts();

            for (int k = 0; k < names.size(); ++k) {
                const QString& n = names.at(k);
                ASSERT_TRUE(App::loadchart(n)) << qPrintable(n);
                const bool replaced = duringWrite ? k < stopAt : k <= stopAt;
                EXPECT_EQ(ColourManager::targetname, (replaced ? QStringLiteral("New ") : QStringLiteral("Old ")) + n);
            }
            EXPECT_EQ(entries(s.chartsFolder()), names);
            // A failed write said so once and stopped the pass.
            EXPECT_EQ(s.messages.size(), duringWrite ? 1 : 0);
        }
    }
}

TEST(CopyCharts, FirstFailureIsToldOnceAndStopsAtOnce)
{
    ShellEnvironment s;
    for (int k = 0; k < 8; ++k)
        s.addFactoryChart(QStringLiteral("F%1.vqk").arg(k), QStringLiteral("F%1").arg(k));
    QDir().mkpath(s.chartsFolder());
    int attempts = 0;
    TestSupport::failWritesTo([&attempts](const QString&) {
        ++attempts;
        return true;
    });
    // The clock of the program's waits moves 50 ms each time it is read: a wait that ran its
    // time out (2 s for a chart) would show as 2 s or more.
    std::optional<TestSupport::SteppingClock> clock(std::in_place, 50000.0);
    App::copycharts();
    EXPECT_LT(clock->now(), 2000000.0);
    EXPECT_EQ(attempts, 1);
    ASSERT_EQ(s.messages.size(), 1);
    EXPECT_TRUE(s.messages.first().contains(QDir::toNativeSeparators(s.chartsFolder())));
    EXPECT_TRUE(entries(s.chartsFolder()).isEmpty());

    // Items of a factory chart's name that are not plain files of the folder are left alone,
    // without a message; the other charts are copied.
    SafeFile::systemCalls = {};
    s.messages.clear();
    const QString outside = s.env.root() + QStringLiteral("/outside.vqk");
    s.writeFile(outside, "not to be overwritten");
    ASSERT_TRUE(QFile::link(outside, s.chartsFolder() + QStringLiteral("/F0.vqk")));
    mkfifo(s.chartsFolder() + QStringLiteral("/F1.vqk"));
    QDir().mkpath(s.chartsFolder() + QStringLiteral("/F2.vqk"));
    clock.emplace(50000.0);
    TestSupport::FifoWatch watch({s.chartsFolder() + QStringLiteral("/F1.vqk")});
    EXPECT_TRUE(App::copycharts());
    EXPECT_LT(clock->now(), 2000000.0);
    EXPECT_EQ(watch.opened(), QStringList());
    EXPECT_TRUE(s.messages.isEmpty());
    EXPECT_EQ(TestSupport::readFile(outside), QByteArray("not to be overwritten"));
    EXPECT_FALSE(SafeFile::isRegularFile(s.chartsFolder() + QStringLiteral("/F1.vqk")));   // still the FIFO
    EXPECT_TRUE(QFileInfo(s.chartsFolder() + QStringLiteral("/F2.vqk")).isDir());
    for (int k = 3; k < 8; ++k)
        EXPECT_TRUE(App::loadchart(QStringLiteral("F%1.vqk").arg(k))) << k;
}

// A FIFO or a link leading outside, in place of the preferences file, a side file or a
// chart: refused at once, and the start goes on.
TEST(UserFolder, FifoAndOutsideLinkAreRefusedAtOnce)
{
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link leading outside");
        ShellEnvironment s;
        QDir().mkpath(s.chartsFolder());
        const QString outside = s.env.root() + QStringLiteral("/outside");
        s.writeFile(outside, QByteArray("\x03" "1.4", 4));
        auto plant = [&](const QString& path) {
            if (fifo)
                mkfifo(path);
            else
                ASSERT_TRUE(QFile::link(outside, path));
        };
        plant(s.file(QStringLiteral("Preferenced181")));
        // The clock of the program's waits moves 50 ms each time it is read: a wait that ran
        // its time out would show as seconds. Every FIFO planted is watched for an open.
        TestSupport::SteppingClock clock(50000.0);
        TestSupport::FifoWatch watch(fifo ? QStringList{s.file(QStringLiteral("Preferenced181"))} : QStringList());
        EXPECT_FALSE(App::SetPreferences(false));
        EXPECT_EQ(s.messages, QStringList{Languages::getlang(Languages::lang_msgbox_errorloadingpref())});
        // Nothing is written over it later in this run.
        EXPECT_FALSE(App::SetPreferences(true));
        EXPECT_TRUE(QFileInfo(s.file(QStringLiteral("Preferenced181"))).isSymLink() != fifo);

        // The side files and a chart: the valid main file is read, the planted ones are not.
        QFile::remove(s.file(QStringLiteral("Preferenced181")));
        s.messages.clear();
        for (const char* side : {"language", "pagesettings", "windowpositions"})
            plant(s.file(QLatin1String(side)));
        s.addUserChart(QStringLiteral("good.vqk"), QStringLiteral("Good"));
        plant(s.chartsFolder() + QStringLiteral("/planted.vqk"));
        if (fifo) {
            for (const char* side : {"language", "pagesettings", "windowpositions"})
                watch.add(s.file(QLatin1String(side)));
            watch.add(s.chartsFolder() + QStringLiteral("/planted.vqk"));
        }
        if (!fifo)
            s.writeFile(outside, chartBytes(QStringLiteral("Outside")));
        TestSupport::StoredPreferences prefs;
        prefs.company = QStringLiteral("Acme");
        prefs.chart = QStringLiteral("good.vqk");
        for (double& t : prefs.tolerances)
            t = 3.0;
        prefs.printer = QStringLiteral("P");
        prefs.printers = QStringList{prefs.printer};
        prefs.openPdf = prefs.suggestions = false;
        prefs.primaryDH = prefs.greyBalanceDH = 2.0;
        s.writeFile(s.file(QStringLiteral("Preferenced181")), prefs.bytes());
        EXPECT_TRUE(App::SetPreferences(false));
        EXPECT_TRUE(s.messages.isEmpty()) << qPrintable(s.messages.join(QLatin1Char('|')));
        EXPECT_EQ(ColourManager::companyname, QStringLiteral("Acme"));
        EXPECT_EQ(ColourManager::knowncharts, 1);
        EXPECT_EQ(ColourManager::chartnames.at(0), QStringLiteral("Good"));
        EXPECT_EQ(App::pagesettings, QString());
        EXPECT_FALSE(App::loadchart(QStringLiteral("planted.vqk")));
        EXPECT_LT(clock.now(), 2000000.0);
        EXPECT_EQ(watch.opened(), QStringList());
    }
}

TEST(UserFolder, SimulatorScriptInPlaceOfAFifoDoesNotBlock)
{
    ShellEnvironment s;
    QDir().mkpath(s.chartsFolder());
    mkfifo(s.file(QStringLiteral("instrument-simulator.txt")));
    QLibrary sim(qEnvironmentVariable("QV_PACKAGE_DIR") + QStringLiteral("/Frameworks/i1C.framework/libi1C.so"));
    ASSERT_TRUE(sim.load()) << qPrintable(sim.errorString());
    auto isConnected = TestSupport::symbol<I1_IsConnected_t>(sim, "I1_IsConnected");
    {
        TestSupport::FifoWatch watch({s.file(QStringLiteral("instrument-simulator.txt"))});
        EXPECT_NE(isConnected(), 0);   // no instrument attached
        EXPECT_EQ(watch.opened(), QStringList());
    }

    // A script naming a chart that is a FIFO: refused without opening it as well.
    mkfifo(s.chartsFolder() + QStringLiteral("/fifo.vqk"));
    QFile::remove(s.file(QStringLiteral("instrument-simulator.txt")));
    s.writeFile(s.file(QStringLiteral("instrument-simulator.txt")), "serial QV1\nscan chart fifo.vqk row 1\n");
    {
        TestSupport::FifoWatch watch({s.chartsFolder() + QStringLiteral("/fifo.vqk")});
        EXPECT_NE(isConnected(), 0);
        EXPECT_EQ(watch.opened(), QStringList());
    }
    // The same script over a real chart attaches the instrument.
    QFile::remove(s.chartsFolder() + QStringLiteral("/fifo.vqk"));
    s.addUserChart(QStringLiteral("fifo.vqk"), QStringLiteral("Chart"));
    s.writeFile(s.file(QStringLiteral("instrument-simulator.txt")), "serial QV1\nscan chart fifo.vqk row 1 \n");
    EXPECT_EQ(isConnected(), 0);
}

// Older preferences hold Mac Roman bytes: they show decoded and are written back unchanged.
TEST(StoredText, MacRomanPreferencesSurviveAStartAndASave)
{
    ShellEnvironment s;
    s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Chart"));
    const QByteArray company("Caf\x8e Proofing \xa5 Z\x9f" "rich");    // é, bullet, ü
    const QByteArray proofer("\x83preuve A3");                          // É
    BinaryWriter w;
    w.writePString(QStringLiteral("1.4"));
    w.writePStringBytes(company);
    w.writePString(QStringLiteral("c.vqk"));
    w.writeBoolean(true);
    for (double v : {4.0, 2.0, 7.0, 2.5})
        w.writeDouble(v);
    w.writePStringBytes(proofer);
    w.writeInt8(2);
    w.writePStringBytes(proofer);
    w.writePString(QStringLiteral("Plain"));
    w.writeBoolean(true);
    w.writePStringBytes("\xff\x01");
    w.writeBoolean(true);
    w.writeBoolean(true);
    w.writeDouble(3.5);
    w.writeDouble(2.0);
    w.writeInt8(1);
    w.writePString(QStringLiteral("en"));
    w.writePString(QStringLiteral("EOF"));
    const QString main = s.file(QStringLiteral("Preferenced181"));
    s.writeFile(main, w.bytes());

    ASSERT_TRUE(App::SetPreferences(false));
    EXPECT_EQ(ColourManager::companyname, QString::fromUtf16(u"Café Proofing • Zürich"));
    EXPECT_EQ(ColourManager::currentprinter, QString::fromUtf16(u"Épreuve A3"));
    EXPECT_EQ(ColourManager::printers.at(0), QString::fromUtf16(u"Épreuve A3"));
    ASSERT_TRUE(App::SetPreferences(true));
    EXPECT_EQ(TestSupport::readFile(main), w.bytes());

    // An edited name is written as UTF-8; the names not edited keep their bytes.
    ColourManager::companyname = QString::fromUtf16(u"Café Nouveau");
    ASSERT_TRUE(App::SetPreferences(true));
    const QByteArray saved = TestSupport::readFile(main);
    EXPECT_TRUE(saved.contains(QByteArray("Caf\xc3\xa9 Nouveau")));
    EXPECT_EQ(saved.count(proofer), 2);
}

// The write helper's marked temporaries are never read as charts and go at the next start;
// the user's own files stay, whatever their names end with, and a chart stays a chart.
TEST(Leftovers, OnlyTheHelpersTemporariesAreSkippedAndRemoved)
{
    ShellEnvironment s;
    s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Chart"));
    s.addUserChart(QStringLiteral("c.vqk.Ab12Cd"), QStringLiteral("Backup"));           // the user's copy
    s.addUserChart(QStringLiteral(".c.vqk.quorvanel-tmp-Ab12Cd"), QStringLiteral("Leftover"));   // never renamed
    s.writeFile(s.file(QStringLiteral(".Preferenced181.quorvanel-tmp-Qw12Er")), "cut");
    s.writeFile(s.file(QStringLiteral("Preferenced181.Qw12Er")), "user's own");
    s.writeFile(s.file(QStringLiteral("language.backup")), "user's own");
    App::buildtargetlist();
    ASSERT_EQ(ColourManager::knowncharts, 2);
    EXPECT_EQ(ColourManager::chartfilenames.at(0), QStringLiteral("c.vqk"));
    EXPECT_EQ(ColourManager::chartfilenames.at(1), QStringLiteral("c.vqk.Ab12Cd"));
    EXPECT_FALSE(App::loadchart(QStringLiteral(".c.vqk.quorvanel-tmp-Ab12Cd")));

    EXPECT_EQ(Preferences::removeSaveLeftovers(), 2);
    EXPECT_EQ(entries(s.chartsFolder()), (QStringList{QStringLiteral("c.vqk"), QStringLiteral("c.vqk.Ab12Cd")}));
    EXPECT_EQ(entries(s.userFolder()), (QStringList{QStringLiteral("Charts"), QStringLiteral("Preferenced181.Qw12Er"),
                                                    QStringLiteral("language.backup")}));
}

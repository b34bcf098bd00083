// The preferences store: the written bytes, a round trip of every field, the older
// generations and damaged files, the side files, the first start and the upgrade.
#include "shell_fixture.h"

#include "app_shell/app.h"
#include "app_shell/app_preferences.h"
#include "app_shell/app_startup.h"
#include "app_shell/pagesetup.h"
#include "app_shell/upgradewindow.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/binarystream.h"
#include "platform/safefile.h"
#include "support/measured_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <iterator>
#include <limits>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QPrinter>
#include <QSaveFile>
#include <QScopeGuard>

using namespace ShellTest;

namespace {

// A main preferences file as an older or the current program wrote it; format decides which
// fields are present (11: fields 2 to 15, 13: to 18, 14: to 19).
struct MainFile {
    QString version = QStringLiteral("1.4");
    int format = 14;
    QString company = QStringLiteral("Acme Proofing");
    QString chart = QStringLiteral("c.vqk");
    bool usechart = false;
    double primary = 4.0, paper = 2.0, maximum = 7.0, average = 2.5;
    QString printer = QStringLiteral("Proofer B");
    int count = 2;
    QStringList names{QStringLiteral("Proofer A"), QStringLiteral("Proofer B")};
    bool info = false;
    QByteArray unnamed = "kept";
    bool openpdf = false;
    bool suggestions = false;
    double primaryDH = 3.5, greyDH = 2.0;
    int dateformat = 1;
    QString language = QStringLiteral("en");
    QString mark = QStringLiteral("EOF");

    QByteArray bytes() const
    {
        BinaryWriter w;
        w.writePString(version);
        if (format >= 11) {
            w.writePString(company);
            w.writePString(chart);
            w.writeBoolean(usechart);
            w.writeDouble(primary);
            w.writeDouble(paper);
            w.writeDouble(maximum);
            w.writeDouble(average);
            w.writePString(printer);
            w.writeInt8(count);
            for (const QString& n : names)
                w.writePString(n);
            w.writeBoolean(info);
            w.writePStringBytes(unnamed);
            w.writeBoolean(openpdf);
            w.writeBoolean(suggestions);
        }
        if (format >= 13) {
            w.writeDouble(primaryDH);
            w.writeDouble(greyDH);
            w.writeInt8(dateformat);
        }
        if (format >= 14)
            w.writePString(language);
        if (!mark.isNull())
            w.writePString(mark);
        return w.bytes();
    }
};

QString mainFile(const ShellEnvironment& s, int generation = Preferences::newestGeneration)
{
    return s.file(Preferences::mainFileNames().at(generation));
}

void closeUpgradeWindow()
{
    delete upgradewindowIfAny();
}

} // namespace

TEST(PreferencesStore, WritesTheMainFileAndSideFilesByteForByte)
{
    ShellEnvironment s;
    QDir().mkpath(s.userFolder());
    s.writeFile(mainFile(s), "old");   // a store that has been read before
    Preferences::readInThisRun = true;

    using namespace ColourManager;
    companyname = QStringLiteral("Acme");
    currenttarget = QStringLiteral("c.vqk");
    targetfilename = QStringLiteral("other.vqk");   // left by a rebuild of the chart list
    usecharttolerances = true;
    prefsprimarytolerance = 5.0f;
    prefspapertolerance = 3.0f;
    prefsmaximumtolerance = 6.0f;
    prefsaveragetolerance = 2.5f;
    currentprinter = QStringLiteral("P1");
    printers.at(0) = QStringLiteral("P1");
    printers.at(1) = QStringLiteral("P2");
    printers.at(2) = QStringLiteral("not counted");
    totalprinters = 2;
    App::infovisible = false;
    Preferences::unnamedField = "x";
    App::openpdf = true;
    showsuggestions = false;
    prefsprimaryDHTolerance = 2.5f;
    prefsgreybalanceDHTolerance = 1.5f;
    App::dateformat = 2;
    Languages::langcode = QStringLiteral("it");
    App::pagesettings = QStringLiteral("QVPageSetup=1;size=595x842");
    Windowpositions::mainwindowleft = 317;
    Windowpositions::mainwindowtop = 129;
    Windowpositions::infowindowleft = -253;
    Windowpositions::infowindowtop = 129;
    Windowpositions::suggestleft = 367;
    Windowpositions::suggesttop = 500;

    ASSERT_TRUE(App::SetPreferences(true));

    const QByteArray expected = QByteArray::fromHex(
        "03312e34"                      // "1.4"
        "0441636d65"                    // "Acme"
        "05632e76716b"                  // "c.vqk": the chart in use
        "01"                            // use chart tolerances
        "4014000000000000"              // primary 5.0
        "4008000000000000"              // paper 3.0
        "4018000000000000"              // maximum 6.0
        "4004000000000000"              // average 2.5
        "025031"                        // current proofer "P1"
        "02" "025031" "025032"          // two proofers
        "00"                            // inspector hidden
        "0178"                          // unnamed field, as kept
        "01" "00"                       // open PDF, no suggestions
        "4004000000000000"              // primary dH 2.5
        "3ff8000000000000"              // grey-balance dH 1.5
        "02"                            // date format
        "026974"                        // "it"
        "03454f46");                    // "EOF"
    EXPECT_EQ(TestSupport::readFile(mainFile(s)).toHex(), expected.toHex());
    EXPECT_EQ(TestSupport::readFile(s.file(QStringLiteral("windowpositions"))).toHex(),
              QByteArray::fromHex("013d0081ff03008101f4016f").toHex());
    EXPECT_EQ(TestSupport::readFile(s.file(QStringLiteral("language"))), QByteArray("it\n"));
    EXPECT_EQ(TestSupport::readFile(s.file(QStringLiteral("pagesettings"))), QByteArray("QVPageSetup=1;size=595x842"));
}

TEST(PreferencesStore, RoundTripsEveryField)
{
    ShellEnvironment s;
    s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
    s.addUserChart(QStringLiteral("d.vqk"), QStringLiteral("Quorvanel ISO - D"));
    s.writeFile(mainFile(s), "old");
    Preferences::readInThisRun = true;

    using namespace ColourManager;
    const QString company = QStringLiteral("Caf\u00e9 \u4e2d\u6587 Ltd");
    companyname = company;
    currenttarget = QStringLiteral("c.vqk");
    usecharttolerances = true;
    prefsprimarytolerance = 4.25f;
    prefspapertolerance = 2.75f;
    prefsmaximumtolerance = 7.5f;
    prefsaveragetolerance = 3.125f;
    currentprinter = QStringLiteral("Proofer 2");
    for (int i = 0; i < 3; ++i)
        printers.at(i) = QStringLiteral("Proofer %1").arg(i + 1);
    totalprinters = 3;
    App::infovisible = false;
    Preferences::unnamedField = QByteArray("\x00\xff raw", 6);
    App::openpdf = false;
    showsuggestions = false;
    prefsprimaryDHTolerance = 3.5f;
    prefsgreybalanceDHTolerance = 2.25f;
    App::dateformat = 1;
    Languages::langcode = QStringLiteral("es");
    Windowpositions::mainwindowleft = 101;
    Windowpositions::mainwindowtop = 102;
    Windowpositions::infowindowleft = -103;
    Windowpositions::infowindowtop = 104;
    Windowpositions::suggestleft = 105;
    Windowpositions::suggesttop = 106;
    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A5));
    App::pagesettings = PageSetup::SetupString(printer);
    const QString pagesettings = App::pagesettings;
    ASSERT_TRUE(App::SetPreferences(true));

    ShellEnvironment::resetSharedState();
    QDir().mkpath(s.env.resources() + QStringLiteral("/Languages/es.lproj"));
    App::PS = std::make_shared<QPrinter>();
    EXPECT_TRUE(App::SetPreferences(false));
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join(" | ").toStdString();

    EXPECT_EQ(companyname, company);
    EXPECT_EQ(currenttarget, QStringLiteral("c.vqk"));
    EXPECT_EQ(targetfilename, QStringLiteral("c.vqk"));   // the current chart was loaded last
    EXPECT_TRUE(usecharttolerances);
    EXPECT_EQ(prefsprimarytolerance, 4.25f);
    EXPECT_EQ(prefspapertolerance, 2.75f);
    EXPECT_EQ(prefsmaximumtolerance, 7.5f);
    EXPECT_EQ(prefsaveragetolerance, 3.125f);
    EXPECT_EQ(currentprinter, QStringLiteral("Proofer 2"));
    ASSERT_EQ(totalprinters, 3);
    EXPECT_EQ(printers.at(2), QStringLiteral("Proofer 3"));
    EXPECT_FALSE(App::infovisible);
    EXPECT_EQ(Preferences::unnamedField, QByteArray("\x00\xff raw", 6));
    EXPECT_FALSE(App::openpdf);
    EXPECT_FALSE(showsuggestions);
    EXPECT_EQ(prefsprimaryDHTolerance, 3.5f);
    EXPECT_EQ(prefsgreybalanceDHTolerance, 2.25f);
    EXPECT_EQ(App::dateformat, 1);
    EXPECT_EQ(Languages::langcode, QStringLiteral("es"));
    EXPECT_EQ(App::pagesettings, pagesettings);
    EXPECT_EQ(App::PS->pageLayout().pageSize().id(), QPageSize::A5);
    App::PS.reset();   // a page-setup object made after the read takes the stored setup too
    Preferences::ensurePageSetupObject();
    EXPECT_EQ(App::PS->pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(Windowpositions::mainwindowleft, 101);
    EXPECT_EQ(Windowpositions::mainwindowtop, 102);
    EXPECT_EQ(Windowpositions::infowindowleft, -103);
    EXPECT_EQ(Windowpositions::infowindowtop, 104);
    EXPECT_EQ(Windowpositions::suggestleft, 105);
    EXPECT_EQ(Windowpositions::suggesttop, 106);
    EXPECT_EQ(knowncharts, 2);
    EXPECT_TRUE(App::windowtoopen.isEmpty());
}

// Strings longer than a field holds are cut at a character boundary, more than 127 proofers
// are cut to 127, and every field after them still reads back.
TEST(PreferencesStore, OversizedStringsAndProoferListsKeepTheRecordAligned)
{
    ShellEnvironment s;
    s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
    s.writeFile(mainFile(s), "old");
    Preferences::readInThisRun = true;

    using namespace ColourManager;
    const QString exact255 = QString(255, QLatin1Char('a'));
    companyname = QString(200, QChar(0x00e9));   // 400 bytes of two-byte characters
    currenttarget = QStringLiteral("c.vqk");
    currentprinter = exact255;
    totalprinters = 130;
    for (int i = 0; i < 130; ++i)
        printers.at(i) = QStringLiteral("P%1").arg(i) + QString(300, QChar(0x4e2d));   // 3-byte characters
    App::dateformat = 2;
    ASSERT_TRUE(App::SetPreferences(true));

    ShellEnvironment::resetSharedState();
    EXPECT_TRUE(App::SetPreferences(false));
    EXPECT_EQ(companyname, QString(127, QChar(0x00e9)));   // 254 bytes: the 128th would split
    EXPECT_EQ(currentprinter, exact255);                   // exactly 255 bytes kept whole
    ASSERT_EQ(totalprinters, 127);
    EXPECT_EQ(printers.at(126), QStringLiteral("P126") + QString(83, QChar(0x4e2d)));
    EXPECT_TRUE(printers.at(127).isEmpty());
    EXPECT_EQ(App::dateformat, 2);
    EXPECT_EQ(currenttarget, QStringLiteral("c.vqk"));
}

// Older formats, other generations' file names and damaged files. Each case starts from the
// initial state with a few sentinels set, so a field taken from the wrong bytes shows. A file
// without its end mark, cut short or with a negative proofer count keeps the fields read whole
// before the break (and a proofer list cut among its names the names read whole) and asks for
// the first-run window; an empty or garbage file is an older format and resets.
TEST(PreferencesStore, OlderGenerationsAndDamagedFiles)
{
    struct Case {
        const char* name;
        int generation;
        std::function<QByteArray()> bytes;
        bool result;
        bool reset;            // "Resetting Preferences" shown and the defaults applied
        bool firstRun;         // the first-run window requested
        bool upgrade;          // the upgrade window shown and finished
        QString company;       // company name afterwards
        int printers;          // proofer count afterwards
        int dateformat;        // date format afterwards (sentinel 7 = not read)
        QString language;      // language afterwards (sentinel "no" = not set; the side file says "it")
    };
    auto file = [](auto edit) { return [edit] { MainFile f; edit(f); return f.bytes(); }; };
    const QString acme = QStringLiteral("Acme Proofing");
    const QString none;
    const Case cases[] = {
        {"current format", 3, file([](MainFile&) {}), true, false, false, false, acme, 2, 1, "it"},
        {"version 2.0 reads like 1.4", 3, file([](MainFile& f) { f.version = "2.0"; }), true, false, false, false, acme, 2, 1, "it"},
        {"version 1.10 is format 10 and resets", 3, file([](MainFile& f) { f.version = "1.10"; }),
         false, true, true, false, none, 0, 7, "no"},
        {"empty version resets", 3, file([](MainFile& f) { f.version = ""; }), false, true, true, false, none, 0, 7, "no"},
        {"format 11 from Preferences14 upgrades, English", 1,
         file([](MainFile& f) { f.version = "1.1"; f.format = 11; }), true, false, false, true, acme, 2, 7, "en"},
        {"format 13 from Preferences15 upgrades, English", 2,
         file([](MainFile& f) { f.version = "1.3"; f.format = 13; }), true, false, false, true, acme, 2, 1, "en"},
        {"upgrade without its end mark", 0,
         file([](MainFile& f) { f.version = "1.3"; f.format = 13; f.mark = QString(); }), false, false, true, true, acme, 2, 1, "en"},
        {"end mark in lower case", 3, file([](MainFile& f) { f.mark = "eof"; }), true, false, false, false, acme, 2, 1, "it"},
        {"missing end mark", 3, file([](MainFile& f) { f.mark = QString(); }), false, false, true, false, acme, 2, 1, "it"},
        {"another end mark", 3, file([](MainFile& f) { f.mark = "END"; }), false, false, true, false, acme, 2, 1, "it"},
        {"format 11 without its end mark", 3, file([](MainFile& f) { f.version = "1.1"; f.format = 11; f.mark = QString(); }),
         false, false, true, false, acme, 2, 7, "en"},
        {"zero proofers", 3, file([](MainFile& f) { f.count = 0; f.names.clear(); }), false, false, true, false, acme, 0, 1, "it"},
        // A negative count is not taken, nor a list cut before its first name is whole; a cut
        // list keeps the names read whole. Nothing after the list is read.
        {"negative proofer count", 3, file([](MainFile& f) { f.count = -3; }), false, false, true, false, acme, 0, 7, "it"},
        {"cut inside the first proofer name", 3, [] { return MainFile().bytes().left(75); }, false, false, true, false, acme, 0, 7, "it"},
        {"cut inside the second proofer name", 3, [] { return MainFile().bytes().left(85); }, false, false, true, false, acme, 1, 7, "it"},
        {"older file cut before its end mark", 2,
         [] { MainFile f; f.version = "1.3"; f.format = 13; f.mark = QString(); return f.bytes().chopped(1); },
         false, false, true, true, acme, 2, 7, "en"},
        {"cut after the version", 3, [] { return QByteArray("\x03" "1.4", 4); }, false, false, true, false, none, 0, 7, "it"},
        // Read past its end, a version string is empty: format 0.
        {"garbage", 3, [] { return QByteArray("\xff\x13\x37 not a preferences file at all"); }, false, true, true, false, none, 0, 7, "no"},
        {"empty file", 3, [] { return QByteArray(); }, false, true, true, false, none, 0, 7, "no"},
        {"cut inside the version", 3, [] { return QByteArray("\x03" "1.", 3); }, false, true, true, false, none, 0, 7, "no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellEnvironment s;
        s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
        s.addFactoryChart(QStringLiteral("f.vqk"), QStringLiteral("Quorvanel ISO - F"));
        s.writeFile(mainFile(s, c.generation), c.bytes());
        s.writeFile(s.file(QStringLiteral("language")), "it\n");   // dropped below format 14
        App::dateformat = 7;
        Languages::langcode = QStringLiteral("no");

        EXPECT_EQ(App::SetPreferences(false), c.result);
        EXPECT_EQ(s.messages.contains(QStringLiteral("Resetting Preferences")), c.reset);
        EXPECT_EQ(ColourManager::usecharttolerances, c.reset);
        if (c.reset) {
            EXPECT_EQ(Windowpositions::suggestleft, 367);   // the defaults' positions
        }
        EXPECT_EQ(App::windowtoopen == QStringLiteral("setdefaultswindow"), c.firstRun);
        EXPECT_EQ(ColourManager::companyname, c.company);
        EXPECT_EQ(ColourManager::totalprinters, c.printers);
        EXPECT_EQ(App::dateformat, c.dateformat);
        EXPECT_EQ(Languages::langcode, c.language);

        class upgradewindow* u = upgradewindowIfAny();
        EXPECT_EQ(u != nullptr, c.upgrade);
        if (u) {
            EXPECT_TRUE(u->OK->isEnabled());
            EXPECT_FALSE(u->ProgressWheel1->isVisible());
            EXPECT_EQ(u->message->text(), QStringLiteral("Upgrade Complete...."));
            EXPECT_FALSE(App::upgradeclosed);
            EXPECT_TRUE(QFileInfo::exists(s.chartsFolder() + QStringLiteral("/f.vqk")));   // factory charts installed
            EXPECT_TRUE(QFileInfo::exists(s.chartsFolder() + QStringLiteral("/c.vqk")));   // the user's kept
            EXPECT_FALSE(QFileInfo::exists(mainFile(s)));   // nothing written by the upgrade
            u->OK->click();
            EXPECT_TRUE(App::upgradeclosed);
        }
        closeUpgradeWindow();
    }
}

// A tolerance no one could have typed (not finite, or not above 0 once kept as a Single) is
// damage: that field keeps the value it had, the default at start-up, every other field is
// read, and the first-run window is asked for. The extremes a user can type are read.
TEST(PreferencesStore, AToleranceThatCouldNotBeTypedIsNotTaken)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double stored;
        bool taken;
    } values[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), false},
        {"NaN with a payload and the sign set", std::bit_cast<double>(0xfff4000000000001ull), false},
        {"+inf", inf, false},
        {"-inf", -inf, false},
        {"0", 0.0, false},
        {"-0", -0.0, false},
        {"-3.3", -3.3, false},
        {"1e39, infinite as a Single", 1e39, false},
        {"1e-50, 0 as a Single", 1e-50, false},
        {"the smallest Single above 0", std::numeric_limits<float>::denorm_min(), true},
        {"the largest Single", std::numeric_limits<float>::max(), true},
    };
    using namespace ColourManager;
    const struct {
        double MainFile::*field;
        float* state;
    } fields[] = {
        {&MainFile::primary, &prefsprimarytolerance},     {&MainFile::paper, &prefspapertolerance},
        {&MainFile::maximum, &prefsmaximumtolerance},     {&MainFile::average, &prefsaveragetolerance},
        {&MainFile::primaryDH, &prefsprimaryDHTolerance}, {&MainFile::greyDH, &prefsgreybalanceDHTolerance},
    };
    const MainFile whole;
    for (size_t damaged = 0; damaged < std::size(fields); ++damaged) {
        for (const auto& v : values) {
            SCOPED_TRACE(testing::Message() << "tolerance " << damaged << ": " << v.what);
            ShellEnvironment s;
            s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
            MainFile f;
            f.*fields[damaged].field = v.stored;
            s.writeFile(mainFile(s), f.bytes());
            const float initial = *fields[damaged].state;

            EXPECT_EQ(App::SetPreferences(false), v.taken);
            EXPECT_EQ(*fields[damaged].state, v.taken ? static_cast<float>(v.stored) : initial);
            EXPECT_EQ(App::windowtoopen == QStringLiteral("setdefaultswindow"), !v.taken);
            for (size_t other = 0; other < std::size(fields); ++other) {
                if (other != damaged) {
                    EXPECT_EQ(*fields[other].state, static_cast<float>(whole.*fields[other].field)) << other;
                }
            }
            EXPECT_EQ(companyname, whole.company);
            EXPECT_EQ(totalprinters, 2);
            EXPECT_EQ(App::dateformat, whole.dateformat);
            EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join(" | ").toStdString();
        }
    }
}

namespace {

// Every property the main file holds, as text, to compare the state before and after a read.
QStringList mainFileState()
{
    using namespace ColourManager;
    auto number = [](double v) { return QString::number(v); };
    return {companyname, currenttarget, targetfilename, number(usecharttolerances), number(prefsprimarytolerance),
            number(prefspapertolerance), number(prefsmaximumtolerance), number(prefsaveragetolerance), currentprinter,
            number(totalprinters), printers.at(0), printers.at(1), number(App::infovisible),
            QString::fromLatin1(Preferences::unnamedField.toHex()), number(App::openpdf), number(showsuggestions),
            number(prefsprimaryDHTolerance), number(prefsgreybalanceDHTolerance), number(App::dateformat),
            Languages::langcode};
}

} // namespace

// The main file the program writes, cut short: every field read whole before the cut is kept,
// the field the cut falls in and all after it keep their values (but a proofer list cut among
// its names keeps the names read whole), the first-run window is asked for and the result is
// False. A cut inside the version string leaves an empty version: the file resets like an
// older one.
TEST(PreferencesStore, AFileCutShortKeepsEveryFieldReadWholeBeforeTheCut)
{
    ShellEnvironment s;
    s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
    const QStringList initial = mainFileState();
    s.writeFile(mainFile(s), "old");
    Preferences::readInThisRun = true;
    using namespace ColourManager;
    companyname = QStringLiteral("Acme");
    currenttarget = QStringLiteral("c.vqk");
    usecharttolerances = !usecharttolerances;
    prefsprimarytolerance = 4.25f;
    prefspapertolerance = 2.125f;
    prefsmaximumtolerance = 7.75f;
    prefsaveragetolerance = 2.625f;
    currentprinter = QStringLiteral("P2");
    TestSupport::setProoferList({QStringLiteral("P1"), QStringLiteral("Proofer two")});
    App::infovisible = !App::infovisible;
    Preferences::unnamedField = "xyz";
    App::openpdf = !App::openpdf;
    showsuggestions = !showsuggestions;
    prefsprimaryDHTolerance = 3.375f;
    prefsgreybalanceDHTolerance = 1.875f;
    App::dateformat = 2;
    Languages::langcode = QStringLiteral("es");
    ASSERT_TRUE(App::SetPreferences(true));
    targetfilename = currenttarget;   // as the read sets both
    const QStringList written = mainFileState();
    for (qsizetype i = 0; i < written.size(); ++i)
        ASSERT_NE(written.at(i), initial.at(i)) << "property " << i << " must differ from its initial value";
    const QByteArray full = TestSupport::readFile(mainFile(s));
    // Without a language side file the main file's own language is the one read.
    ASSERT_TRUE(QFile::remove(s.file(QStringLiteral("language"))));

    // Where each field of the written file ends: the version, fields 2 to 19 (the proofer
    // count and its names together), the end mark. fieldEnd[k] is the end of the k-th field
    // after the version string.
    std::vector<qint64> fieldEnd;
    BinaryReader r(full);
    auto mark = [&] { fieldEnd.push_back(r.position()); };
    r.readPString(); mark();                                         // 0 version
    r.readPString(); mark();                                         // 1 company name
    r.readPString(); mark();                                         // 2 chart
    r.readBoolean(); mark();                                         // 3 chart tolerances
    for (int i = 0; i < 4; ++i) { r.readDouble(); mark(); }          // 4 to 7 dE tolerances
    r.readPString(); mark();                                         // 8 current proofer
    ASSERT_EQ(r.readInt8(), 2);                                      // 9 proofers: the count,
    r.readPString();                                                 //   the first name
    const qint64 firstNameEnd = r.position();
    r.readPString(); mark();                                         //   and the second
    r.readBoolean(); mark();                                         // 10 inspector
    r.readPString(); mark();                                         // 11 unnamed
    r.readBoolean(); mark();                                         // 12 open PDF
    r.readBoolean(); mark();                                         // 13 suggestions
    r.readDouble(); mark();                                          // 14 primary dH
    r.readDouble(); mark();                                          // 15 grey dH
    r.readInt8(); mark();                                            // 16 date format
    r.readPString(); mark();                                         // 17 language
    r.readPString(); mark();                                         // 18 end mark
    ASSERT_FALSE(r.failed());
    ASSERT_EQ(fieldEnd.back(), full.size());
    // The properties of mainFileState() each field after the version sets.
    const std::vector<std::vector<int>> sets = {{0}, {1, 2}, {3}, {4}, {5}, {6}, {7}, {8}, {9, 10, 11}, {12},
                                                {13}, {14}, {15}, {16}, {17}, {18}, {19}};
    // The state after a read cut at cut, which keeps kept fields after the version.
    auto stateKeeping = [&](int kept, qint64 cut) {
        QStringList expected = initial;
        for (int f = 0; f < kept; ++f)
            for (int i : sets.at(f))
                expected[i] = written.at(i);
        if (cut >= firstNameEnd && cut < fieldEnd[9]) {   // the list with its first name alone
            expected[9] = QStringLiteral("1");
            expected[10] = written.at(10);
        }
        return expected;
    };
    auto readCut = [&](qint64 cut) {
        ShellEnvironment::resetSharedState();
        s.messages.clear();
        s.writeFile(mainFile(s), full.left(cut));
        EXPECT_FALSE(App::SetPreferences(false));
        EXPECT_EQ(App::windowtoopen, QStringLiteral("setdefaultswindow"));
    };

    const struct {
        const char* name;
        qint64 cut;
        int kept;   // fields after the version kept; -1: reset to the defaults
    } cases[] = {
        {"empty file", 0, -1},
        {"inside the version", 2, -1},
        {"after the version", fieldEnd[0], 0},
        {"inside the company name", fieldEnd[0] + 3, 0},
        {"after the company name", fieldEnd[1], 1},
        {"inside the chart name", fieldEnd[1] + 2, 1},
        {"after the chart name", fieldEnd[2], 2},
        {"inside the paper tolerance", fieldEnd[4] + 5, 4},
        {"after the current proofer", fieldEnd[8], 8},
        {"after the proofer count", fieldEnd[8] + 1, 8},
        {"inside the first proofer name", fieldEnd[8] + 3, 8},
        {"after the first proofer name", firstNameEnd, 8},
        {"inside the second proofer name", fieldEnd[9] - 2, 8},
        {"after the proofer names", fieldEnd[9], 9},
        {"inside the unnamed field", fieldEnd[10] + 2, 10},
        {"after the date format", fieldEnd[16], 16},
        {"inside the language", fieldEnd[17] - 1, 16},
        {"without its end mark", fieldEnd[17], 17},
        {"inside the end mark", fieldEnd[18] - 1, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readCut(c.cut);
        EXPECT_EQ(s.messages.contains(QStringLiteral("Resetting Preferences")), c.kept < 0);
        if (c.kept < 0) {
            QStringList expected = initial;
            expected[3] = QStringLiteral("1");   // the defaults take the chart's tolerances
            expected[2] = ColourManager::targetfilename;   // as the rebuild of the chart list left it
            EXPECT_EQ(mainFileState(), expected);
            EXPECT_EQ(Windowpositions::suggestleft, 367);
        } else {
            EXPECT_EQ(mainFileState(), stateKeeping(c.kept, c.cut));
        }
    }

    // Every other length: the fields that end at or before it, and no others.
    for (qint64 cut = fieldEnd[0]; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        readCut(cut);
        const int kept = static_cast<int>(std::count_if(fieldEnd.begin() + 1, fieldEnd.end() - 1,
                                                        [cut](qint64 end) { return end <= cut; }));
        EXPECT_EQ(mainFileState(), stateKeeping(kept, cut));
        EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join(" | ").toStdString();
    }

    ShellEnvironment::resetSharedState();
    s.writeFile(mainFile(s), full);
    EXPECT_TRUE(App::SetPreferences(false));
    EXPECT_EQ(mainFileState(), written);
    EXPECT_TRUE(App::windowtoopen.isEmpty());
}

// A save that could not write a side file is told once; it does not stop the saves after it,
// which write every file again. At a first start and when the store folder holds no main file.
TEST(PreferencesStore, ASideFileThatCouldNotBeWrittenIsWrittenAtTheNextSave)
{
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "first start" : "no main file");
        ShellEnvironment s;
        s.addFactoryChart(QStringLiteral("f.vqk"), QStringLiteral("Quorvanel ISO - F"));
        if (!firstStart)
            QDir().mkpath(s.chartsFolder());
        TestSupport::failWritesTo([](const QString& p) { return p.endsWith(QLatin1String("/pagesettings")); });
        App::pagesettings = QStringLiteral("QVPageSetup=1;size=595x842;first");
        EXPECT_FALSE(App::SetPreferences(false));
        EXPECT_EQ(s.messages.size(), 1);
        EXPECT_TRUE(QFileInfo::exists(mainFile(s)));
        EXPECT_FALSE(QFileInfo::exists(s.file(QStringLiteral("pagesettings"))));

        SafeFile::systemCalls = {};
        ColourManager::companyname = QStringLiteral("Saved Later Ltd");
        App::pagesettings = QStringLiteral("QVPageSetup=1;size=612x792;second");
        EXPECT_TRUE(App::SetPreferences(true));
        EXPECT_EQ(s.messages.size(), 1);
        EXPECT_EQ(TestSupport::readFile(s.file(QStringLiteral("pagesettings"))),
                  QByteArray("QVPageSetup=1;size=612x792;second"));
        BinaryReader r(TestSupport::readFile(mainFile(s)));
        r.readPString();
        EXPECT_EQ(r.readPString(), QStringLiteral("Saved Later Ltd"));
    }
}

TEST(PreferencesStore, WindowPositionsSideFile)
{
    struct Case {
        const char* name;
        QByteArray file;   // null: no file
        QRect display;
        int main[2], info[2], suggest[2];   // left, top
    };
    const Case cases[] = {
        {"missing: defaults, suggestions untouched", QByteArray(), {0, 0, 1121, 700}, {317, 129}, {32, 129}, {-1, -1}},
        {"main left -32000 goes back on screen", QByteArray::fromHex("8300001400280032003c0046"), {0, 0, 1121, 700},
         {32, 32}, {722, 32}, {70, 60}},
        {"stored positions, top of the suggestions first", QByteArray::fromHex("000a0014ffe2002801f40190"), {0, 0, 1121, 700},
         {10, 20}, {-30, 40}, {400, 500}},
        {"a short file counts as missing", QByteArray::fromHex("000a0014"), {0, 0, 1057, 409}, {285, 32}, {0, 32}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellEnvironment s;
        s.display = c.display;
        s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
        s.writeFile(mainFile(s), MainFile().bytes());
        if (!c.file.isNull())
            s.writeFile(s.file(QStringLiteral("windowpositions")), c.file);
        Windowpositions::suggestleft = Windowpositions::suggesttop = -1;
        App::SetPreferences(false);
        EXPECT_EQ(Windowpositions::mainwindowleft, c.main[0]);
        EXPECT_EQ(Windowpositions::mainwindowtop, c.main[1]);
        EXPECT_EQ(Windowpositions::infowindowleft, c.info[0]);
        EXPECT_EQ(Windowpositions::infowindowtop, c.info[1]);
        EXPECT_EQ(Windowpositions::suggestleft, c.suggest[0]);
        EXPECT_EQ(Windowpositions::suggesttop, c.suggest[1]);
    }
}

TEST(PreferencesStore, DefaultPositionsFollowTheDisplay)
{
    struct Case {
        QRect display;
        int left, top, infoLeft, suggestLeft;
    };
    const Case cases[] = {
        {{0, 0, 1121, 700}, 317, 129, 32, 367},
        {{0, 0, 1057, 409}, 285, 32, 0, 335},
        {{0, 0, 500, 900}, 32, 195, -253, 82},
        {{0, 0, 1121, 0}, 32, 32, -253, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.width());
        ShellEnvironment s;
        s.display = c.display;
        App::windowtoopen = QStringLiteral("calibratewindow");
        App::SetDefaults(false);
        EXPECT_EQ(Windowpositions::mainwindowleft, c.left);
        EXPECT_EQ(Windowpositions::mainwindowtop, c.top);
        EXPECT_EQ(Windowpositions::infowindowleft, c.infoLeft);
        EXPECT_EQ(Windowpositions::infowindowtop, c.top);
        EXPECT_EQ(Windowpositions::suggestleft, c.suggestLeft);
        EXPECT_EQ(Windowpositions::suggesttop, c.top);   // no main window: height 0
        EXPECT_TRUE(ColourManager::usecharttolerances);
        EXPECT_EQ(App::windowtoopen, QStringLiteral("calibratewindow"));   // only True requests the first-run window
    }
}

TEST(PreferencesStore, LanguageFromTheSideFileOrTheMainFile)
{
    struct Case {
        const char* name;
        QByteArray sideFile;   // null: none
        int format;
        const char* fileLanguage;
        const char* expected;
    };
    const Case cases[] = {
        {"side file wins", "it\r\n", 14, "pt", "it"},
        {"empty side file", "\n", 14, "pt", "pt"},
        {"side file of blanks", "   \t\nes\n", 14, "pt", "pt"},
        {"no side file", QByteArray(), 14, "es", "es"},
        {"format 13 is English", "it\n", 13, "", "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellEnvironment s;
        s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
        MainFile f;
        f.format = c.format;
        f.version = c.format == 13 ? QStringLiteral("1.3") : QStringLiteral("1.4");
        f.language = QString::fromLatin1(c.fileLanguage);
        s.writeFile(mainFile(s), f.bytes());
        if (!c.sideFile.isNull())
            s.writeFile(s.file(QStringLiteral("language")), c.sideFile);
        Languages::langcode = QStringLiteral("no");
        EXPECT_TRUE(App::SetPreferences(false));
        EXPECT_EQ(Languages::langcode, QString::fromLatin1(c.expected));
    }
}

TEST(PreferencesStore, PageSettingsSideFile)
{
    ShellEnvironment s;
    s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
    s.writeFile(mainFile(s), MainFile().bytes());

    App::pagesettings = QStringLiteral("left over");
    App::SetPreferences(false);
    EXPECT_TRUE(App::pagesettings.isEmpty());   // no file: no page setup

    App::pagesettings = QStringLiteral("QVPageSetup=1;size=100x100");
    s.writeFile(s.file(QStringLiteral("pagesettings")), "QVPageSetup=1;size=595x842;a much longer text than the new one");
    ASSERT_TRUE(App::SetPreferences(true));
    EXPECT_EQ(TestSupport::readFile(s.file(QStringLiteral("pagesettings"))), QByteArray("QVPageSetup=1;size=100x100"));
}

TEST(FirstStart, CreatesTheFolderInstallsTheChartsAndWritesTheDefaults)
{
    ShellEnvironment s;
    s.addFactoryChart(QStringLiteral("Quorvanel ISO - ISO Coated v2 (ECI).vqk"),
                      QStringLiteral("Quorvanel ISO - ISO Coated v2 (ECI)"));
    ASSERT_FALSE(QFileInfo::exists(s.userFolder()));

    EXPECT_TRUE(App::SetPreferences(false));
    EXPECT_TRUE(QFileInfo::exists(s.chartsFolder() + QStringLiteral("/Quorvanel ISO - ISO Coated v2 (ECI).vqk")));
    for (const char* f : {"Preferenced181", "windowpositions", "pagesettings", "language"})
        EXPECT_TRUE(QFileInfo::exists(s.file(QString::fromLatin1(f)))) << f;
    EXPECT_EQ(App::windowtoopen, QStringLiteral("setdefaultswindow"));
    EXPECT_EQ(ColourManager::knowncharts, 1);
    EXPECT_TRUE(s.messages.isEmpty());

    // Without a proofer the next read is incomplete: the first-run window again.
    ShellEnvironment::resetSharedState();
    EXPECT_FALSE(App::SetPreferences(false));
    EXPECT_EQ(App::windowtoopen, QStringLiteral("setdefaultswindow"));
    EXPECT_TRUE(s.messages.isEmpty());
}

// A first start whose folder cannot be made reports it once and ends, instead of trying the
// first start over and over.
TEST(FirstStart, AFolderThatCannotBeCreatedEndsTheCall)
{
    ShellEnvironment s;
    s.addFactoryChart(QStringLiteral("f.vqk"), QStringLiteral("Quorvanel ISO - F"));
    // The data home is a file, so no folder can be made inside it.
    const QString blocker = s.env.root() + QStringLiteral("/blocker");
    s.writeFile(blocker, "x");
    qputenv("XDG_DATA_HOME", blocker.toUtf8());

    EXPECT_FALSE(App::SetPreferences(false));
    // The folder it could not make, with the system's reason.
    EXPECT_EQ(s.messages, QStringList{QStringLiteral("Cannot Create Preferences Folder\r") + blocker
                                      + QStringLiteral("/Quorvanel: ") + qt_error_string(ENOTDIR)});
    EXPECT_FALSE(App::SetPreferences(true));   // nothing read, nothing written
    EXPECT_EQ(s.messages.size(), 1);
}

// Stored preferences that this run has not read are never overwritten: not before a read,
// not after a read that failed.
TEST(PreferencesStore, NothingIsWrittenOverPreferencesThatWereNotRead)
{
    ShellEnvironment s;
    s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
    const QByteArray stored = MainFile().bytes();
    s.writeFile(mainFile(s), stored);
    s.writeFile(s.file(QStringLiteral("pagesettings")), "QVPageSetup=1;size=595x842;stored");
    s.writeFile(s.file(QStringLiteral("windowpositions")), QByteArray::fromHex("000a0014ffe2002801f40190"));

    EXPECT_FALSE(App::SetPreferences(true));
    EXPECT_EQ(TestSupport::readFile(mainFile(s)), stored);

    // A main file that cannot be opened: the error, and no write afterwards.
    const QString unreadable = mainFile(s, Preferences::newestGeneration);
    QFile::remove(unreadable);
    QDir().mkpath(unreadable);   // a folder where the file should be
    EXPECT_FALSE(App::SetPreferences(false));
    EXPECT_EQ(s.messages, QStringList{QStringLiteral("Error Loading Preferences")});
    EXPECT_FALSE(App::SetPreferences(true));
    EXPECT_EQ(TestSupport::readFile(s.file(QStringLiteral("pagesettings"))),
              QByteArray("QVPageSetup=1;size=595x842;stored"));
    EXPECT_EQ(TestSupport::readFile(s.file(QStringLiteral("windowpositions"))).toHex(),
              QByteArray("000a0014ffe2002801f40190"));
}

// The start-up language check may end the program in the middle of the read: the stored page
// setup is in memory by then, and nothing is written on the way out.
TEST(PreferencesStore, LanguageSwitchAtStartLeavesTheStoredFilesWhole)
{
    ShellEnvironment s;
    s.preferredLanguages = {QStringLiteral("it")};   // Resources/it.lproj is missing
    s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
    s.writeFile(s.env.resources() + QStringLiteral("/Languages/it.lproj/texts.json"), "{}");
    MainFile f;
    f.language = QStringLiteral("it");
    s.writeFile(mainFile(s), f.bytes());
    const QByteArray page = "QVPageSetup=1;size=612x792;name=Letter;orientation=landscape;margins=0,0,0,0;printer=";
    s.writeFile(s.file(QStringLiteral("pagesettings")), page);

    EXPECT_FALSE(App::SetPreferences(false));
    EXPECT_EQ(s.messages, QStringList{Languages::lang_msgbox_changelanguage()});
    EXPECT_EQ(s.quits, QList<int>{0});
    EXPECT_TRUE(QFileInfo(s.env.resources() + QStringLiteral("/it.lproj")).isDir());
    EXPECT_EQ(App::pagesettings, QString::fromLatin1(page));

    EXPECT_FALSE(App::SetPreferences(true));   // the main window closing as the program quits
    EXPECT_EQ(TestSupport::readFile(s.file(QStringLiteral("pagesettings"))), page);
    EXPECT_EQ(TestSupport::readFile(mainFile(s)), f.bytes());
}

TEST(Upgrade, FromTheOldestFileResetsThePositionsAndPlacesTheWindow)
{
    ShellEnvironment s;
    s.display = QRect(0, 0, 1121, 380);   // lower than 409: the main window's top is 32
    s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
    MainFile f;
    f.version = QStringLiteral("1.3");
    f.format = 13;
    s.writeFile(mainFile(s, 0), f.bytes());

    EXPECT_TRUE(App::SetPreferences(false));
    class upgradewindow* u = upgradewindowIfAny();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Windowpositions::mainwindowtop, 32);
    EXPECT_EQ(u->y(), 42);
    EXPECT_EQ(u->x(), 317 + (790 - u->width()) / 2);
    EXPECT_EQ(Windowpositions::suggestleft, 367);

    // The next save writes the newest generation and leaves the old file alone.
    ASSERT_TRUE(App::SetPreferences(true));
    EXPECT_EQ(TestSupport::readFile(mainFile(s, 0)), f.bytes());
    EXPECT_TRUE(QFileInfo::exists(mainFile(s)));
    u->close();   // the close box in any state
    EXPECT_TRUE(App::upgradeclosed);
    closeUpgradeWindow();

    // From now on the newest file is read: no upgrade.
    EXPECT_TRUE(App::SetPreferences(false));
    EXPECT_EQ(upgradewindowIfAny(), nullptr);
}

TEST(Upgrade, FromANewerOldFileKeepsTheStoredPositions)
{
    ShellEnvironment s;
    s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
    MainFile f;
    f.version = QStringLiteral("1.3");
    f.format = 13;
    s.writeFile(mainFile(s, 2), f.bytes());
    s.writeFile(s.file(QStringLiteral("windowpositions")), QByteArray::fromHex("000a0014ffe2002801f40190"));

    EXPECT_TRUE(App::SetPreferences(false));
    EXPECT_NE(upgradewindowIfAny(), nullptr);
    EXPECT_EQ(Windowpositions::mainwindowleft, 10);
    EXPECT_EQ(Windowpositions::suggesttop, 500);
    closeUpgradeWindow();
}

// A default place for the suggestions window, worked out while the main window had no frame
// yet, is stored just below the frame once the main window is shown with one; a place read from
// the side file is stored as read.
TEST(PreferencesStore, TheSuggestionsDefaultPlaceIsStoredBelowTheMainWindowsFrame)
{
    struct Case {
        const char* name;
        bool oldestFile;           // else the first start: no user folder
        QByteArray positions;      // the side file; null: none
        int storedTop;             // -1: just below the main window's frame
    };
    const Case cases[] = {
        {"first start", false, QByteArray(), -1},
        {"the oldest file", true, QByteArray(), -1},
        {"the oldest file with its side file", true, QByteArray::fromHex("000a0014ffe2002801f40190"), 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellEnvironment s;
        FakeMainWindow main;
        Windows::mainwindow = Windows::existingMainwindow = [&main] { return &main; };
        const auto unhook = qScopeGuard(clearWindowHooks);
        s.addFactoryChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
        if (c.oldestFile) {
            s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
            MainFile f;
            f.version = QStringLiteral("1.3");
            f.format = 13;
            s.writeFile(mainFile(s, 0), f.bytes());
        }
        if (!c.positions.isNull())
            s.writeFile(s.file(QStringLiteral("windowpositions")), c.positions);
        App::SetPreferences(false);
        closeUpgradeWindow();

        // The main window comes up at its place and gets its frame.
        main.window.move(Windowpositions::mainwindowleft, Windowpositions::mainwindowtop);
        main.window.show();
        ASSERT_NE(main.window.frameGeometry(), main.window.geometry());
        Preferences::readInThisRun = true;
        ASSERT_TRUE(App::SetPreferences(true));
        BinaryReader r(TestSupport::readFile(s.file(QStringLiteral("windowpositions"))));
        r.skip(8);
        EXPECT_EQ(r.readInt16(), c.storedTop < 0 ? main.window.frameGeometry().bottom() + 1 : c.storedTop);
    }
}

TEST(Upgrade, SavingWhileOnlyAnOlderFileExistsWritesTheNewestWithoutUpgrading)
{
    ShellEnvironment s;
    MainFile f;
    f.version = QStringLiteral("1.1");
    f.format = 11;
    s.writeFile(mainFile(s, 1), f.bytes());
    Preferences::readInThisRun = true;
    ColourManager::companyname = QStringLiteral("Kept Ltd");

    EXPECT_TRUE(App::SetPreferences(true));
    EXPECT_EQ(upgradewindowIfAny(), nullptr);
    EXPECT_TRUE(App::upgradeclosed);
    EXPECT_EQ(TestSupport::readFile(mainFile(s, 1)), f.bytes());
    BinaryReader r(TestSupport::readFile(mainFile(s)));
    EXPECT_EQ(r.readPString(), QStringLiteral("1.4"));
    EXPECT_EQ(r.readPString(), QStringLiteral("Kept Ltd"));
    EXPECT_TRUE(s.messages.isEmpty());
}

// A save after the main file, or the whole folder, was removed behind the program's back
// stores the settings in force: nothing is reset and no first-run window is asked for.
TEST(PreferencesStore, SavingWithoutAnyMainFileStoresWhatIsInForce)
{
    for (const bool folderToo : {false, true}) {
        SCOPED_TRACE(folderToo ? "the folder removed" : "the main file removed");
        ShellEnvironment s;
        s.addFactoryChart(QStringLiteral("f.vqk"), QStringLiteral("Quorvanel ISO - F"));
        s.addUserChart(QStringLiteral("c.vqk"), QStringLiteral("Quorvanel ISO - C"));
        Preferences::readInThisRun = true;
        ColourManager::usecharttolerances = false;
        ColourManager::companyname = QStringLiteral("Kept Ltd");
        Windowpositions::mainwindowleft = 5;
        ASSERT_TRUE(App::SetPreferences(true));
        if (folderToo)
            ASSERT_TRUE(QDir(s.userFolder()).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(mainFile(s)));

        EXPECT_TRUE(App::SetPreferences(true));
        EXPECT_FALSE(ColourManager::usecharttolerances);
        EXPECT_EQ(Windowpositions::mainwindowleft, 5);
        EXPECT_TRUE(App::windowtoopen.isEmpty());
        EXPECT_TRUE(s.messages.isEmpty()) << qPrintable(s.messages.join(QLatin1Char('|')));
        BinaryReader r(TestSupport::readFile(mainFile(s)));
        EXPECT_EQ(r.readPString(), QStringLiteral("1.4"));
        EXPECT_EQ(r.readPString(), QStringLiteral("Kept Ltd"));
        r.readPString();
        EXPECT_FALSE(r.readBoolean());   // the chart-tolerances option as it is in force
        BinaryReader places(TestSupport::readFile(s.file(QStringLiteral("windowpositions"))));
        EXPECT_EQ(places.readInt16(), 5);
    }
}

/*
 * Tests how the chart library is built and read. They cover App::buildtargetlist scanning the user
 * chart folder and refilling it from the factory folder, App::copycharts replacing files,
 * App::loadchart staying inside the chart folder, and filling the chart and proofer pop-ups from
 * the lists in memory. Each test starts from reset colour state and a temporary environment with
 * its own resource and user folders. Message boxes are collected in messages and answered OK, so
 * reports can be counted without a dialog appearing.
 */
#include "app_shell/app.h"
#include "chart_fixture.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/platform.h"
#include "support/measured_chart.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <limits>

using ChartFixture::Chart;

namespace {

class ChartLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::resetColourState();
        Platform::msgBoxHandler = [this](const Platform::MessageBoxCall& call) {
            messages << call.text;
            return Platform::MsgOK;
        };
        factory = env.resources() + QStringLiteral("/Charts");
        charts = env.userFolder() + QStringLiteral("/Charts");
    }
    // The handler captures this fixture, so it is cleared before the fixture and its messages list
    // go away.
    void TearDown() override { Platform::msgBoxHandler = nullptr; }

    // A default chart description with only the name changed, which the reader accepts.
    static QByteArray chartBytes(const QString& name)
    {
        Chart c;
        c.name = name;
        return c.bytes();
    }
    void put(const QString& folder, const QString& file, const QByteArray& bytes)
    {
        QDir().mkpath(folder);
        // A failing ASSERT here ends only this helper, not the calling test.
        ASSERT_TRUE(ChartFixture::writeFile(folder + QLatin1Char('/') + file, bytes));
    }
    // Each known chart becomes "file = shown name" in list order, so one comparison checks order,
    // file names and names together.
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < ColourManager::knowncharts; ++i)
            out << ColourManager::chartfilenames.at(i) + QStringLiteral(" = ") + ColourManager::chartnames.at(i);
        return out;
    }

    TestSupport::TempEnvironment env;
    QString factory;
    QString charts;
    QStringList messages;
};

TEST_F(ChartLibraryTest, ListsExactlyTheValidChartsOfAMixedFolder)
{
    put(factory, QStringLiteral("Factory.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - Factory")));
    put(charts, QStringLiteral("b chart.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - Bee")));
    put(charts, QStringLiteral("a chart"), chartBytes(QStringLiteral("Shown name differs")));
    put(charts, QStringLiteral(".hidden.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - Hidden")));
    put(charts, QStringLiteral(".DS_Store"), QByteArray("\0\0\0\1Bud1", 8));
    put(charts, QStringLiteral("garbage.vqk"), QByteArray(300, '\x7F'));
    put(charts, QStringLiteral("empty.vqk"), QByteArray());
    put(charts + QStringLiteral("/sub.vqk"), QStringLiteral("inner.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - Inner")));
    put(charts, QStringLiteral("z same name.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - Bee")));
    Chart passesEverything;
    passesEverything.name = QStringLiteral("Quorvanel ISO - Infinite");
    // An infinite tolerance would pass every measurement, and this file must stay out of the list.
    passesEverything.tolerances[3] = std::numeric_limits<float>::infinity();
    put(charts, QStringLiteral("infinite.vqk"), passesEverything.bytes());
    Chart noReference;
    noReference.name = QStringLiteral("Quorvanel ISO - No paper");
    noReference.patches = noReference.patchList();
    noReference.patches.at(4).at(4) = std::numeric_limits<double>::quiet_NaN();   // the paper's L
    put(charts, QStringLiteral("nan.vqk"), noReference.bytes());
    // The current chart names a file that does not exist; the rebuild must leave that name as it
    // is.
    ColourManager::currenttarget = QStringLiteral("gone.vqk");

    App::buildtargetlist();

    // The list is in file-name order. A file without the extension is kept, and two files with the
    // same shown name both appear. Hidden, empty, unreadable, NaN and infinite-tolerance files and
    // the sub-folder are left out.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("a chart = Shown name differs"),
                                     QStringLiteral("b chart.vqk = Quorvanel ISO - Bee"),
                                     QStringLiteral("z same name.vqk = Quorvanel ISO - Bee")}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    // With valid charts already present, the factory set is not copied in.
    EXPECT_FALSE(QFileInfo::exists(charts + QStringLiteral("/Factory.vqk")));   // nothing copied
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("gone.vqk"));
    // The shared chart state belongs to the last chart that loaded.
    EXPECT_EQ(ColourManager::targetfilename, QStringLiteral("z same name.vqk"));
}

// After a rebuild the current chart is the one in force again; when it is gone, a finished
// measurement loses its reference and is cleared, an unfinished one is left alone.
TEST_F(ChartLibraryTest, TheCurrentChartIsInForceAfterARebuild)
{
    put(charts, QStringLiteral("a.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - A")));
    put(charts, QStringLiteral("z.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - Z")));
    ColourManager::currenttarget = QStringLiteral("a.vqk");
    // A finished measurement with one active patch, which must survive a rebuild while its chart
    // still exists.
    ColourManager::finished = true;
    ColourManager::colours->active.at(0) = true;
    App::buildtargetlist();
    EXPECT_EQ(ColourManager::targetfilename, QStringLiteral("a.vqk"));
    EXPECT_EQ(ColourManager::targetname, QStringLiteral("Quorvanel ISO - A"));
    EXPECT_TRUE(ColourManager::finished);
    EXPECT_TRUE(ColourManager::colours->active.at(0));

    for (bool finished : {false, true}) {
        SCOPED_TRACE(finished);
        ColourManager::currenttarget = QStringLiteral("gone.vqk");
        ColourManager::finished = finished;
        ColourManager::colours->active.at(0) = true;
        App::buildtargetlist();
        EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("gone.vqk"));
        EXPECT_FALSE(ColourManager::finished);
        // When the chart is gone, the active patch stays only for an unfinished measurement; a
        // finished one is cleared.
        EXPECT_EQ(ColourManager::colours->active.at(0), !finished);
    }
}

TEST_F(ChartLibraryTest, AFolderWithoutChartsIsRefilledFromTheFactorySet)
{
    put(factory, QStringLiteral("One.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - One")));
    put(factory, QStringLiteral("Two.vqk"), chartBytes(QStringLiteral("FMW2.0a - Two")));
    put(charts, QStringLiteral(".hidden"), chartBytes(QStringLiteral("Quorvanel ISO - Hidden")));
    // A folder holding only a hidden file and an unreadable chart counts as having no charts, so
    // the factory files are copied over it.
    put(charts, QStringLiteral("Two.vqk"), QByteArray("not a chart"));   // replaced by the factory file

    App::buildtargetlist();

    EXPECT_EQ(listed(), (QStringList{QStringLiteral("One.vqk = Quorvanel ISO - One"),
                                     QStringLiteral("Two.vqk = FMW2.0a - Two")}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ChartLibraryTest, AMissingChartFolderIsCreatedAndFilled)
{
    put(factory, QStringLiteral("One.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - One")));
    // The user folder does not exist at all before the build, which has to create it.
    ASSERT_FALSE(QFileInfo::exists(env.userFolder()));
    App::buildtargetlist();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("One.vqk = Quorvanel ISO - One")});
}

TEST_F(ChartLibraryTest, MissingOrEmptyFactoryFolderIsReported)
{
    for (bool createEmpty : {false, true}) {
        SCOPED_TRACE(createEmpty);
        messages.clear();
        if (createEmpty)
            QDir().mkpath(factory);
        // A stale count of 5 shows that the failed build resets the count rather than leaving it.
        ColourManager::knowncharts = 5;
        App::buildtargetlist();
        EXPECT_EQ(ColourManager::knowncharts, 0);
        // Exactly two reports: the no-access message first, then a second one whose text is
        // checked only for being non-empty.
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[0], Languages::getlang(Languages::lang_msgbox_noaccesstocharts()));
        EXPECT_FALSE(messages[1].isEmpty());
    }
}

TEST_F(ChartLibraryTest, CopyReplacesNamesakesAndSkipsAnItemThatCannotGo)
{
    put(factory, QStringLiteral("A.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - Factory A")));
    put(factory, QStringLiteral("B.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - Factory B")));
    put(charts, QStringLiteral("A.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - User A")));
    put(charts, QStringLiteral("Mine.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - Mine")));
    // A folder named like a chart file, which the copy cannot replace.
    QDir().mkpath(charts + QStringLiteral("/B.vqk"));   // a folder: cannot be removed as a file

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(App::copycharts());
    // The copy still reports success within ten seconds, though B.vqk stays a folder.
    EXPECT_LT(timer.elapsed(), 10000);   // the wait for B.vqk to go is bounded

    EXPECT_TRUE(App::loadchart(QStringLiteral("A.vqk")));
    EXPECT_EQ(ColourManager::targetname, QStringLiteral("Quorvanel ISO - Factory A"));
    EXPECT_TRUE(App::loadchart(QStringLiteral("Mine.vqk")));
    EXPECT_TRUE(QFileInfo(charts + QStringLiteral("/B.vqk")).isDir());
}

TEST_F(ChartLibraryTest, TheListStopsAt513Charts)
{
    Chart small;
    // The smallest chart: one row of one patch, with every special and grey patch on patch 1.
    small.ppr = 1;
    small.rows = 1;
    for (int& s : small.special)
        s = 1;
    small.grey = std::vector<int>{1};
    QDir().mkpath(charts);
    for (int i = 0; i < 520; ++i) {
        // Zero-padding to three digits makes name order match number order, so c009 sorts before
        // c010 and the 513th entry is c512.
        small.name = QStringLiteral("Quorvanel ISO - %1").arg(i, 3, 10, QLatin1Char('0'));
        put(charts, QStringLiteral("c%1.vqk").arg(i, 3, 10, QLatin1Char('0')), small.bytes());
    }
    App::buildtargetlist();
    EXPECT_EQ(ColourManager::knowncharts, 513);
    EXPECT_EQ(ColourManager::chartfilenames.at(512), QStringLiteral("c512.vqk"));
}

TEST_F(ChartLibraryTest, LoadchartNeverLeavesTheChartFolder)
{
    put(env.userFolder(), QStringLiteral("outside.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - Outside")));
    QDir().mkpath(charts);
    // A relative path climbing out of the folder and an absolute path are both refused, and no
    // chart is put in force.
    EXPECT_FALSE(App::loadchart(QStringLiteral("../outside.vqk")));
    EXPECT_FALSE(App::loadchart(env.userFolder() + QStringLiteral("/outside.vqk")));
    EXPECT_TRUE(ColourManager::targetname.isEmpty());
}

TEST_F(ChartLibraryTest, ChartPopupRowsComeFromTheListAndTheSelectionFromTheFileName)
{
    // Entries without a file name get no row; the match ignores letter case and the last
    // one counts.
    TestSupport::setChartList({{QStringLiteral("A"), QStringLiteral("a.vqk")},
                               {QStringLiteral("Gap"), QString()},
                               {QStringLiteral("B"), QStringLiteral("b.vqk")},
                               {QStringLiteral("B again"), QStringLiteral("B.VQK")}});
    QComboBox popup;
    popup.addItem(QStringLiteral("stale"));
    struct Case {
        const char* file;
        int row;
    } cases[] = {{"b.vqk", 2}, {"A.VQK", 0}, {"none.vqk", 0}, {"", 0}};
    for (const Case& c : cases) {
        for (bool yieldEach : {false, true}) {
            EXPECT_EQ(App::fillchartpopup(&popup, QString::fromLatin1(c.file), yieldEach), c.row) << c.file;
            ASSERT_EQ(popup.count(), 3);
            EXPECT_EQ(popup.itemText(1), QStringLiteral("B"));
            EXPECT_EQ(popup.itemData(2).toString(), QStringLiteral("B.VQK"));
        }
    }
    ColourManager::knowncharts = 0;
    // With no known charts the pop-up is emptied and -1 reports that nothing is selected.
    EXPECT_EQ(App::fillchartpopup(&popup, QStringLiteral("a.vqk"), false), -1);
    EXPECT_EQ(popup.count(), 0);
}

TEST_F(ChartLibraryTest, ProoferPopupRowsCarryTheirEntryPositions)
{
    TestSupport::setProoferList({QStringLiteral("P1"), QString(), QStringLiteral("p2"), QStringLiteral("P2")});
    QComboBox popup;
    EXPECT_EQ(App::fillprinterpopup(&popup, QStringLiteral("P2"), false), 2);
    ASSERT_EQ(popup.count(), 3);
    EXPECT_EQ(popup.itemText(1), QStringLiteral("p2"));
    // The data of a row is the 0-based position of its entry in the list. The empty entry 1 gets
    // no row, so "p2" at row 1 carries 2.
    EXPECT_EQ(popup.itemData(1).toInt(), 2);
    EXPECT_EQ(popup.itemData(2).toInt(), 3);
    // A proofer name that is not listed selects row 0.
    EXPECT_EQ(App::fillprinterpopup(&popup, QStringLiteral("none"), true), 0);
    ColourManager::totalprinters = 0;
    EXPECT_EQ(App::fillprinterpopup(&popup, QStringLiteral("P1"), false), -1);
    EXPECT_EQ(popup.count(), 0);
}

} // namespace

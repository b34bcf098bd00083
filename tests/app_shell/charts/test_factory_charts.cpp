/*
 * Loads the charts shipped in the source tree's resources folder through the app's loader and
 * checks what they put into ColourManager's shared state. One test loads each file in name order
 * and checks lightness ordering. Another checks known reference values of one chart. The last
 * copies the set into a temporary user folder and builds the chart list with no message box.
 */
#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "platform/platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>

namespace {

const QString factoryFolder = QStringLiteral(QV_SOURCE_DIR "/resources/package/Charts");

// Euclidean Lab distance between target patch i and the given L, a, b; at() throws if i is outside
// the loaded chart.
double deltaE(int i, double L, double a, double b)
{
    const colourvalues& t = *ColourManager::targetcolours;
    return std::sqrt(std::pow(t.L.at(i) - L, 2) + std::pow(t.a.at(i) - a, 2) + std::pow(t.b.at(i) - b, 2));
}

TEST(FactoryCharts, EveryFactoryChartLoads)
{
    ColourManager::initialise();
    const QStringList files = QDir(factoryFolder).entryList(QDir::Files, QDir::Name);
    // Exactly eight files, so an added or lost chart fails here first.
    ASSERT_EQ(files.size(), 8);
    int iso = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(App::loadchartfromfolder(file, factoryFolder));
        EXPECT_TRUE(file.endsWith(QStringLiteral(".vqk")));
        iso += ColourManager::chartisocompatible ? 1 : 0;
        // Paper is the lightest patch of every chart, black one of the darkest.
        const colourvalues& t = *ColourManager::targetcolours;
        for (int i = 0; i < ColourManager::numpatchesintarget; ++i) {
            // The 1e-9 allows for rounding in the paper's own comparison. The 25.0 means no patch
            // may be more than 25 L darker than black.
            EXPECT_LE(t.L.at(i), t.L.at(ColourManager::paperindex) + 1e-9);
            EXPECT_GE(t.L.at(i), t.L.at(ColourManager::blackindex) - 25.0);
        }
    }
    EXPECT_EQ(iso, 7);   // all but the old layout
}

TEST(FactoryCharts, TheIsoCoatedV2ChartCarriesFogra39Values)
{
    ColourManager::initialise();
    ASSERT_TRUE(App::loadchartfromfolder(QStringLiteral("Quorvanel ISO - ISO Coated v2 (ECI).vqk"), factoryFolder));
    EXPECT_EQ(ColourManager::targetname, QStringLiteral("Quorvanel ISO - ISO Coated v2 (ECI)"));
    EXPECT_EQ(ColourManager::profilename, QStringLiteral("ISO Coated v2 (ECI)"));
    EXPECT_LE(deltaE(ColourManager::paperindex, 95.0, 0.0, -2.0), 0.5);
    EXPECT_LE(deltaE(ColourManager::cyanindex, 55.0, -37.0, -50.0), 0.5);
}

TEST(FactoryCharts, AnEmptyChartFolderIsFilledWithTheFactorySet)
{
    TestSupport::TempEnvironment env;
    ColourManager::initialise();
    QDir().mkpath(env.resources() + QStringLiteral("/Charts"));
    for (const QString& file : QDir(factoryFolder).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(factoryFolder + QLatin1Char('/') + file, env.resources() + QStringLiteral("/Charts/") + file));
    QStringList messages;
    // Every message box is recorded and answered OK, so any box shown while building the list
    // fails the isEmpty check. The handler is cleared before the assertions so that later code
    // does not write into this local list.
    Platform::msgBoxHandler = [&](const Platform::MessageBoxCall& c) {
        messages << c.text;
        return Platform::MsgOK;
    };
    App::buildtargetlist();
    Platform::msgBoxHandler = nullptr;
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(ColourManager::knowncharts, 8);
    const auto begin = ColourManager::chartfilenames.begin();
    // Only the first eight names are searched, the count just asserted.
    EXPECT_NE(std::find(begin, begin + 8, QStringLiteral("Quorvanel ISO - ISO Coated v2 (ECI).vqk")), begin + 8);
}

} // namespace

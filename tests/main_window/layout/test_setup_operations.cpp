// Placing the main window when it opens, sizing it to the chart, filling the two pop-ups
// and applying their choice.
#include "../main_window_fixture.h"
#include "support/package_language.h"

#include <QComboBox>
#include <QGroupBox>

namespace {

using MainWindowFixture::setChart;
using TestSupport::setChartList;
using TestSupport::setProoferList;
using MainWindowFixture::writeChart;

class MainWindowSetup : public MainWindowFixture::Test {};

TEST_F(MainWindowSetup, OpeningPlacesTheWindowOnTheScreen)
{
    struct Case {
        QRect screen;
        int storedLeft, storedTop;
        int left, top;
    };
    const Case cases[] = {
        {{0, 0, 1280, 800}, 0, 0, 421, 34},
        {{0, 0, 1024, 768}, 0, 0, 293, 32},   // computed top 18 raised to 32
        {{0, 0, 800, 600}, 0, 0, 181, 32},
        {{0, 0, 1280, 800}, 1280, 100, 421, 34}, // left at the screen width is off the screen
        {{0, 0, 1280, 800}, 100, 800, 100, 800}, // a top equal to the height stays
        {{0, 0, 1280, 800}, 100, 31, 421, 34},
        {{0, 0, 1280, 800}, 1279, 32, 1279, 32},
        {{0, 0, 0, 0}, -50, 5, -50, 5},         // no screen: the stored place unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3,%4").arg(c.screen.width()).arg(c.screen.height())
                         .arg(c.storedLeft).arg(c.storedTop).toStdString());
        MainWindowFixture::destroyWindows();
        screen = c.screen;
        Windowpositions::mainwindowleft = c.storedLeft;
        Windowpositions::mainwindowtop = c.storedTop;
        class mainwindow* w = openedMainWindow();
        EXPECT_EQ(Windowpositions::mainwindowleft, c.left);
        EXPECT_EQ(Windowpositions::mainwindowtop, c.top);
        EXPECT_EQ(w->pos(), QPoint(c.left, c.top));
    }
}

// The captions are in the package's language, which another user of the package may have
// switched: the size follows the texts in force, not this user's stored code.
TEST_F(MainWindowSetup, ChineseInterfaceGivesGroupCaptionsTheStandardSize)
{
    const struct {
        const char* package;   // the package's language; "": no texts loaded
        const char* stored;    // this user's stored code
        int pixelSize;
    } cases[] = {
        {"zh_CN", "zh_CN", 13},
        {"zh_CN", "en", 13},   // another user switched the package to Chinese
        {"en", "zh_CN", 11},   // ... or back to English
        {"", "ZH_tw", 11},     // no texts: the English defaults are in force
        {"en", "en", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.package) + " " + c.stored);
        MainWindowFixture::destroyWindows();
        if (*c.package)
            ASSERT_TRUE(TestSupport::usePackageLanguage(env.resources(), QString::fromLatin1(c.package),
                                                        QString::fromLatin1(c.stored)));
        else
            Languages::clearTexts();
        Languages::langcode = QString::fromLatin1(c.stored);
        class mainwindow* w = openedMainWindow();
        for (QGroupBox* b : w->client()->findChildren<QGroupBox*>()) {
            EXPECT_EQ(b->font().pixelSize(), c.pixelSize) << qPrintable(b->objectName());
            EXPECT_TRUE(b->font().bold());
        }
    }
}

TEST_F(MainWindowSetup, WindowAndChartTakeTheChartsSize)
{
    struct Case {
        int perRow, rows, patches;
        QSize window, chart;
    };
    const Case cases[] = {
        {23, 2, 46, {796, 434}, {594, 70}},
        {24, 3, 72, {818, 464}, {616, 100}},
        {20, 3, 60, {790, 464}, {528, 100}},   // width raised to 790
        {27, 2, 54, {884, 434}, {682, 70}},
        {23, 3, 50, {796, 464}, {594, 75}},    // a partly filled last row
        {0, 0, 0, {790, 434}, {571, 79}},      // no chart: the design size
        {12, 2, 0, {790, 434}, {571, 79}},
    };
    class mainwindow* w = openedMainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2, %3 patches").arg(c.perRow).arg(c.rows).arg(c.patches).toStdString());
        setChart(c.perRow, c.rows, c.patches);
        w->setwidth();
        EXPECT_EQ(w->client()->size(), c.window);
        EXPECT_EQ(control<QWidget>(w, "Chart")->size(), c.chart);
    }
}

TEST_F(MainWindowSetup, ListsSelectTheCurrentChoiceWithoutRunningTheHandlers)
{
    setChartList({{"Chart A", "a.vqk"}, {"Chart B", ""}, {"Chart C", "C.vqk"}, {"Chart D", "d.vqk"}});
    setProoferList({"Epson", "", "Roland", "epson"});
    ColourManager::currenttarget = QStringLiteral("c.VQK"); // differs in letter case only
    ColourManager::currentprinter = QStringLiteral("EPSON"); // two rows match: the later wins
    class mainwindow* w = openedMainWindow();
    ASSERT_EQ(control<QComboBox>(w, "targetlist")->count(), 3); // the entry without a file name has no row
    EXPECT_EQ(control<QComboBox>(w, "targetlist")->itemText(1), QStringLiteral("Chart C"));
    EXPECT_EQ(control<QComboBox>(w, "targetlist")->itemData(1).toString(), QStringLiteral("C.vqk"));
    EXPECT_EQ(control<QComboBox>(w, "targetlist")->currentIndex(), 1);
    ASSERT_EQ(control<QComboBox>(w, "printerlist")->count(), 3);
    EXPECT_EQ(control<QComboBox>(w, "printerlist")->currentIndex(), 2);
    EXPECT_TRUE(w->menusbuilt);
    EXPECT_TRUE(messages.empty());

    // No match selects the first row; the shared choice stays until it is applied.
    ColourManager::currenttarget = QStringLiteral("gone.vqk");
    ColourManager::currentprinter = QStringLiteral("nobody");
    bool changed = false;
    QObject::connect(control<QComboBox>(w, "targetlist"), &QComboBox::currentIndexChanged, [&] { changed = true; });
    w->updatelists();
    EXPECT_FALSE(changed); // rebuilding raises no change
    EXPECT_EQ(control<QComboBox>(w, "targetlist")->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>(w, "printerlist")->currentIndex(), 0);
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("gone.vqk"));
    EXPECT_EQ(ColourManager::currentprinter, QStringLiteral("nobody"));
}

TEST_F(MainWindowSetup, ApplyingTheChoiceLoadsSizesAndEvaluates)
{
    ASSERT_TRUE(writeChart(QStringLiteral("wide.vqk"), QStringLiteral("Quorvanel ISO - Wide"), 24, 3, {7, 8}));
    setChartList({{"Quorvanel ISO - Wide", "wide.vqk"}});
    setProoferList({"Proofer 1"});
    ColourManager::currenttarget = QStringLiteral("WIDE.vqk");
    class mainwindow* w = openedMainWindow(); // opening fills the lists and applies them
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("wide.vqk"));
    EXPECT_EQ(ColourManager::currentprinter, QStringLiteral("Proofer 1"));
    EXPECT_EQ(ColourManager::targetname, QStringLiteral("Quorvanel ISO - Wide"));
    EXPECT_EQ(w->client()->size(), QSize(818, 464));
    EXPECT_EQ(control<QLabel>(w, "CyanTolerance")->text(), QStringLiteral("5.00"));
    EXPECT_EQ(control<QLabel>(w, "tolmessage")->text(), QStringLiteral("Layout is ISO 12647-7 compliant"));
    EXPECT_TRUE(control<QLabel>(w, "PassFail")->text().isEmpty());
}

TEST_F(MainWindowSetup, ApplyingWithoutAProoferChangesNothing)
{
    ASSERT_TRUE(writeChart(QStringLiteral("a.vqk"), QStringLiteral("Quorvanel ISO - A"), 12, 2));
    setChartList({{"Quorvanel ISO - A", "a.vqk"}});
    ColourManager::currenttarget = QStringLiteral("before");
    class mainwindow* w = openedMainWindow();
    EXPECT_EQ(control<QComboBox>(w, "targetlist")->count(), 1);
    EXPECT_EQ(control<QComboBox>(w, "printerlist")->count(), 0);
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("before"));
    EXPECT_EQ(ColourManager::numpatchesintarget, 0); // nothing loaded
    EXPECT_TRUE(control<QLabel>(w, "CyanTolerance")->text().isEmpty()); // nothing evaluated
}

} // namespace

// The main window's chart view follows the chart put in force, wherever it is chosen: the
// preferences window, the first-run window, the main window's own pop-up and the rebuild of
// the chart list, with no measurement finished. The preferences window and the main window
// show the tolerances in force after each of that window's buttons.
#include "main_window_fixture.h"

#include "app_shell/app_preferences.h"
#include "app_shell/numberformat.h"
#include "app_shell/singleinstance.h"
#include "main_window/patchchart.h"
#include "setup_windows/install.h"
#include "setup_windows/prefswindow.h"
#include "setup_windows/setdefaultswindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

namespace CM = ColourManager;

const QString narrow = QString::fromLatin1(setdefaultswindow::preselectedChart);   // 23 x 2
const QString wide = QStringLiteral("A wide.vqk");                                  // 24 x 3

struct Layout {
    int perRow;
    int rows;
};

class ChartInForce : public MainWindowFixture::Test {
protected:
    void SetUp() override
    {
        MainWindowFixture::Test::SetUp();
        installSetupWindowsSubsystem();
        Preferences::readInThisRun = true;
        ASSERT_TRUE(MainWindowFixture::writeChart(narrow, QStringLiteral("Quorvanel ISO - Narrow"), 23, 2));
        ASSERT_TRUE(MainWindowFixture::writeChart(wide, QStringLiteral("Quorvanel ISO - Wide"), 24, 3));
        TestSupport::setProoferList({QStringLiteral("Proofer")});
        CM::currentprinter = QStringLiteral("Proofer");
        App::buildtargetlist();
        ASSERT_EQ(CM::knowncharts, 2);
    }

    void TearDown() override
    {
        delete SingleInstance<class setdefaultswindow>::existing();
        delete PrefswindowIfExists();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Preferences::readInThisRun = false;
        MainWindowFixture::Test::TearDown();
    }

    // The main window opened on chart file, as start-up leaves it.
    void openOn(const QString& file)
    {
        CM::currenttarget = file;
        main = openedMainWindow();
        ASSERT_EQ(CM::targetfilename, file);
    }

    static void pick(QComboBox* list, const QString& file)
    {
        const int row = list->findData(file);
        ASSERT_GE(row, 0);
        list->setCurrentIndex(row);
        list->activated(row);   // as the user's pick reports it
    }

    // The patches the chart view shows, row by row: a cell counts where its grey outline of
    // an unmeasured patch is drawn.
    std::vector<int> cellsPerRow() const
    {
        const QImage img = control<QWidget>(main, "Chart")->grab().toImage();
        std::vector<int> rows;
        for (int row = 0; 30 * row + 13 < img.height(); ++row) {
            int cells = 0;
            for (int column = 0;; ++column) {
                const QPoint o = PatchChart::cellOrigin(column, 1000) + QPoint(0, 30 * row);
                if (o.x() - 1 >= img.width())
                    break;
                cells += img.pixelColor(o.x() - 1, o.y() + 12) == QColor(150, 150, 150);
            }
            if (cells > 0)
                rows.push_back(cells);
        }
        return rows;
    }

    void expectShown(const QString& file, Layout chart)
    {
        EXPECT_EQ(CM::targetfilename, file);
        EXPECT_EQ(cellsPerRow(), std::vector<int>(chart.rows, chart.perRow));
        EXPECT_EQ(control<QWidget>(main, "Chart")->size(), QSize(22 * chart.perRow + 88, 30 * chart.rows + 10));
        EXPECT_EQ(main->clientWidth(), std::max(22 * chart.perRow + 290, 790));
        EXPECT_EQ(main->clientHeight(), 30 * chart.rows + 374);
    }

    class mainwindow* main = nullptr;
};

TEST_F(ChartInForce, TheChartViewShowsTheChartChosenWhereverItIsChosen)
{
    struct Case {
        const char* name;
        QString shownFirst;
        std::function<void()> choose;
        QString chosen;
        Layout layout;
        bool listed = true;   // the main window's pop-up names the chart shown
    };
    const Case cases[] = {
        {"preferences window, OK", narrow,
         [] {
             App::FilePreferences_Action();
             class Prefswindow* w = PrefswindowIfExists();
             ASSERT_NE(w, nullptr);
             pick(control<QComboBox>(w, "targetlist"), wide);
             QTest::mouseClick(control<QPushButton>(w, "OK"), Qt::LeftButton);
             ASSERT_FALSE(w->isVisible());
         },
         wide, {24, 3}},
        {"first-run window, opened with its preselection", wide,
         [this] {
             class setdefaultswindow* w = setdefaultswindow();
             w->show();
             ASSERT_EQ(w->targetlist->currentData().toString(), narrow);
             // Centred over the main window as it stands with the chart in force.
             EXPECT_EQ(w->x(), main->x() + (main->clientWidth() - w->width()) / 2);
         },
         narrow, {23, 2}},
        {"first-run window, another chart and OK", narrow,
         [] {
             class setdefaultswindow* w = setdefaultswindow();
             w->show();
             pick(w->targetlist, wide);
             w->printername->setText(QStringLiteral("Epson"));
             w->companyname->setText(QStringLiteral("Acme"));
             QTest::mouseClick(w->OK, Qt::LeftButton);
             ASSERT_FALSE(w->isVisible());
         },
         wide, {24, 3}},
        {"main window's pop-up", narrow,
         [this] { pick(control<QComboBox>(main, "targetlist"), wide); }, wide, {24, 3}},
        // The rebuild puts the current chart back in force; its callers refill the lists.
        {"chart list rebuilt with another current chart", narrow,
         [this] {
             CM::currenttarget = wide;
             App::buildtargetlist();
             main->updatelists();
         },
         wide, {24, 3}},
        // A current chart that can no longer be read leaves the last chart of the folder in
        // force, and that is the one shown.
        {"chart list rebuilt without the current chart", wide,
         [] {
             CM::currenttarget = QStringLiteral("gone.vqk");
             App::buildtargetlist();
         },
         narrow, {23, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        openOn(c.shownFirst);
        c.choose();
        ASSERT_FALSE(CM::finished);
        expectShown(c.chosen, c.layout);
        if (c.listed) {
            EXPECT_EQ(control<QComboBox>(main, "targetlist")->currentData().toString(), c.chosen);
        }
        EXPECT_TRUE(messages.empty());
    }
}

// After Defaults, OK and Cancel, with no measurement finished, the preferences window's box and
// fields and the main window's tolerance column show the option and the tolerances in force,
// and what is stored is what was shown: a next start puts the same tolerances in force.
TEST_F(ChartInForce, TheWindowsShowTheTolerancesInForceAfterEachButton)
{
    struct Case {
        const char* name;
        std::function<void(class Prefswindow*)> press;
        bool chartTolerances;   // the option in force afterwards
        const char* paper;      // the paper tolerance in force and shown
    };
    auto click = [](class Prefswindow* w, const char* button) {
        QTest::mouseClick(control<QPushButton>(w, button), Qt::LeftButton);
    };
    auto type = [](class Prefswindow* w, const char* field, const char* text) {
        control<QLineEdit>(w, field)->setText(QString::fromLatin1(text));
    };
    const Case cases[] = {
        {"Defaults", [&](class Prefswindow* w) { type(w, "PrimaryDH", "3.75"); click(w, "defaults"); }, true, "3.00"},
        {"Defaults, then OK",
         [&](class Prefswindow* w) {
             type(w, "PrimaryDH", "3.75");
             click(w, "defaults");
             type(w, "PaperDE", "1.25");   // into a field the box has disabled: not taken
             click(w, "OK");
         },
         true, "3.00"},
        {"Defaults, then Cancel", [&](class Prefswindow* w) { click(w, "defaults"); click(w, "Cancel"); }, false, "2.25"},
        {"OK with a typed tolerance", [&](class Prefswindow* w) { type(w, "PaperDE", "2.75"); click(w, "OK"); }, false, "2.75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Stored: the preference set in force, different from the chart's own set. The first
        // write finds no preferences and stores the defaults; the second these settings.
        ASSERT_TRUE(App::SetPreferences(true));
        CM::usecharttolerances = false;
        CM::prefspapertolerance = 2.25f;
        CM::prefsprimaryDHTolerance = 2.0f;
        CM::currenttarget = narrow;
        ASSERT_TRUE(App::SetPreferences(true));
        App::windowtoopen.clear();
        openOn(narrow);
        ASSERT_EQ(control<QLabel>(main, "PaperTolerance")->text(), QStringLiteral("2.25"));

        App::FilePreferences_Action();
        class Prefswindow* w = PrefswindowIfExists();
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(control<QCheckBox>(w, "usecharttolerances")->isChecked());
        c.press(w);
        QCoreApplication::processEvents();

        const QString paper = QString::fromLatin1(c.paper);
        EXPECT_EQ(CM::usecharttolerances, c.chartTolerances);
        EXPECT_EQ(NumberFormat::format(CM::PaperTolerance, u"#.00"), paper);
        auto shown = [this](const char* label) { return control<QLabel>(main, label)->text(); };
        EXPECT_EQ(shown("PaperTolerance"), paper);
        EXPECT_EQ(shown("AverageTolerance"), NumberFormat::format(CM::AverageTolerance, u"#.00"));
        EXPECT_EQ(shown("MaximumTolerance"), NumberFormat::format(CM::MaximumTolerance, u"#.00"));
        EXPECT_EQ(shown("CyanTolerance"), NumberFormat::format(CM::PrimaryTolerance, u"#.00"));
        EXPECT_EQ(CM::prefsprimaryDHTolerance, 2.0f);   // a typed text replaced by Defaults is not stored

        if (class Prefswindow* open = PrefswindowIfExists(); open && open->isVisible()) {
            // The box and the fields as the box's own handler sets them for the option in force.
            EXPECT_EQ(control<QCheckBox>(open, "usecharttolerances")->isChecked(), c.chartTolerances);
            const CM::ToleranceSet set = CM::toleranceSet(c.chartTolerances);
            const std::pair<const char*, float> fields[] = {{"PrimaryDE", set.primary}, {"PaperDE", set.paper},
                                                            {"MaximumDE", set.maximum}, {"AverageDE", set.average},
                                                            {"PrimaryDH", set.primaryDH}, {"GreyBalanceDH", set.greyBalanceDH}};
            for (const auto& [field, value] : fields) {
                SCOPED_TRACE(field);
                EXPECT_EQ(control<QLineEdit>(open, field)->text(), NumberFormat::format(value, u"#.00"));
                EXPECT_EQ(control<QLineEdit>(open, field)->isEnabled(), !c.chartTolerances);
            }
            EXPECT_EQ(control<QLineEdit>(open, "PaperDE")->text(), paper);
            continue;
        }

        // What a next start reads puts the same option and tolerances in force.
        CM::usecharttolerances = !c.chartTolerances;
        CM::PaperTolerance = 0.0f;
        ASSERT_TRUE(App::SetPreferences(false));
        EXPECT_EQ(CM::usecharttolerances, c.chartTolerances);
        EXPECT_EQ(NumberFormat::format(CM::PaperTolerance, u"#.00"), paper);
        EXPECT_TRUE(messages.empty());
    }
}

} // namespace

// Choosing another chart or proofer in the main window.
#include "../main_window_fixture.h"

#include <QComboBox>

namespace {

namespace CM = ColourManager;
using TestSupport::setChartList;
using TestSupport::setProoferList;
using MainWindowFixture::writeChart;

// Gives the main window five chart rows: 0 A, 1 B, 2 Far, 3 Gone, 4 Wide. Gone has no file written
// for it, and there is a single proofer. The window is opened with chart A current.
class Selection : public MainWindowFixture::Test {
protected:
    void SetUp() override
    {
        MainWindowFixture::Test::SetUp();
        ASSERT_TRUE(writeChart("a.vqk", "Quorvanel ISO - Chart A", 12, 2, {7, 8}));
        // B keeps A's layout with small differences, Far keeps the layout with differences over
        // 60, and Wide has 23 where A has 12, giving another layout.
        ASSERT_TRUE(writeChart("b.vqk", "Quorvanel ISO - Chart B", 12, 2, {7, 8}, 2.0));
        ASSERT_TRUE(writeChart("far.vqk", "Quorvanel ISO - Far", 12, 2, {7, 8}, 70.0));
        ASSERT_TRUE(writeChart("wide.vqk", "Quorvanel ISO - Wide", 23, 2, {7, 8}));
        setChartList({{"Quorvanel ISO - Chart A", "a.vqk"},
                      {"Quorvanel ISO - Chart B", "b.vqk"},
                      {"Quorvanel ISO - Far", "far.vqk"},
                      {"Quorvanel ISO - Gone", "gone.vqk"},
                      {"Quorvanel ISO - Wide", "wide.vqk"}});
        setProoferList({"Proofer 1"});
        CM::currenttarget = QStringLiteral("a.vqk");
        w = openedMainWindow();
        // Every test relies on the window having loaded chart A's name at opening.
        ASSERT_EQ(CM::targetname, QStringLiteral("Quorvanel ISO - Chart A"));
    }

    // A finished measurement of chart A: every patch 0.5 lighter than its reference.
    void measureChartA()
    {
        // Fills 24 patches, each 0.5 above its reference in L and equal in a and b, and marks them
        // active, so the result is within tolerance.
        for (int i = 0; i < 24; ++i) {
            CM::colours->L[i] = CM::targetcolours->L[i] + 0.5;
            CM::colours->a[i] = CM::targetcolours->a[i];
            CM::colours->b[i] = CM::targetcolours->b[i];
            CM::colours->active[i] = true;
        }
        // Differences must be recomputed before the measurement is flagged finished.
        // updatetolerances then refreshes the Pass/Fail label.
        ASSERT_TRUE(CM::recalculatede());
        CM::finished = true;
        w->updatetolerances();
        ASSERT_EQ(control<QLabel>(w, "PassFail")->text(), QStringLiteral("Pass"));
    }

    void pick(int row)
    {
        control<QComboBox>(w, "targetlist")->setCurrentIndex(row);
        // setCurrentIndex does not emit activated, which QComboBox sends only for user
        // interaction, so the signal is emitted by hand to reach the window's handler.
        control<QComboBox>(w, "targetlist")->activated(row); // as the user's pick reports it
    }

    class mainwindow* w = nullptr;
};

TEST_F(Selection, WithoutAMeasurementTheChosenChartIsApplied)
{
    // With no finished measurement nothing is recomputed, so this planted difference must survive
    // the change.
    CM::colours->deltaE[3] = 7.5; // an unfinished measurement stays as it is
    pick(4);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(CM::currenttarget, QStringLiteral("wide.vqk"));
    EXPECT_EQ(CM::targetnumpatches, 23);
    // The client area is resized to fit the 23-patch chart.
    EXPECT_EQ(w->client()->size(), QSize(796, 434));
    EXPECT_EQ(CM::colours->deltaE[3], 7.5);
}

TEST_F(Selection, FinishedMeasurementIsCarriedToAChartOfTheSameLayout)
{
    measureChartA();
    // A carried measurement reopens the suggestions, so this flag is expected to be cleared.
    App::suggestionsclosed = true;
    pick(1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(CM::currenttarget, QStringLiteral("b.vqk"));
    EXPECT_EQ(CM::targetname, QStringLiteral("Quorvanel ISO - Chart B"));
    EXPECT_TRUE(CM::finished);
    EXPECT_FALSE(App::suggestionsclosed);
    // Chart B's references are 2.0 above A's where the measurement is 0.5 above, leaving a
    // difference of 1.5 that also appears as the maximum.
    EXPECT_DOUBLE_EQ(CM::colours->deltaE[5], 1.5); // recomputed against chart B
    EXPECT_EQ(control<QLabel>(w, "MaximumDE")->text(), QStringLiteral("1.50"));
}

TEST_F(Selection, DifferentLayoutAsksWhetherToReset)
{
    struct Case {
        int row;
        const char* name;
    };
    // Another strip layout, and the same layout with differences over 60.
    for (const Case& c : {Case{4, "Quorvanel ISO - Wide"}, Case{2, "Quorvanel ISO - Far"}}) {
        // Runs four times (two charts, two answers). Each run calls SetUp again to start from a
        // fresh chart A and a newly opened window.
        for (int answer_ : {Platform::MsgOK, Platform::MsgCancel}) {
            SCOPED_TRACE(QStringLiteral("%1 answered %2").arg(c.name).arg(answer_).toStdString());
            SetUp();
            measureChartA();
            const double before = CM::colours->deltaE[5];
            answer = answer_;
            pick(c.row);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text,
                      QString::fromLatin1(c.name) + " is a different chart layout. Click 'OK' to reset measurements");
            EXPECT_EQ(messages[0].flags, Platform::MsgOKCancelQuestion);
            EXPECT_TRUE(messages[0].title.isEmpty());
            // Asking the question does not touch the stored differences, whichever answer follows.
            EXPECT_EQ(CM::colours->deltaE[5], before); // the stored differences are untouched
            if (answer_ == Platform::MsgOK) {
                EXPECT_EQ(CM::targetname, QString::fromLatin1(c.name));
                EXPECT_EQ(control<QComboBox>(w, "targetlist")->currentIndex(), c.row);
                EXPECT_FALSE(CM::finished);
                EXPECT_FALSE(CM::colours->active[0]);
                EXPECT_TRUE(control<QLabel>(w, "PassFail")->text().isEmpty());
            } else {
                // Cancel puts back A's file, name, row, patch count and finished result.
                EXPECT_EQ(CM::currenttarget, QStringLiteral("a.vqk"));
                EXPECT_EQ(CM::targetname, QStringLiteral("Quorvanel ISO - Chart A"));
                EXPECT_EQ(control<QComboBox>(w, "targetlist")->currentIndex(), 0);
                EXPECT_EQ(CM::targetnumpatches, 12);
                EXPECT_TRUE(CM::finished);
                EXPECT_EQ(control<QLabel>(w, "PassFail")->text(), QStringLiteral("Pass"));
            }
            messages.clear();
        }
    }
}

TEST_F(Selection, ChartThatCannotBeLoadedIsReported)
{
    measureChartA();
    // Row 3's file was never written, so the load fails after currenttarget and the row have
    // already moved to it.
    pick(3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Cannot Load Chart"));
    EXPECT_EQ(messages[0].flags, Platform::MsgOKOnly);
    EXPECT_EQ(CM::currenttarget, QStringLiteral("gone.vqk"));
    EXPECT_EQ(control<QComboBox>(w, "targetlist")->currentIndex(), 3);
    // The name and the result stay those of chart A because no chart replaced them.
    EXPECT_EQ(CM::targetname, QStringLiteral("Quorvanel ISO - Chart A")); // nothing replaced it
    EXPECT_TRUE(CM::finished);
    EXPECT_EQ(control<QLabel>(w, "PassFail")->text(), QStringLiteral("Pass"));
}

TEST_F(Selection, CancelWithoutARowForThePreviousChartSelectsNothing)
{
    measureChartA();
    // The previous chart is not among the rows, so after Cancel there is no row to return to and
    // the combo box ends with no selection.
    CM::currenttarget = QStringLiteral("unlisted.vqk");
    ASSERT_TRUE(writeChart("unlisted.vqk", "Quorvanel ISO - Unlisted", 12, 2, {7, 8}));
    answer = Platform::MsgCancel;
    pick(4);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(control<QComboBox>(w, "targetlist")->currentIndex(), -1);
    EXPECT_EQ(CM::currenttarget, QStringLiteral("unlisted.vqk"));
    EXPECT_EQ(CM::targetname, QStringLiteral("Quorvanel ISO - Unlisted")); // the measurement's chart again
    EXPECT_TRUE(CM::finished);
}

TEST_F(Selection, NothingHappensWhileTheListsAreRebuilt)
{
    // With menusbuilt false, both change handlers return without acting, even when called
    // directly.
    w->menusbuilt = false;
    control<QComboBox>(w, "targetlist")->setCurrentIndex(4);
    w->targetlist_Change();
    w->printerlist_Change();
    EXPECT_EQ(CM::currenttarget, QStringLiteral("a.vqk"));
    EXPECT_EQ(CM::targetnumpatches, 12);
}

TEST_F(Selection, ProoferIsTakenFromTheChosenRow)
{
    // The empty proofer name gets no row, so three names make two rows and row 1 is Proofer 3.
    setProoferList({"Proofer 1", "", "Proofer 3"});
    w->updatelists();
    ASSERT_EQ(control<QComboBox>(w, "printerlist")->count(), 2);
    control<QComboBox>(w, "printerlist")->setCurrentIndex(1);
    control<QComboBox>(w, "printerlist")->activated(1);
    EXPECT_EQ(CM::currentprinter, QStringLiteral("Proofer 3"));
    EXPECT_EQ(CM::currenttarget, QStringLiteral("a.vqk"));
}

} // namespace

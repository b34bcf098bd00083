// The job dialog: what it shows and stores when it opens, and how it leaves.
#include "measuring_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class JobDialog : public MeasuringTest::Test {
protected:
    void SetUp() override
    {
        MeasuringTest::Test::SetUp();
        // Fixed chart, proofer, earlier job name and main-window position, so the dialog's fields
        // and placement can be compared exactly.
        ColourManager::targetname = QStringLiteral("Quorvanel ISO V3 - ISO Coated v2 (ECI)");
        ColourManager::currentprinter = QStringLiteral("Proofer A");
        ColourManager::jobname = QStringLiteral("earlier job");
        mw->move(100, 60);
    }
};

TEST_F(JobDialog, OpensHiddenWithTheTimeChartAndProofer)
{
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        // Each round needs a fresh dialog, because opening is what writes the timestamp and clears
        // the request.
        MeasuringTest::destroyDialogs();
        App::dateformat = format;
        App::windowtoopen = QStringLiteral("newmeasurementwindow");
        // Cleared, so the check below proves that opening writes timeread.
        ColourManager::timeread.clear();
        class newmeasurementwindow* w = newmeasurementwindow();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(App::windowtoopen, QString());
        // Long date, " : ", short time, whatever the date format says.
        const QString date = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
        // The same "long date : time" form is expected for all three date formats, so the dialog
        // ignores App::dateformat.
        EXPECT_TRUE(ColourManager::timeread.startsWith(date + QStringLiteral(" : ")));
        EXPECT_EQ(w->datetime->text(), ColourManager::timeread);
        EXPECT_EQ(w->chartstandard->text(), ColourManager::targetname);
        EXPECT_EQ(w->proofername->text(), QStringLiteral("Proofer A"));
        EXPECT_EQ(w->jobID->text(), QString());
        EXPECT_EQ(w->pos(), QPoint(224, 60));   // 100 + 124.5, fraction dropped
        EXPECT_EQ(w->size(), QSize(541, 179));
        EXPECT_TRUE(w->measure->isDefault());
        EXPECT_FALSE(w->cancel->isDefault());
        EXPECT_EQ(newmeasurementwindow(), w);
    }
}

TEST_F(JobDialog, LeavingWithoutMeasuringKeepsTheJobName)
{
    const std::pair<const char*, std::function<void(class newmeasurementwindow*)>> ways[] = {
        {"cancel", [](class newmeasurementwindow* w) { w->cancel->click(); }},
        {"escape", [](class newmeasurementwindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"close box", [](class newmeasurementwindow* w) { w->close(); }},
    };
    for (const auto& [what, leave] : ways) {
        SCOPED_TRACE(what);
        class newmeasurementwindow* w = newmeasurementwindow();
        w->show();
        // Taken after opening, to show that leaving does not rewrite the timestamp.
        const QString opened = ColourManager::timeread;
        // Typed text that every way out must drop, leaving the earlier job name in force.
        w->jobID->setText(QStringLiteral("typed, not taken"));
        leave(w);
        EXPECT_EQ(newmeasurementwindowIfExists(), nullptr);
        EXPECT_EQ(ColourManager::jobname, QStringLiteral("earlier job"));
        EXPECT_EQ(App::windowtoopen, QString());
        EXPECT_EQ(ColourManager::timeread, opened);
        // Event_Activate opens the window named in App::windowtoopen. With the request empty, no
        // measuring dialog appears.
        mw->Event_Activate();
        EXPECT_EQ(measurewindowIfExists(), nullptr);
    }
}

TEST_F(JobDialog, MeasureStoresTheNameAsTypedAndHandsOverToTheMeasuringDialog)
{
    // An empty name and a name with leading and trailing spaces are both stored exactly as typed,
    // without trimming.
    for (const QString& typed : {QString(), QStringLiteral("  Job 42 / proof 3  ")}) {
        SCOPED_TRACE(typed.toStdString());
        MeasuringTest::destroyDialogs();
        class newmeasurementwindow* w = newmeasurementwindow();
        w->show();
        w->jobID->setText(typed);
        QTest::keyClick(w->jobID, Qt::Key_Return);   // the default button
        EXPECT_EQ(newmeasurementwindowIfExists(), nullptr);
        EXPECT_EQ(ColourManager::jobname, typed);
        // Measure only leaves a request; the measuring dialog appears at the next Event_Activate,
        // which also clears the request.
        EXPECT_EQ(App::windowtoopen, QStringLiteral("measurewindow"));
        mw->Event_Activate();
        ASSERT_NE(measurewindowIfExists(), nullptr);
        EXPECT_TRUE(measurewindowIfExists()->isVisible());
        EXPECT_EQ(App::windowtoopen, QString());
    }
}

} // namespace

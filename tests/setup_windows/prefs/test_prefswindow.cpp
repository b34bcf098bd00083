// The preferences window: opening and placement, the two lists, OK in every combination of
// chart loading, finished measurement and layout, the refused tolerance texts, Cancel,
// Defaults, the language pop-up and the closing paths. A quit or a close that arrives inside
// a handler: tests/e2e/handlers.
#include "prefs_fixture.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/safefile.h"
#include "setup_windows/addprinterwindow.h"
#include "support/measured_chart.h"
#include "support/tolerance_notations.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>


using namespace PrefsTest;

namespace {

void setPreferenceSet()
{
    using namespace ColourManager;
    prefsprimarytolerance = 4.5f;
    prefspapertolerance = 2.25f;
    prefsaveragetolerance = 0.5f;
    prefsmaximumtolerance = 12.25f;
    prefsprimaryDHTolerance = 3.5f;
    prefsgreybalanceDHTolerance = 1.25f;
}

struct Layout {
    int32_t perRow, rows;
    bool operator==(const Layout&) const = default;
};

void selectChart(class Prefswindow* w, const QString& file)
{
    const int row = w->targetlist->findData(file);
    ASSERT_GE(row, 0) << file.toStdString();
    w->targetlist->setCurrentIndex(row);
}

} // namespace

TEST_F(Fixture, OpeningFillsPlacesAndShowsTheToleranceSetInForce)
{
    setPreferenceSet();
    struct Case {
        bool chartBox, isoBox;
        QStringList texts;   // PrimaryDE, PaperDE, AverageDE, MaximumDE, PrimaryDH, GreyBalanceDH
        bool deEnabled, dhEnabled;
    };
    const QStringList chart{"5.00", "3.00", "3.00", "6.00", "2.50", "1.50"};
    const QStringList prefs{"4.50", "2.25", ".50", "12.25", "3.50", "1.25"};
    const Case cases[] = {
        {true, true, chart, false, false},
        {true, false, chart, false, false},
        {false, true, prefs, true, true},
        {false, false, prefs, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chart box " << c.chartBox << ", ISO box " << c.isoBox);
        ColourManager::usecharttolerances = c.chartBox;
        ColourManager::useiso126477 = c.isoBox;
        App::loadchart(QStringLiteral("a.vqk"));
        class Prefswindow* w = open();
        ASSERT_TRUE(w && w->isVisible());
        EXPECT_EQ(w->usecharttolerances->isChecked(), c.chartBox);
        EXPECT_EQ(w->useiso126477->isChecked(), c.isoBox);
        const QList<QLineEdit*> fields{w->PrimaryDE, w->PaperDE, w->AverageDE, w->MaximumDE, w->PrimaryDH, w->GreyBalanceDH};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(fields[k]->text(), c.texts[k]) << fields[k]->objectName().toStdString();
            EXPECT_EQ(fields[k]->isEnabled(), k < 4 ? c.deEnabled : c.dhEnabled) << fields[k]->objectName().toStdString();
        }
        // Opening changes no shared value.
        EXPECT_EQ(ColourManager::usecharttolerances, c.chartBox);
        EXPECT_EQ(ColourManager::useiso126477, c.isoBox);
        destroyWindow();
    }

    // Placement: centred on the stored top (29 here, raised to 32) and on the main window's
    // left, which is never corrected.
    Windowpositions::mainwindowtop = 40;
    main.window.move(10, 40);
    App::dateformat = 2;
    class Prefswindow* w = open();
    EXPECT_EQ(w->pos(), QPoint(-14, 32));
    EXPECT_EQ(w->size(), QSize(838, 426));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(rows(w->datelist), (QStringList{"Day, Date & Time", "Day & Date", "No Date"}));
    EXPECT_EQ(w->datelist->currentIndex(), 2);
    EXPECT_EQ(w->companyname->text(), QStringLiteral("Acme"));
    // At most 32 characters, an emoji counting once.
    w->companyname->selectAll();
    w->companyname->insert(QStringLiteral("😀").repeated(40));
    EXPECT_EQ(w->companyname->text(), QStringLiteral("😀").repeated(32));
    EXPECT_EQ(rows(w->targetlist), (QStringList{"Quorvanel ISO A", "B", "C"}));
    EXPECT_EQ(w->targetlist->currentData().toString(), QStringLiteral("a.vqk"));
    EXPECT_EQ(rows(w->printerlist), (QStringList{"P1", "P2"}));
    EXPECT_EQ(w->printerlist->currentText(), QStringLiteral("P2"));
    EXPECT_EQ(rows(w->languagemenu), (QStringList{"English", "Italiano", "Norsk", "Português", "Español", "中文简体字"}));
    EXPECT_EQ(w->languagemenu->currentData().toString(), QStringLiteral("en"));
    EXPECT_TRUE(w->OK->isDefault());
    EXPECT_EQ(w->addprinterbutton->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w->focusWidget(), w->companyname);
}

TEST_F(Fixture, OpeningHidesTheSuggestionsWindow)
{
    bool shown = true;
    Windows::suggestionsVisible = [&] { return shown; };
    Windows::hideSuggestions = [&] { shown = false; };
    open();
    EXPECT_FALSE(shown);
}

TEST_F(Fixture, TheListsSelectTheCurrentEntryAndTakeItsLetterCase)
{
    using namespace ColourManager;
    struct Case {
        QString current, printer;
        QString selectedChart, selectedPrinter;
    };
    const Case cases[] = {
        {"gone.vqk", "nobody", "a.vqk", "P1"},   // not listed: the first row
        {"B.VQK", "p2", "b.vqk", "P2"},          // letter case ignored; the list's case wins
    };
    for (const Case& c : cases) {
        currenttarget = c.current;
        currentprinter = c.printer;
        class Prefswindow* w = open();
        EXPECT_EQ(w->targetlist->currentData().toString(), c.selectedChart);
        EXPECT_EQ(w->printerlist->currentText(), c.selectedPrinter);
        EXPECT_EQ(currenttarget, c.selectedChart);
        EXPECT_EQ(currentprinter, c.selectedPrinter);
        destroyWindow();
    }

    // Two proofers equal apart from letter case: the later one is selected.
    printers.at(2) = QStringLiteral("p1");
    totalprinters = 3;
    currentprinter = QStringLiteral("P1");
    class Prefswindow* w = open();
    EXPECT_EQ(w->printerlist->currentIndex(), 2);
    EXPECT_EQ(currentprinter, QStringLiteral("p1"));
}

TEST_F(Fixture, OkTable)
{
    using namespace ColourManager;
    struct Case {
        const char* name;
        const char* chosen;
        bool chartLoads;
        bool finishedBefore;
        const char* expectedTarget;
        bool finishedAfter;
    };
    const Case cases[] = {
        {"same layout, not finished", "b.vqk", true, false, "b.vqk", false},
        {"other layout, not finished", "c.vqk", true, false, "c.vqk", false},
        {"same layout, finished: re-evaluated", "b.vqk", true, true, "b.vqk", true},
        {"other layout, finished: reset", "c.vqk", true, true, "c.vqk", false},
        {"chart fails, not finished", "b.vqk", false, false, "a.vqk", false},
        {"chart fails, finished: kept on the old chart", "b.vqk", false, true, "a.vqk", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh start: chart A current and loaded, the starting state stored.
        env.writeFile(env.chartsFolder() + QStringLiteral("/b.vqk"), chartBytes(QStringLiteral("B"), 5, 1, 1.0, {2, 2, 4, 4}));
        ASSERT_TRUE(App::SetPreferences(false));
        ASSERT_EQ(currenttarget, QStringLiteral("a.vqk"));
        ASSERT_TRUE(App::loadchart(currenttarget));
        if (c.finishedBefore)
            finishMeasurement();
        else
            finished = false;
        const QByteArray before = storedPreferences();

        class Prefswindow* w = open();
        selectChart(w, QString::fromLatin1(c.chosen));
        w->printerlist->setCurrentIndex(0);
        w->companyname->setText(QStringLiteral("New Company"));
        w->usecharttolerances->setChecked(false);
        w->PrimaryDE->setText(QStringLiteral("7.25"));
        w->openpdf->setChecked(false);
        w->showsuggestion->setChecked(false);
        w->datelist->setCurrentIndex(1);
        if (!c.chartLoads)
            QFile::remove(env.chartsFolder() + QLatin1Char('/') + QString::fromLatin1(c.chosen));
        QTest::mouseClick(w->OK, Qt::LeftButton);
        QApplication::processEvents();

        EXPECT_EQ(PrefswindowIfExists(), nullptr);
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_EQ(currenttarget, QString::fromLatin1(c.expectedTarget));
        EXPECT_EQ(targetfilename, currenttarget);   // the chart in force is the current one
        EXPECT_EQ(currentprinter, c.chartLoads ? QStringLiteral("P1") : QStringLiteral("P2"));
        EXPECT_EQ(companyname, c.chartLoads ? QStringLiteral("New Company") : QStringLiteral("Acme"));
        EXPECT_EQ(prefsprimarytolerance, c.chartLoads ? 7.25f : 5.0f);
        EXPECT_EQ(App::openpdf, !c.chartLoads);
        EXPECT_FALSE(showsuggestions);   // stored whether or not the chart loads
        EXPECT_EQ(App::dateformat, 1);
        EXPECT_NE(storedPreferences(), before);   // written, measured or not
        EXPECT_EQ(finished, c.finishedAfter);
        EXPECT_EQ(colours->active.at(0), c.finishedAfter);
        if (c.finishedAfter) {   // differences against the chart in force
            EXPECT_FLOAT_EQ(colours->deltaE.at(0), currenttarget == QStringLiteral("b.vqk") ? 1.0f : 0.0f);
        }
        // What was written is what is in memory.
        App::SetPreferences(false);
        EXPECT_EQ(currenttarget, QString::fromLatin1(c.expectedTarget));
        // Back to the starting state for the next row.
        currenttarget = QStringLiteral("a.vqk");
        currentprinter = QStringLiteral("P2");
        companyname = QStringLiteral("Acme");
        prefsprimarytolerance = 5.0f;
        App::openpdf = true;
        showsuggestions = true;
        App::dateformat = 0;
        usecharttolerances = false;
        finished = false;
        store();
        boxes.clear();
    }
}

TEST_F(Fixture, RefusedToleranceTextsChangeNothing)
{
    using namespace ColourManager;
    const QString refused[] = {"abc", "0", "-1", "inf", "nan", "", "1e999", "0.00"};
    for (const QString& text : refused) {
        SCOPED_TRACE(text.toStdString());
        class Prefswindow* w = open();
        w->usecharttolerances->setChecked(false);
        selectChart(w, QStringLiteral("b.vqk"));
        w->companyname->setText(QStringLiteral("Other"));
        w->MaximumDE->setText(text);
        boxes.clear();
        QTest::mouseClick(w->OK, Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QStringLiteral("The value of \"Maximum ∆E\" is not valid. Please enter a number greater than 0."));
        EXPECT_EQ(PrefswindowIfExists(), w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(prefsmaximumtolerance, 6.0f);
        EXPECT_EQ(currenttarget, QStringLiteral("a.vqk"));
        EXPECT_EQ(companyname, QStringLiteral("Acme"));
        destroyWindow();
    }

    // Accepted notations, the one "#.00" writes included; a decimal comma where the
    // locale has one.
    const struct {
        QLocale locale;
        QString text;
        float value;
    } accepted[] = {{QLocale::c(), ".50", 0.5f}, {QLocale::c(), " 12.25 ", 12.25f}, {QLocale(QLocale::German), "2,5", 2.5f}};
    for (const auto& a : accepted) {
        QLocale::setDefault(a.locale);
        class Prefswindow* w = open();
        w->usecharttolerances->setChecked(false);
        w->PaperDE->setText(a.text);
        boxes.clear();
        QTest::mouseClick(w->OK, Qt::LeftButton);
        EXPECT_TRUE(boxes.isEmpty()) << a.text.toStdString();
        EXPECT_EQ(prefspapertolerance, a.value) << a.text.toStdString();
        destroyWindow();
    }

    // With the chart's tolerances in use the fields are not stored and not checked.
    QLocale::setDefault(QLocale::c());
    class Prefswindow* w = open();
    w->usecharttolerances->setChecked(true);
    w->PrimaryDE->setText(QStringLiteral("abc"));
    QTest::mouseClick(w->OK, Qt::LeftButton);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(PrefswindowIfExists(), nullptr);
}

// A group separator is refused under the locale of every interface language, so "1.000"
// typed on an Italian desktop never becomes a tolerance of 1000; a decimal in the locale's
// own notation is stored as typed.
TEST_F(Fixture, ToleranceTextsInTheUsersLocale)
{
    using namespace ColourManager;
    for (const TestSupport::ToleranceNotation& n : TestSupport::toleranceNotations()) {
        SCOPED_TRACE(std::string(n.locale) + " " + n.text.toStdString());
        QLocale::setDefault(QLocale(QString::fromLatin1(n.locale)));
        prefsmaximumtolerance = 6.0f;
        class Prefswindow* w = open();
        w->usecharttolerances->setChecked(false);
        w->MaximumDE->setText(n.text);
        boxes.clear();
        QTest::mouseClick(w->OK, Qt::LeftButton);
        if (n.value) {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(PrefswindowIfExists(), nullptr);
            EXPECT_EQ(prefsmaximumtolerance, static_cast<float>(*n.value));
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text,
                      QStringLiteral("The value of \"Maximum ∆E\" is not valid. Please enter a number greater than 0."));
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(prefsmaximumtolerance, 6.0f);
        }
        destroyWindow();
    }
}

TEST_F(Fixture, AStoredDateStyleWithoutARowIsKept)
{
    App::dateformat = 7;
    class Prefswindow* w = open();
    EXPECT_EQ(w->datelist->currentIndex(), -1);
    QTest::mouseClick(w->OK, Qt::LeftButton);
    EXPECT_EQ(App::dateformat, 7);
    App::dateformat = 0;
    App::SetPreferences(false);
    EXPECT_EQ(App::dateformat, 7);
}

namespace {

// The settings OK takes from the window when the chosen chart loads, as the program holds them.
struct Accepted {
    QString company, chart, proofer;
    float primaryDE, greyBalanceDH;
    bool operator==(const Accepted&) const = default;
};

Accepted accepted()
{
    using namespace ColourManager;
    return {companyname, currenttarget, currentprinter, prefsprimarytolerance, prefsgreybalanceDHTolerance};
}

std::ostream& operator<<(std::ostream& out, const Accepted& a)
{
    return out << a.company.toStdString() << ", " << a.chart.toStdString() << ", " << a.proofer.toStdString() << ", "
               << a.primaryDE << ", " << a.greyBalanceDH;
}

} // namespace

// OK stores what it accepted also with no measurement finished, so a later opening closed with
// Cancel keeps it. Cancel undoes only what acted at once in its own opening: a proofer added,
// the chart-tolerances box; the ISO box is not stored and keeps its change.
TEST_F(Fixture, CancelKeepsWhatTheLastOkAccepted)
{
    using namespace ColourManager;
    struct Case {
        const char* name;
        std::function<void(class Prefswindow*)> change;
        std::function<void(Accepted&)> expected;
    };
    const Case cases[] = {
        {"company name", [](class Prefswindow* w) { w->companyname->setText(QStringLiteral("New Company")); },
         [](Accepted& a) { a.company = QStringLiteral("New Company"); }},
        {"chart", [](class Prefswindow* w) { selectChart(w, QStringLiteral("c.vqk")); },
         [](Accepted& a) { a.chart = QStringLiteral("c.vqk"); }},
        {"proofer", [](class Prefswindow* w) { w->printerlist->setCurrentIndex(w->printerlist->findText(QStringLiteral("P1"))); },
         [](Accepted& a) { a.proofer = QStringLiteral("P1"); }},
        {"tolerances",
         [](class Prefswindow* w) {
             w->PrimaryDE->setText(QStringLiteral("7.25"));
             w->GreyBalanceDH->setText(QStringLiteral("1.75"));
         },
         [](Accepted& a) {
             a.primaryDE = 7.25f;
             a.greyBalanceDH = 1.75f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting state, stored, with no measurement.
        companyname = QStringLiteral("Acme");
        currenttarget = QStringLiteral("a.vqk");
        currentprinter = QStringLiteral("P2");
        TestSupport::setProoferList({QStringLiteral("P1"), QStringLiteral("P2")});
        usecharttolerances = false;
        useiso126477 = true;
        ASSERT_TRUE(App::loadchart(currenttarget));
        finished = false;
        store();
        Accepted expected = accepted();
        c.expected(expected);

        class Prefswindow* w = open();
        c.change(w);
        QTest::mouseClick(w->OK, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(PrefswindowIfExists(), nullptr);
        ASSERT_EQ(accepted(), expected);

        // Opened again: a proofer added and both option boxes clicked, then Cancel.
        w = open();
        addProofer(w, QStringLiteral("Cancelled Proofer"));
        ASSERT_EQ(totalprinters, 3);
        ASSERT_EQ(currentprinter, QStringLiteral("Cancelled Proofer"));
        w->usecharttolerances->setChecked(true);
        w->useiso126477->setChecked(false);
        QTest::mouseClick(w->Cancel, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(PrefswindowIfExists(), nullptr);
        EXPECT_EQ(accepted(), expected);
        EXPECT_EQ(targetfilename, expected.chart);   // the accepted chart is the one in force
        EXPECT_EQ(totalprinters, 2);
        EXPECT_FALSE(usecharttolerances);
        EXPECT_FALSE(useiso126477);

        // The preferences file read back holds the accepted values, without the proofer.
        companyname = currenttarget = currentprinter = QStringLiteral("other");
        prefsprimarytolerance = prefsgreybalanceDHTolerance = 9.0f;
        TestSupport::setProoferList({QStringLiteral("other")});
        ASSERT_TRUE(App::SetPreferences(false));
        EXPECT_EQ(accepted(), expected);
        EXPECT_EQ(totalprinters, 2);
        EXPECT_EQ(printers.at(0), QStringLiteral("P1"));
        EXPECT_EQ(printers.at(1), QStringLiteral("P2"));
        EXPECT_TRUE(boxes.isEmpty());
        destroyWindow();
    }
}

// Cancel discards this opening's own edits (a proofer added, the chart-tolerances box, the
// places Defaults reset) and nothing the run changed elsewhere and has not stored: the
// inspector hidden, the page setup chosen at a first Print Label, the window places, the
// language, the chart and proofer chosen in the main window, what an earlier opening closed
// with its close box did at once.
TEST_F(Fixture, CancelLeavesWhatTheRunChangedElsewhere)
{
    using namespace ColourManager;
    struct Case {
        const char* name;
        std::function<void()> change;   // made in the run after the last save
        std::function<void()> expectKept;
    };
    const Case cases[] = {
        {"inspector hidden", [] { App::infovisible = false; }, [] { EXPECT_FALSE(App::infovisible); }},
        {"page setup chosen",
         [] { App::pagesettings = QStringLiteral("<page setup chosen in this run, A5 landscape>"); },
         [] { EXPECT_EQ(App::pagesettings, QStringLiteral("<page setup chosen in this run, A5 landscape>")); }},
        {"window places",
         [] {
             Windowpositions::positions = {401, 102, 103, 104, 405, 606, false};
         },
         [] {
             const Windowpositions::Positions p = Windowpositions::positions;
             EXPECT_EQ(std::vector<int32_t>({p.mainwindowleft, p.mainwindowtop, p.infowindowleft, p.infowindowtop,
                                             p.suggestleft, p.suggesttop}),
                       std::vector<int32_t>({401, 102, 103, 104, 405, 606}));
         }},
        // A switch that failed keeps the chosen code in force until the next start.
        {"language", [] { Languages::langcode = QStringLiteral("it"); },
         [] { EXPECT_EQ(Languages::langcode, QStringLiteral("it")); }},
        {"chart and proofer chosen in the main window",
         [] {
             currenttarget = QStringLiteral("b.vqk");
             ASSERT_TRUE(App::loadchart(currenttarget));
             currentprinter = QStringLiteral("P1");
         },
         [] {
             EXPECT_EQ(currenttarget, QStringLiteral("b.vqk"));
             EXPECT_EQ(targetfilename, QStringLiteral("b.vqk"));
             EXPECT_EQ(currentprinter, QStringLiteral("P1"));
         }},
        // The window's close box keeps what acted at once.
        {"a proofer added in an earlier opening closed with its close box",
         [this] {
             class Prefswindow* earlier = open();
             addProofer(earlier, QStringLiteral("Kept Proofer"));
             earlier->close();
             QApplication::processEvents();
         },
         [] {
             EXPECT_EQ(totalprinters, 3);
             EXPECT_EQ(printers.at(2), QStringLiteral("Kept Proofer"));
             EXPECT_EQ(currentprinter, QStringLiteral("Kept Proofer"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeStartingState();
        App::infovisible = true;
        App::pagesettings.clear();
        Windowpositions::positions = {300, 200, 15, 200, 350, 700, false};
        Languages::langcode = QStringLiteral("en");
        store();
        const QByteArray stored = storedPreferences();
        c.change();
        const std::vector<QString> proofersBefore(printers.begin(), printers.begin() + totalprinters);

        class Prefswindow* w = open();
        addProofer(w, QStringLiteral("Cancelled Proofer"));
        QTest::mouseClick(w->defaults, Qt::LeftButton);   // resets the places, ticks the box
        ASSERT_TRUE(usecharttolerances);
        QTest::mouseClick(w->Cancel, Qt::LeftButton);
        QApplication::processEvents();

        EXPECT_EQ(PrefswindowIfExists(), nullptr);
        c.expectKept();
        EXPECT_EQ(std::vector<QString>(printers.begin(), printers.begin() + totalprinters), proofersBefore);
        EXPECT_FALSE(usecharttolerances);
        EXPECT_EQ(storedPreferences(), stored);   // Cancel writes nothing
        EXPECT_TRUE(boxes.isEmpty());
    }
}

// Cancel puts the chart in use back as it was when the window opened, also one accepted whose
// save failed, and keeps its measurement; a chart removed in the opening stays removed. A
// measurement is never left on another layout.
TEST_F(Fixture, CancelKeepsTheChartInUseAndNeverAMeasurementOnAnotherLayout)
{
    using namespace ColourManager;
    struct Case {
        const char* name;
        std::function<void()> before;                  // the chart in use, then measured
        std::function<void(class Prefswindow*)> inOpening;
        const char* chartAfter;                        // null: another chart of the folder
    };
    const Case cases[] = {
        {"accepted chart whose save failed",
         [this] {
             // Chart C is in use in memory while the stored preferences still name chart A, of
             // another layout.
             TestSupport::failWritesTo([](const QString&) { return true; });
             class Prefswindow* w = open();
             selectChart(w, QStringLiteral("c.vqk"));
             QTest::mouseClick(w->OK, Qt::LeftButton);
             ASSERT_EQ(boxes.size(), 1);   // the failed save was told
             SafeFile::systemCalls = {};
         },
         [](class Prefswindow* w) { selectChart(w, QStringLiteral("a.vqk")); }, "c.vqk"},
        {"chart in use removed",
         [] {},
         [](class Prefswindow* w) {
             selectChart(w, QStringLiteral("a.vqk"));
             QTest::mouseClick(w->removestandard, Qt::LeftButton);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeStartingState();
        c.before();
        const QString inUse = currenttarget;
        finishMeasurement();
        const Layout measured{targetnumpatches, targetnumrows};
        class Prefswindow* w = open();
        c.inOpening(w);
        QTest::mouseClick(w->Cancel, Qt::LeftButton);
        QApplication::processEvents();
        if (c.chartAfter) {
            EXPECT_EQ(currenttarget, QString::fromLatin1(c.chartAfter));
            EXPECT_EQ(currenttarget, inUse);
            EXPECT_TRUE(finished);
            EXPECT_TRUE(colours->active.at(0));
        } else {
            EXPECT_NE(currenttarget, inUse);
            EXPECT_TRUE(QFile::exists(env.chartsFolder() + QLatin1Char('/') + currenttarget));
        }
        EXPECT_EQ(targetfilename, currenttarget);   // the chart in use is the one in force
        if (finished) {
            EXPECT_EQ((Layout{targetnumpatches, targetnumrows}), measured);
        }
    }
}

// Defaults puts the chart's tolerances in force and the window shows it: the box ticked, the
// fields filled and disabled as the box's own handler does, a typed text replaced. OK then
// stores the option and leaves the preference set as it was.
TEST_F(Fixture, DefaultsPutTheChartTolerancesInForce)
{
    using namespace ColourManager;
    setPreferenceSet();
    class Prefswindow* w = open();
    ASSERT_FALSE(w->usecharttolerances->isChecked());
    w->PrimaryDH->setText(QStringLiteral("3.75"));
    QTest::mouseClick(w->defaults, Qt::LeftButton);
    EXPECT_TRUE(usecharttolerances);
    EXPECT_TRUE(w->usecharttolerances->isChecked());
    const QStringList chartA{"5.00", "3.00", "6.00", "3.00", "2.50", "1.50"};
    const QLineEdit* fields[] = {w->PrimaryDE, w->PaperDE, w->MaximumDE, w->AverageDE, w->PrimaryDH, w->GreyBalanceDH};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(fields[k]->text(), chartA.at(k)) << k;
        EXPECT_FALSE(fields[k]->isEnabled()) << k;
    }
    EXPECT_EQ(prefsprimarytolerance, 4.5f);   // the preference set keeps its values
    QTest::mouseClick(w->OK, Qt::LeftButton);
    EXPECT_TRUE(usecharttolerances);
    EXPECT_EQ(prefsprimarytolerance, 4.5f);
    EXPECT_EQ(prefsmaximumtolerance, 12.25f);
    EXPECT_EQ(prefsprimaryDHTolerance, 3.5f);
    EXPECT_EQ(PrimaryTolerance, 5.0f);
}

TEST_F(Fixture, ClickingAnOptionBoxReplacesTypedTolerances)
{
    using namespace ColourManager;
    setPreferenceSet();
    class Prefswindow* w = open();
    w->PaperDE->setText(QStringLiteral("9.99"));
    w->openpdf->setChecked(false);
    EXPECT_EQ(w->PaperDE->text(), QStringLiteral("9.99"));   // the PDF box acts only on OK
    EXPECT_TRUE(App::openpdf);
    w->useiso126477->setChecked(false);
    EXPECT_FALSE(useiso126477);
    EXPECT_EQ(w->PaperDE->text(), QStringLiteral("2.25"));
}

TEST_F(Fixture, LanguageSwitch)
{
    // The language in force, also in another letter case: nothing is asked.
    Languages::langcode = QStringLiteral("EN");
    class Prefswindow* w = open();
    EXPECT_EQ(w->languagemenu->currentIndex(), 0);
    QTest::mouseClick(w->OK, Qt::LeftButton);
    EXPECT_TRUE(boxes.isEmpty());

    // A stored code that is none of the six: English, the language in force, is shown, and
    // choosing another one asks to switch to it.
    Languages::langcode = QStringLiteral("fr");
    w = open();
    EXPECT_EQ(w->languagemenu->currentText(), QStringLiteral("English"));
    w->languagemenu->setCurrentIndex(1);
    answers << Platform::MsgCancel;
    QTest::mouseClick(w->OK, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, Languages::lang_msgbox_changelanguage());
    EXPECT_EQ(boxes[0].flags, Platform::MsgOKCancelStop);
    EXPECT_TRUE(boxes[0].title.isEmpty());
    EXPECT_EQ(Languages::langcode, QStringLiteral("fr"));   // cancelled: nothing changes
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(PrefswindowIfExists(), nullptr);

    // Confirmed: the settings are applied, the language switched, and the program ends
    // through its normal shutdown, which writes the new code.
    Languages::langcode = QStringLiteral("en");
    env.writeFile(env.env.resources() + QStringLiteral("/Languages/it.lproj/texts.json"),
                  "{\"Languages.lang_button_ok\": \"OK it\"}");
    boxes.clear();
    w = open();
    w->companyname->setText(QStringLiteral("Before Quit"));
    w->languagemenu->setCurrentIndex(1);
    QTest::mouseClick(w->OK, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(Languages::langcode, QStringLiteral("it"));
    EXPECT_EQ(TestSupport::readFile(env.file(QStringLiteral("language"))), QByteArray("it\n"));
    EXPECT_EQ(TestSupport::readFile(env.env.resources() + QStringLiteral("/en.lproj/texts.json")),
              QByteArray("{\"Languages.lang_button_ok\": \"OK it\"}"));
    EXPECT_EQ(ColourManager::companyname, QStringLiteral("Before Quit"));
    EXPECT_EQ(PrefswindowIfExists(), nullptr);
}

// The language lives in the package, shared by its users, the code in each user's
// preferences: another user's switch to Chinese leaves this user's stored English behind.
TEST_F(Fixture, TheMenuShowsTheLanguageInForceAndSwitchesToTheStoredOne)
{
    TestSupport::copyStoredLanguages(env.env.resources());
    ASSERT_TRUE(Languages::setlang(QStringLiteral("zh_CN")));   // the other user's switch
    Languages::langcode = QStringLiteral("en");
    Languages::loadActiveFolder();

    // Chinese is shown; kept, nothing is asked.
    class Prefswindow* w = open();
    EXPECT_EQ(w->languagemenu->currentText(), QStringLiteral("\u4e2d\u6587\u7b80\u4f53\u5b57"));
    QTest::mouseClick(w->OK, Qt::LeftButton);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(quits, 0);

    // English, the stored code, is asked for and switched to.
    w = open();
    w->languagemenu->setCurrentIndex(w->languagemenu->findData(QStringLiteral("en")));
    QTest::mouseClick(w->OK, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, Languages::lang_msgbox_changelanguage());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(Languages::langcode, QStringLiteral("en"));
    EXPECT_EQ(TestSupport::readFile(env.env.resources() + QStringLiteral("/en.lproj/texts.json")),
              TestSupport::readFile(env.env.resources() + QStringLiteral("/Languages/en.lproj/texts.json")));
    Languages::loadActiveFolder();
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("en"));
}

TEST_F(Fixture, EscapeClosesThroughTheClosePath)
{
    class Prefswindow* w = open();
    w->companyname->setText(QStringLiteral("typed"));
    ColourManager::companyname = QStringLiteral("in memory");   // Escape reads nothing back
    const int listsBefore = main.updatelistsCalls;
    QTest::keyClick(w->companyname, Qt::Key_Escape);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PrefswindowIfExists(), nullptr);
    EXPECT_EQ(main.updatelistsCalls, listsBefore + 1);   // the main window's pop-ups refreshed
    EXPECT_EQ(ColourManager::companyname, QStringLiteral("in memory"));

    // Any other key is left to the window: Return presses OK.
    w = open();
    w->companyname->setText(QStringLiteral("Returned"));
    QTest::keyClick(w->companyname, Qt::Key_Return);
    EXPECT_EQ(ColourManager::companyname, QStringLiteral("Returned"));
}

TEST_F(Fixture, MenuItemAndDeferredOpeningShowOneWindow)
{
    App::FilePreferences_Action();
    class Prefswindow* first = PrefswindowIfExists();
    ASSERT_TRUE(first && first->isVisible());
    Windows::showPrefswindow();   // what the main window's activation calls for "Prefswindow"
    EXPECT_EQ(PrefswindowIfExists(), first);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Windows::showPrefswindow();
    EXPECT_NE(PrefswindowIfExists(), nullptr);
    EXPECT_TRUE(PrefswindowIfExists()->isVisible());
}

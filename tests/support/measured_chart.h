// The colour engine's shared state for tests and benchmarks: put back to its start with
// two empty patch tables, or holding a measured chart set straight into it, for what shows
// or reports a measurement. Header only, so that a benchmark or fuzz target can use it
// without the test-support library.
#pragma once

#include "colour_engine/colourmanager.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace TestSupport {

// Every property at its initial value, and empty reference and measured tables, as the
// program has them after start-up before any chart is read.
inline void resetColourState()
{
    ColourManager::initialise();
    ColourManager::targetcolours = std::make_unique<colourvalues>();
    ColourManager::colours = std::make_unique<colourvalues>();
}

// Makes the chart list of the shared state: display name and file name per entry.
inline void setChartList(const std::vector<std::pair<QString, QString>>& charts)
{
    int i = 0;
    for (const auto& [name, file] : charts) {
        ColourManager::chartnames.at(i) = name;
        ColourManager::chartfilenames.at(i) = file;
        ++i;
    }
    ColourManager::knowncharts = i;
}

// Makes the proofer list of the shared state, one entry per name (an empty name too).
inline void setProoferList(const QStringList& names)
{
    int i = 0;
    for (const QString& n : names)
        ColourManager::printers.at(i++) = n;
    ColourManager::totalprinters = i;
}

// The usual ISO tolerances: primaries 5, paper 3, average 3, maximum 6, hue 2.5 and 1.5.
inline void setIsoTolerances()
{
    ColourManager::putInForce({.primary = 5.0f, .paper = 3.0f, .average = 3.0f, .maximum = 6.0f, .primaryDH = 2.5f,
                               .greyBalanceDH = 1.5f});
}

// The overall verdict and every criterion's verdict passed, or all failed.
inline void setEveryVerdict(bool passed)
{
    namespace CM = ColourManager;
    CM::passed = CM::paperpassed = CM::averagepassed = CM::maximumpassed = CM::greybalancedhpassed = passed;
    CM::cyandepassed = CM::magentadepassed = CM::yellowdepassed = CM::blackdepassed = passed;
    CM::cyandhpassed = CM::magentadhpassed = CM::yellowdhpassed = CM::blackdhpassed = passed;
}

// Measures every patch of the chart in force as exactly its reference value and evaluates
// the measurement, which is then finished. False when the evaluation refused it.
inline bool finishMeasurementAtReference()
{
    namespace CM = ColourManager;
    for (int i = 0; i < CM::numpatchesintarget; ++i) {
        CM::colours->L.at(i) = CM::targetcolours->L.at(i);
        CM::colours->a.at(i) = CM::targetcolours->a.at(i);
        CM::colours->b.at(i) = CM::targetcolours->b.at(i);
        CM::colours->active.at(i) = true;
    }
    if (!CM::recalculatede())
        return false;
    CM::finished = true;
    return true;
}

// A measured ISO chart of n patches: reference and measured values that differ per patch,
// the special patches in the first row, the ISO tolerances and every criterion passed.
inline void setMeasuredChart(int n)
{
    namespace CM = ColourManager;
    CM::targetcolours = std::make_unique<colourvalues>();
    CM::colours = std::make_unique<colourvalues>();
    colourvalues& t = *CM::targetcolours;
    colourvalues& m = *CM::colours;
    for (int i = 0; i < colourvalues::slotCount; ++i) {
        t.cyan[i] = (i * 10) % 101;
        t.magenta[i] = (i * 25) % 101;
        t.yellow[i] = (i * 40) % 101;
        t.black[i] = i % 2 ? 0 : 20;
        t.L[i] = 90.0 - i;
        t.a[i] = -60.0 + i * 1.5;
        t.b[i] = 50.0 - i * 1.25;
        m.L[i] = t.L[i] + 0.5;
        m.a[i] = t.a[i] - 0.25;
        m.b[i] = t.b[i] + 1.0;
        m.deltaE[i] = 0.01 * i + 1.0;
        m.deltaH[i] = 0.02 * i;
        t.Red[i] = m.Red[i] = (i * 37) % 256;
        t.Green[i] = m.Green[i] = (i * 91) % 256;
        t.Blue[i] = m.Blue[i] = (i * 53) % 256;
        m.active[i] = true;
    }
    CM::numpatchesintarget = n;
    CM::paperindex = 0;
    CM::cyanindex = 1;
    CM::magentaindex = 2;
    CM::yellowindex = 3;
    CM::blackindex = 4;
    CM::redindex = 5;
    CM::greenindex = 6;
    CM::blueindex = 7;
    CM::useiso126477 = true;
    CM::chartisocompatible = true;
    CM::demethod = QStringLiteral("deab");
    CM::jobname = QStringLiteral("Job 1");
    CM::companyname = QStringLiteral("Print Shop");
    CM::currentprinter = QStringLiteral("Proofer A");
    CM::timeread = QStringLiteral("Friday 3 May 2024 : 10:15");
    CM::targetname = QStringLiteral("Quorvanel ISO - Test");
    setIsoTolerances();
    CM::AverageDE = 1.25f;
    CM::MaximumDE = 1.72f;
    CM::averagegreybalanceDH = 0.75f;
    setEveryVerdict(true);
}

} // namespace TestSupport

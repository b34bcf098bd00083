// The chart definition reader: parse any bytes; an accepted chart is committed into the
// shared state, as the program does.
#include "app_shell/chartreader.h"
#include "app_shell/tolerancetext.h"
#include "colour_engine/colourmanager.h"
#include "support/measured_chart.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        TestSupport::resetColourState();
        return true;
    }();
    (void)ready;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ChartReader::Refusal why = ChartReader::Refusal::None;
    const std::optional<ChartReader::ChartData> chart = ChartReader::parse(bytes, &why);
    if (chart) {
        if (chart->patchCount() < 1 || chart->patchCount() > ChartFormat::maxPatches)
            __builtin_trap();   // the reader promised a geometry it checks
        for (float t : {chart->paperTolerance, chart->averageTolerance, chart->maximumTolerance, chart->primaryTolerance,
                        chart->primaryDHTolerance.value_or(1.0f), chart->greyDHTolerance.value_or(1.0f)})
            if (!isValidTolerance(t))
                __builtin_trap();   // nor is a damaged tolerance ever taken
        for (const ChartReader::PatchRecord& p : chart->patches)
            for (double ChartFormat::PatchValues::*field : ChartFormat::recordOrder)
                if (!std::isfinite(p.*field))
                    __builtin_trap();   // nor a reference value that is not a number
        ChartReader::commit(*chart, QStringLiteral("fuzz.vqk"));
    } else if (why == ChartReader::Refusal::None) {
        __builtin_trap();       // a refusal always says why
    }
    return 0;
}

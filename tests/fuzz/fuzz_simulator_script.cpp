// The simulated instrument's script and the chart file it names. The input holds the
// script, "@@@@", then the bytes of the chart "fuzz.vqk" in the script's chart folder.
#include "fuzz_support.h"

#include "platform/instrument_sim/sim_script.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::runFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = Fuzz::sections(data, size, 2);
    const QString root = Fuzz::runFolder().path();
    const QString chart = root + QStringLiteral("/fuzz.vqk");
    Fuzz::putFile(chart, parts.at(1));
    i1sim::Script script;
    std::string error;
    const std::string text(parts.at(0).constData(), static_cast<std::size_t>(parts.at(0).size()));
    const bool ok = i1sim::parseScript(text, QFile::encodeName(root).toStdString(), script, error);
    if (!ok && error.empty())
        __builtin_trap();   // a refused script always says which line
    std::vector<i1sim::Lab> row;
    for (int n = 0; n <= 3; ++n)
        i1sim::readChartRow(QFile::encodeName(chart).toStdString(), n, row, error);
    return 0;
}

#include "app_shell/chartreader.h"

#include "platform/safefile.h"

#include "app_shell/periodicyield.h"
#include "app_shell/tolerancetext.h"
#include "colour_engine/colourmanager.h"
#include "platform/binarystream.h"

#include <cmath>

namespace ChartReader {

using namespace ChartFormat;

namespace {

QLatin1String latin1(std::string_view text)
{
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

void yieldVia(void (*hook)())
{
    if (hook)
        hook();
}

bool isEndMark(const QByteArray& rest)
{
    const qsizetype n = static_cast<qsizetype>(endMark.size());
    return rest.size() == 1 + n && rest.at(0) == n && QLatin1String(rest.mid(1)).compare(latin1(endMark), Qt::CaseInsensitive) == 0;
}

// Reads the grey-balance block: count, numbers (1-based, turned into indexes) and the two
// hue tolerances. The file may lack the block altogether (it ends after the last patch
// record, or only the end mark follows): then there are no grey patches and no tolerances.
bool readGreyBlock(BinaryReader& in, const QByteArray& bytes, ChartData& chart, Refusal& why, void (*hook)())
{
    const QByteArray rest = bytes.mid(in.position());
    if (rest.isEmpty() || isEndMark(rest)) {
        chart.greyIndexes = std::vector<int32_t>(1, 0);
        chart.greyCount = 0;
        return true;
    }
    const int32_t count = in.readInt8();
    if (in.failed()) {
        why = Refusal::Truncated;
        return false;
    }
    if (count < 0 || count > maxGreyPatches) {
        why = Refusal::BadGreyCount;
        return false;
    }
    // The list's upper bound is the count, as the evaluation expects.
    std::vector<int32_t> indexes(static_cast<size_t>(count) + 1, 0);
    for (int32_t j = 0; j < count; ++j) {
        const int32_t number = in.readInt8();
        if (in.failed()) {
            why = Refusal::Truncated;
            return false;
        }
        if (number < 1 || number > chart.patchCount()) {
            why = Refusal::BadPatchNumber;
            return false;
        }
        indexes[static_cast<size_t>(j)] = number - 1;
        yieldVia(hook);
    }
    const float primaryDH = in.readSingle();
    const float greyDH = in.readSingle();
    if (in.failed()) {
        why = Refusal::Truncated;
        return false;
    }
    if (!isValidTolerance(primaryDH) || !isValidTolerance(greyDH)) {
        why = Refusal::BadTolerance;
        return false;
    }
    chart.greyIndexes = std::move(indexes);
    chart.greyCount = count;
    chart.primaryDHTolerance = primaryDH;
    chart.greyDHTolerance = greyDH;
    return true;
}

} // namespace

Family familyOf(const QString& name, const QString& version)
{
    if (version == QLatin1String("1.5")
        && (name.startsWith(QLatin1String("Agfa"), Qt::CaseInsensitive)
            || name.startsWith(QLatin1String("Quorvanel ISO"), Qt::CaseInsensitive)))
        return Family::IsoBlock;
    if (name.startsWith(QLatin1String("FMW"), Qt::CaseInsensitive))
        return Family::Fmw;
    if (name.startsWith(QLatin1String("IDEA"), Qt::CaseInsensitive))
        return Family::Idea;
    if (name.contains(QLatin1String("(Old)"), Qt::CaseInsensitive))
        return Family::Old;
    return Family::Other;
}

std::optional<ChartData> parse(const QByteArray& bytes, Refusal* why, void (*hook)())
{
    Refusal reason = Refusal::None;
    auto refuse = [&](Refusal r) -> std::optional<ChartData> {
        if (why)
            *why = r;
        return std::nullopt;
    };
    if (why)
        *why = Refusal::None;

    BinaryReader in(bytes);
    const QString header = QString::fromUtf8(in.readPStringBytes());
    if (in.failed() || !header.startsWith(latin1(magic), Qt::CaseInsensitive))
        return refuse(Refusal::BadHeader);

    ChartData chart;
    chart.version = header.right(versionChars);
    chart.name = QString::fromUtf8(in.readPStringBytes());
    chart.patchesPerRow = in.readInt8();
    chart.rows = in.readInt8();
    int32_t* special[specialPatches] = {&chart.cyanindex, &chart.magentaindex, &chart.yellowindex, &chart.blackindex,
                           &chart.paperindex};
    for (int32_t* index : special)
        *index = in.readInt8() - 1;
    chart.paperTolerance = in.readSingle();
    chart.averageTolerance = in.readSingle();
    chart.maximumTolerance = in.readSingle();
    chart.primaryTolerance = in.readSingle();
    if (in.failed())
        return refuse(Refusal::Truncated);
    // A tolerance no one could have typed (an infinite one passes every proof, one of 0 or
    // below fails it) is damage: the whole file is refused.
    for (float tolerance : {chart.paperTolerance, chart.averageTolerance, chart.maximumTolerance, chart.primaryTolerance})
        if (!isValidTolerance(tolerance))
            return refuse(Refusal::BadTolerance);

    if (chart.patchesPerRow < 1 || chart.rows < 1 || chart.patchCount() > maxPatches)
        return refuse(Refusal::BadGeometry);
    const int32_t n = chart.patchCount();
    for (int32_t* index : special)
        if (*index < 0 || *index > n - 1)
            return refuse(Refusal::BadPatchNumber);

    chart.patches.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        PatchRecord& p = chart.patches[static_cast<size_t>(i)];
        in.skip(reservedBytes);
        for (double PatchValues::*field : recordOrder)
            p.*field = in.readDouble();
        p.name = QString::fromLatin1(in.readPStringBytes());
        if (in.failed())
            return refuse(Refusal::Truncated);
        // A reference value that is not a number is damage: every difference measured
        // against it would be NaN, so the whole file is refused. Finite values stand as read.
        for (double PatchValues::*field : recordOrder)
            if (!std::isfinite(p.*field))
                return refuse(Refusal::BadReference);
        if (p.cyan == 100.0 && p.magenta == 100.0 && p.yellow == 0.0 && p.black == 0.0)
            chart.blueindex = i;
        if (p.yellow == 100.0 && p.magenta == 100.0 && p.cyan == 0.0 && p.black == 0.0)
            chart.redindex = i;
        if (p.cyan == 100.0 && p.yellow == 100.0 && p.magenta == 0.0 && p.black == 0.0)
            chart.greenindex = i;
        yieldVia(hook);
    }

    chart.family = familyOf(chart.name, chart.version);
    switch (chart.family) {
    case Family::IsoBlock:
    case Family::Idea:
        chart.isoCompatible = true;
        if (!readGreyBlock(in, bytes, chart, reason, hook))
            return refuse(reason);
        chart.profilename = chart.name.mid(16);
        break;
    case Family::Fmw: {
        chart.isoCompatible = true;
        // The block, when the file has one, names this chart's own grey patches (the 3.0a
        // wedge's differ from the 2.0a wedge's); older files without it get the 2.0a set.
        if (!readGreyBlock(in, bytes, chart, reason, hook))
            return refuse(reason);
        if (!chart.primaryDHTolerance) {
            if (n < 46)
                return refuse(Refusal::BadPatchNumber);
            chart.greyIndexes = std::vector<int32_t>{40, 41, 42, 43, 44, 45};
            chart.greyCount = 6;
        }
        chart.profilename = chart.name.mid(10);
        break;
    }
    case Family::Old:
        chart.profilename = chart.name.mid(16);
        break;
    case Family::Other:
        chart.profilename = chart.name.mid(10);
        break;
    }
    return chart;
}

void commit(const ChartData& chart, const QString& filename)
{
    using namespace ColourManager;
    if (!targetcolours)
        targetcolours = std::make_unique<colourvalues>();

    targetname = chart.name;
    targetnumpatches = chart.patchesPerRow;
    targetnumrows = chart.rows;
    numpatchesintarget = chart.patchCount();
    cyanindex = chart.cyanindex;
    magentaindex = chart.magentaindex;
    yellowindex = chart.yellowindex;
    blackindex = chart.blackindex;
    paperindex = chart.paperindex;
    chartpapertolerance = chart.paperTolerance;
    chartaveragetolerance = chart.averageTolerance;
    chartmaximumtolerance = chart.maximumTolerance;
    chartprimarytolerance = chart.primaryTolerance;
    targetfilename = filename;

    colourvalues& t = *targetcolours;
    for (int32_t i = 0; i < numpatchesintarget; ++i) {
        const PatchRecord& p = chart.patches.at(static_cast<size_t>(i));
        t.cyan.at(i) = p.cyan;
        t.magenta.at(i) = p.magenta;
        t.yellow.at(i) = p.yellow;
        t.black.at(i) = p.black;
        t.L.at(i) = p.L;
        t.a.at(i) = p.a;
        t.b.at(i) = p.b;
        t.name.at(i) = p.name;
    }
    // A chart without one of these patches marks it absent rather than keeping the index of
    // the chart read before.
    blueindex = chart.blueindex.value_or(absentIndex);
    redindex = chart.redindex.value_or(absentIndex);
    greenindex = chart.greenindex.value_or(absentIndex);

    chartisocompatible = chart.isoCompatible;
    if (chart.isoCompatible) {
        numgreybalancepatches = chart.greyCount;
        greypatchindex = *chart.greyIndexes;
        // A chart that carries no hue tolerances of its own takes the preference values
        // rather than whatever the previously read chart left behind.
        chartmaximumprimaryDHTolerance = chart.primaryDHTolerance.value_or(prefsprimaryDHTolerance);
        chartaveragegreybalanceDHTolerance = chart.greyDHTolerance.value_or(prefsgreybalanceDHTolerance);
    } else {
        numgreybalancepatches = 0;
    }
    profilename = chart.profilename;

    for (int32_t i = 0; i < numpatchesintarget; ++i) {
        convertlabtorgb(i, true);
        PeriodicYield::yield();
    }

    putInForce(toleranceSet(usecharttolerances));
}

bool isSafeChartFileName(const QString& filename)
{
    return !filename.isEmpty() && !filename.startsWith(QLatin1Char('.')) && !filename.contains(QLatin1Char('/'))
           && !filename.contains(QChar(0)) && !SafeFile::isWriteTemporary(filename);
}

} // namespace ChartReader

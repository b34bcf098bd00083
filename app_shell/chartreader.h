// Reading chart definition files into the shared measurement state. A file is parsed
// whole into a ChartData first; only an accepted chart is then committed, so a refused
// file never leaves the shared state half overwritten.
#pragma once

#include "platform/chartformat.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ChartReader {

struct PatchRecord : ChartFormat::PatchValues {
    QString name;
};

enum class Family { IsoBlock, Fmw, Idea, Old, Other };

struct ChartData {
    QString version;              // last three characters of the header
    QString name;                 // display name
    int32_t patchesPerRow = 0;
    int32_t rows = 0;
    int32_t cyanindex = 0, magentaindex = 0, yellowindex = 0, blackindex = 0, paperindex = 0;
    float paperTolerance = 0.0f, averageTolerance = 0.0f, maximumTolerance = 0.0f, primaryTolerance = 0.0f;
    std::vector<PatchRecord> patches;
    // Secondary colours found (last matching patch), absent when no patch matches.
    std::optional<int32_t> redindex, greenindex, blueindex;

    Family family = Family::Other;
    bool isoCompatible = false;
    // Grey-balance indexes (0-based) when the family sets them; absent leaves the list.
    std::optional<std::vector<int32_t>> greyIndexes;
    int32_t greyCount = 0;
    // The chart's own hue tolerances; absent when the file carries none.
    std::optional<float> primaryDHTolerance, greyDHTolerance;
    QString profilename;

    int32_t patchCount() const { return patchesPerRow * rows; }
};

enum class Refusal {
    None,
    BadHeader,        // not "ISOVelicant..."
    Truncated,        // ends before the last patch record (or inside the grey-balance block)
    BadGeometry,      // patches per row or rows below 1, or more than maxPatches patches
    BadPatchNumber,   // a special or grey-balance patch number outside 1..n
    BadGreyCount,     // grey-balance count outside 0..maxGreyPatches
    BadTolerance,     // a tolerance that is not finite or not above 0
    BadReference,     // a reference CMYK or Lab value of a patch that is not finite
};

// Parses the bytes of a chart definition file. Returns the chart, or nothing with the
// reason in *why. Never reads past the end of bytes. Calls yieldHook (when set) once per
// patch record and once per grey-balance number.
std::optional<ChartData> parse(const QByteArray& bytes, Refusal* why = nullptr, void (*yieldHook)() = nullptr);

// The family of a display name in a file of the given format version.
Family familyOf(const QString& name, const QString& version);

// Makes chart the loaded chart: geometry, special indexes, reference table (created when
// missing), display colours, family results and the tolerances in force.
void commit(const ChartData& chart, const QString& filename);

// A file name that may be looked up in the chart folder: not empty, not hidden, no path
// separator, no NUL, so that it can never reach outside the folder, and not a temporary of
// the write helper. What follows the last dot is never looked at.
bool isSafeChartFileName(const QString& filename);

} // namespace ChartReader

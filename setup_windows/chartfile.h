// Writing chart definition files (layout in platform/chartformat.h): written in a single
// pass and saved atomically.
#pragma once

#include "platform/chartformat.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace ChartFile {

using PatchRecord = ChartFormat::PatchValues;

struct Definition {
    QString name;                  // display name, at most 255 UTF-8 bytes
    int32_t patchesPerRow = 0;
    int32_t rows = 0;
    // 1-based patch numbers of the solids and the paper.
    int32_t cyan = 0, magenta = 0, yellow = 0, black = 0, paper = 0;
    // Chart tolerances, held as Doubles and stored as Singles.
    double paperTolerance = 0.0, averageTolerance = 0.0, maximumTolerance = 0.0, primaryTolerance = 0.0;
    std::vector<PatchRecord> patches;          // patchesPerRow * rows records
    std::vector<int32_t> greyNumbers;          // 1-based
    double primaryDHTolerance = 0.0, greyDHTolerance = 0.0;
};

// The file's bytes, or nothing (with the reason in *error) when the definition cannot be
// stored faithfully: a name over 255 bytes, a patch count outside 1..73 or not matching
// the geometry, more than 65 grey-balance patches, a patch number outside 1..n.
std::optional<QByteArray> encode(const Definition& chart, QString* error = nullptr);

// Writes bytes to path through a temporary file renamed into place: an existing file of
// that name stays whole until the new one is complete.
bool save(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace ChartFile

/*
 * Checks a chart definition and serialises it into the chart file's byte layout, then writes the
 * bytes through SafeFile. encode runs validate first, so no bytes come out for a chart whose name,
 * geometry, patch count or patch numbers break the format's limits. The layout is the header
 * string, the name, seven one-byte numbers, four tolerances as singles, one record per patch, the
 * counted grey numbers, two more tolerances and the end mark.
 */
#include "setup_windows/chartfile.h"

#include "platform/binarystream.h"
#include "platform/safefile.h"

namespace ChartFile {

using namespace ChartFormat;

namespace {

// Copies the bytes as they are; no character conversion takes place.
QByteArray latin1(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool validate(const Definition& chart, QString* error)
{
    if (chart.name.toUtf8().size() > maxNameBytes)
        return fail(error, QStringLiteral("The chart name is longer than %1 bytes").arg(maxNameBytes));
    // Multiplied in 64 bits so a large rows × patchesPerRow cannot overflow before it is compared
    // with maxPatches.
    const int64_t n = static_cast<int64_t>(chart.patchesPerRow) * chart.rows;
    if (chart.patchesPerRow < 1 || chart.rows < 1 || n > maxPatches)
        return fail(error, QStringLiteral("A chart holds 1 to %1 patches").arg(maxPatches));
    if (static_cast<int64_t>(chart.patches.size()) != n)
        return fail(error, QStringLiteral("The patch records do not match the chart geometry"));
    if (chart.greyNumbers.size() > static_cast<size_t>(maxGreyPatches))
        return fail(error, QStringLiteral("A chart holds at most %1 grey-balance patches").arg(maxGreyPatches));
    // Patch numbers are one-based: 4 per row by 3 rows allows 1 to 12, so 0 and 13 are rejected.
    auto inRange = [n](int32_t number) { return number >= 1 && number <= n; };
    for (int32_t number : {chart.cyan, chart.magenta, chart.yellow, chart.black, chart.paper})
        if (!inRange(number))
            return fail(error, QStringLiteral("Patch number %1 lies outside the chart").arg(number));
    for (int32_t number : chart.greyNumbers)
        if (!inRange(number))
            return fail(error, QStringLiteral("Grey-balance patch number %1 lies outside the chart").arg(number));
    return true;
}

} // namespace

std::optional<QByteArray> encode(const Definition& chart, QString* error)
{
    if (!validate(chart, error))
        return std::nullopt;

    BinaryWriter out;
    out.writePStringBytes(latin1(writtenHeader));
    out.writePStringBytes(chart.name.toUtf8());
    for (int32_t v : {chart.patchesPerRow, chart.rows, chart.cyan, chart.magenta, chart.yellow, chart.black, chart.paper})
        out.writeInt8(v);
    // Paper first, then average, maximum and primary.
    for (double v : {chart.paperTolerance, chart.averageTolerance, chart.maximumTolerance, chart.primaryTolerance})
        out.writeSingle(static_cast<float>(v));
    for (const PatchRecord& p : chart.patches) {
        out.writeInt32(reservedValue);
        // Fields are written in recordOrder, not in PatchRecord's declaration order.
        for (double PatchRecord::*field : recordOrder)
            out.writeDouble(p.*field);
        out.writePStringBytes(QByteArray()); // patch name, always empty
    }
    // One count byte; validate has already kept it within maxGreyPatches.
    out.writeInt8(static_cast<int32_t>(chart.greyNumbers.size()));
    for (int32_t number : chart.greyNumbers)
        out.writeInt8(number);
    // The two DH tolerances come after the grey list, apart from the other four.
    out.writeSingle(static_cast<float>(chart.primaryDHTolerance));
    out.writeSingle(static_cast<float>(chart.greyDHTolerance));
    out.writePStringBytes(latin1(endMark));
    return out.bytes();
}

bool save(const QString& path, const QByteArray& bytes, QString* error)
{
    return SafeFile::writeFileAtomically(path, bytes, error);
}

} // namespace ChartFile

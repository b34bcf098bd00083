/*
 * Turns a strip layout, a description and six tolerances into a chart file in a folder. build
 * names the chart and its file, checks both name lengths, has makeDefinition compute every patch's
 * Lab value through the caller's transform, then hands the definition to ChartFile for encoding
 * and writing. makeTransform makes that CMYK-to-Lab transform, creating the version 4 Lab profile
 * itself when none is passed. CheckedTransform wraps the transform so that a failed conversion
 * stops the build instead of storing Lab 0, 0, 0. Each step puts its reason in an optional error
 * string, which build collects in Result.detail beside a Status.
 */
#include "setup_windows/chartbuilder.h"

#include "app_shell/app.h"
#include "app_shell/periodicyield.h"
#include "colour_engine/colourmanager.h"

#include <cmath>

namespace ChartBuilder {

namespace {

// Passes every conversion on to the real transform and remembers whether any failed, since
// calculatelabfromcmyk answers a failure with Lab 0, 0, 0 like a computed value.
class CheckedTransform : public CMTransformMBS {
public:
    // Holds a reference, so the wrapped transform must outlive this object; makeDefinition keeps
    // it only for one call.
    explicit CheckedTransform(CMTransformMBS& inner) : inner_(inner) {}
    bool TransformMem(const void* input, void* output, unsigned int count) override
    {
        // The flag never resets: after one failed conversion failed() stays true for the rest of
        // this object's life.
        const bool ok = inner_.TransformMem(input, output, count);
        if (!ok)
            failed_ = true;
        return ok;
    }
    bool failed() const { return failed_; }

private:
    CMTransformMBS& inner_;
    bool failed_ = false;
};

// A null error pointer just drops the reason; callers test the return value instead.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

std::unique_ptr<CMProfileMBS> makeLabProfile()
{
    return LCMSMBS::CreateLab4Profile(labWhiteX, labWhiteY, labWhiteLuminance);
}

std::unique_ptr<CMTransformMBS> makeTransform(const CMProfileMBS& cmykProfile, QString* error)
{
    // This Lab profile is local and released on return; a caller that already holds a Lab profile
    // uses the second form instead.
    std::unique_ptr<CMProfileMBS> lab = makeLabProfile();
    if (!lab) {
        setError(error, QStringLiteral("The Lab profile cannot be created"));
        return nullptr;
    }
    return makeTransform(cmykProfile, *lab, error);
}

std::unique_ptr<CMTransformMBS> makeTransform(const CMProfileMBS& cmykProfile, const CMProfileMBS& labProfile,
                                              QString* error)
{
    // Rejected before Little CMS sees the profile, so a non-CMYK profile gets its own message.
    if (!cmykProfile.IsCMYK()) {
        setError(error, QStringLiteral("The profile is not a CMYK profile"));
        return nullptr;
    }
    // The text is thrown away here so that the text taken after a failed CreateTransform belongs
    // to this call.
    LCMSMBS::TakeLastError();
    std::unique_ptr<CMTransformMBS> transform = LCMSMBS::CreateTransform(
        cmykProfile, LCMSMBS::FormatCMYK16, labProfile, LCMSMBS::FormatLab16, transformIntent, transformFlags);
    if (!transform) {
        const QString why = LCMSMBS::TakeLastError();
        // When Little CMS leaves no reason, a generic one is given.
        setError(error, why.isEmpty() ? QStringLiteral("The colour transform cannot be created") : why);
    }
    return transform;
}

QString chartName(const StripLayout& layout, const QString& description)
{
    // No separator is inserted and the description is not trimmed, so a prefix "P" and description
    // " X" give "P X".
    return layout.prefix + description;
}

QString chartFileName(const QString& name)
{
    return App::legalisefilename(name) + QStringLiteral(".vqk");
}

// Both limits are in UTF-8 bytes; a name of exactly maxNameBytes passes the first test but fails
// the second, because ".vqk" adds four bytes unless legalising shortens it.
bool nameFits(const QString& name)
{
    return name.toUtf8().size() <= ChartFormat::maxNameBytes
           && chartFileName(name).toUtf8().size() <= ChartFormat::maxNameBytes;
}

std::optional<ChartFile::Definition> makeDefinition(const StripLayout& layout, const QString& name,
                                                    const Tolerances& tolerances, CMTransformMBS& transform,
                                                    QString* error)
{
    ChartFile::Definition chart;
    chart.name = name;
    chart.patchesPerRow = layout.patchesPerRow;
    chart.rows = layout.rows;
    chart.cyan = layout.cyan;
    chart.magenta = layout.magenta;
    chart.yellow = layout.yellow;
    chart.black = layout.black;
    chart.paper = layout.paper;
    chart.paperTolerance = tolerances.paper;
    chart.averageTolerance = tolerances.average;
    chart.maximumTolerance = tolerances.maximum;
    chart.primaryTolerance = tolerances.primary;
    chart.primaryDHTolerance = tolerances.primaryDH;
    chart.greyDHTolerance = tolerances.greyDH;

    CheckedTransform checked(transform);
    chart.patches.reserve(layout.patches.size());
    // Patches keep layout order; k + 1 makes the patch number in the message one-based.
    for (size_t k = 0; k < layout.patches.size(); ++k) {
        const std::array<int32_t, 4>& cmyk = layout.patches[k];
        const Labvalue lab = ColourManager::calculatelabfromcmyk(cmyk[0], cmyk[1], cmyk[2], cmyk[3], checked);
        // Tested after every patch, so the first failing patch is named and the value from a
        // failed call is never stored.
        if (checked.failed()) {
            setError(error, QStringLiteral("The colour transform failed for patch %1 (%2/%3/%4/%5)")
                                .arg(k + 1).arg(cmyk[0]).arg(cmyk[1]).arg(cmyk[2]).arg(cmyk[3]));
            return std::nullopt;
        }
        ChartFile::PatchRecord p;
        p.cyan = cmyk[0];
        p.magenta = cmyk[1];
        p.yellow = cmyk[2];
        p.black = cmyk[3];
        // The Singles widened, not rounded.
        p.L = static_cast<double>(lab.L);
        p.a = static_cast<double>(lab.a);
        p.b = static_cast<double>(lab.b);
        chart.patches.push_back(p);
        PeriodicYield::yield();
    }
    // Grey numbers are consecutive from greyFirst: greyFirst 10 with greyCount 3 gives 10, 11, 12;
    // a count of zero or less adds none. ChartFile::validate checks their range later.
    for (int32_t j = 0; j < layout.greyCount; ++j) {
        chart.greyNumbers.push_back(layout.greyFirst + j);
        PeriodicYield::yield();
    }
    return chart;
}

Result build(const StripLayout& layout, const QString& description, const Tolerances& tolerances,
             CMTransformMBS& transform, const QString& folder)
{
    Result result;
    result.chartName = chartName(layout, description);
    result.fileName = chartFileName(result.chartName);
    // The path is filled in before any check, so even a failed Result tells which file was meant.
    result.path = folder + QLatin1Char('/') + result.fileName;

    if (!nameFits(result.chartName)) {
        result.status = Status::NameTooLong;
        result.detail = QStringLiteral("The chart name is too long");
        return result;
    }
    const std::optional<ChartFile::Definition> chart =
        makeDefinition(layout, result.chartName, tolerances, transform, &result.detail);
    if (!chart) {
        result.status = Status::TransformFailed;
        return result;
    }
    const std::optional<QByteArray> bytes = ChartFile::encode(*chart, &result.detail);
    if (!bytes) {
        result.status = Status::NameTooLong;
        return result;
    }
    if (!ChartFile::save(result.path, *bytes, &result.detail)) {
        result.status = Status::WriteFailed;
        return result;
    }
    result.status = Status::Written;
    return result;
}

} // namespace ChartBuilder

// Building a chart definition: a strip layout, a description, six tolerances and a
// CMYK-to-Lab transform become a chart definition file in a folder. The add-standard
// window and the factory-chart generator both build charts through this.
#pragma once

#include "platform/lcms_kit.h"
#include "setup_windows/chartfile.h"
#include "setup_windows/striplayouts.h"

#include <QString>
#include <memory>
#include <optional>

namespace ChartBuilder {

// The version 4 Lab profile the reference values are computed in: white point as xyY,
// absolute colorimetric intent, no optimisation of the transform.
inline constexpr double labWhiteX = 0.345741;
inline constexpr double labWhiteY = 0.358666;
inline constexpr double labWhiteLuminance = 0.99;
inline constexpr unsigned int transformIntent = LCMSMBS::IntentAbsoluteColorimetric;
inline constexpr unsigned int transformFlags = LCMSMBS::FlagNoOptimize;

// The chart tolerances; the defaults are the add-standard window's.
struct Tolerances {
    double paper = 3.0;
    double average = 3.0;
    double maximum = 6.0;
    double primary = 5.0;
    double primaryDH = 2.5;
    double greyDH = 1.5;
};

// The version 4 Lab profile with the white point above; nullptr when it cannot be made.
std::unique_ptr<CMProfileMBS> makeLabProfile();

// The transform from a CMYK profile (16-bit CMYK in) to the version 4 Lab profile (16-bit
// Lab out); nullptr with the reason in *error when the profile is no CMYK profile or
// Little CMS refuses it. The first form makes its own Lab profile.
std::unique_ptr<CMTransformMBS> makeTransform(const CMProfileMBS& cmykProfile, QString* error = nullptr);
std::unique_ptr<CMTransformMBS> makeTransform(const CMProfileMBS& cmykProfile, const CMProfileMBS& labProfile,
                                              QString* error = nullptr);

// The stored chart name: the layout's prefix followed by the description as typed.
QString chartName(const StripLayout& layout, const QString& description);
// The chart's file name: the chart name made safe for file names, then ".vqk".
QString chartFileName(const QString& chartName);
// Whether the chart name fits its one-byte length and its file name the file system's
// 255 bytes.
bool nameFits(const QString& chartName);

// Every patch's reference Lab value through the transform. Nothing (with the reason in
// *error) when the transform fails for any patch: a chart is never written with made-up
// values.
std::optional<ChartFile::Definition> makeDefinition(const StripLayout& layout, const QString& chartName,
                                                    const Tolerances& tolerances, CMTransformMBS& transform,
                                                    QString* error = nullptr);

enum class Status { Written, NameTooLong, TransformFailed, WriteFailed };

struct Result {
    Status status = Status::WriteFailed;
    QString chartName;
    QString fileName;
    QString path;
    QString detail;   // the reason of a failure, in English
    bool ok() const { return status == Status::Written; }
};

// Builds the chart and writes it into folder under its file name. An existing file of
// that name is replaced only once the new one is complete.
Result build(const StripLayout& layout, const QString& description, const Tolerances& tolerances,
             CMTransformMBS& transform, const QString& folder);

} // namespace ChartBuilder

// Writes one chart definition file from a CMYK ICC profile and a strip layout, through the
// program's own chart-building code. Used to generate the factory charts.
//
//   quorvanel-chartgen --profile FILE --layout TAG --description TEXT --out FOLDER
//                      [--tolerances PAPER,AVERAGE,MAXIMUM,PRIMARY,PRIMARYDH,GREYDH]
#include "platform/lcms_kit.h"
#include "setup_windows/chartbuilder.h"
#include "setup_windows/striplayouts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>

namespace {

// Prints the message with the tool's name on stderr and returns 1, so `return fail(...)` is main's
// exit status.
int fail(const QString& text)
{
    std::fprintf(stderr, "quorvanel-chartgen: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a chart definition file from a CMYK profile and a strip layout."));
    parser.addHelpOption();
    const QCommandLineOption profileOpt(QStringLiteral("profile"), QStringLiteral("CMYK ICC profile."), QStringLiteral("file"));
    const QCommandLineOption layoutOpt(QStringLiteral("layout"), QStringLiteral("Strip layout tag."), QStringLiteral("tag"));
    const QCommandLineOption descriptionOpt(QStringLiteral("description"), QStringLiteral("Text after the layout's name prefix."),
                                            QStringLiteral("text"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Folder the chart is written to."), QStringLiteral("folder"));
    const QCommandLineOption tolOpt(QStringLiteral("tolerances"),
                                    QStringLiteral("Paper, average, maximum, primary dE, primary dH, grey-balance dH."),
                                    QStringLiteral("list"));
    parser.addOptions({profileOpt, layoutOpt, descriptionOpt, outOpt, tolOpt});
    // process() deals with --help and with unknown options itself, ending the program there.
    parser.process(app);

    // --description is optional; without it the builder gets an empty text.
    if (!parser.isSet(profileOpt) || !parser.isSet(layoutOpt) || !parser.isSet(outOpt))
        return fail(QStringLiteral("--profile, --layout and --out are required"));

    // The lookup is by tag and gives null for an unknown tag. The error then lists every known tag
    // in quotes, so a mistyped tag can be corrected from the message.
    const StripLayout* layout = StripLayouts::find(parser.value(layoutOpt));
    if (!layout) {
        QStringList tags;
        for (const StripLayout& l : StripLayouts::all())
            tags << QLatin1Char('"') + l.tag + QLatin1Char('"');
        return fail(QStringLiteral("unknown layout; one of %1").arg(tags.join(QStringLiteral(", "))));
    }

    // Without --tolerances the builder gets a default-constructed Tolerances.
    ChartBuilder::Tolerances tolerances;
    if (parser.isSet(tolOpt)) {
        // The list is split on commas, so each value must use a point as its decimal separator.
        // For example, "1.5, 2, 5, 3, 1, 1" gives six parts, and trimming removes the spaces after
        // the commas.
        const QStringList parts = parser.value(tolOpt).split(QLatin1Char(','));
        if (parts.size() != 6)
            return fail(QStringLiteral("--tolerances takes six numbers"));
        double v[6];
        for (int i = 0; i < 6; ++i) {
            bool ok = false;
            // The C locale reads every value the same way whatever the machine's locale is, so
            // "2,5" can never be taken as 2.5.
            v[i] = QLocale::c().toDouble(parts[i].trimmed(), &ok);
            if (!ok)
                return fail(QStringLiteral("not a number: %1").arg(parts[i]));
        }
        // The values go in the order the help text gives: paper, average, maximum, primary dE,
        // primary dH, grey-balance dH.
        tolerances = ChartBuilder::Tolerances{v[0], v[1], v[2], v[3], v[4], v[5]};
    }

    const std::unique_ptr<CMProfileMBS> profile = CMProfileMBS::OpenFile(parser.value(profileOpt));
    if (!profile)
        return fail(QStringLiteral("cannot read the profile %1").arg(parser.value(profileOpt)));
    QString why;
    // On failure makeTransform fills `why`, which is passed on unchanged as the error.
    const std::unique_ptr<CMTransformMBS> transform = ChartBuilder::makeTransform(*profile, &why);
    if (!transform)
        return fail(why);

    const QString out = parser.value(outOpt);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(out))
        return fail(QStringLiteral("cannot create %1").arg(out));
    const ChartBuilder::Result r =
        ChartBuilder::build(*layout, parser.value(descriptionOpt), tolerances, *transform, out);
    if (!r.ok())
        return fail(r.detail);
    // On success stdout receives a single line: the written file's name and the profile's name,
    // separated by a tab.
    std::printf("%s\t%s\n", qPrintable(r.fileName), qPrintable(profile->Name()));
    return 0;
}

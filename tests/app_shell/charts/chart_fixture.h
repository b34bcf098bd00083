// Hand-made chart definition bytes for the reader and library tests, built field by field
// so that every field can be set to a wrong value.
#pragma once

#include "colour_engine/colourmanager.h"
#include "support/chart_bytes.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace ChartFixture {

using Chart = TestSupport::ChartBytes;

// True only when the file opens for writing and every byte is written. QFile's WriteOnly truncates
// an existing file, so a fixture can overwrite a chart of the same name.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Everything a chart load can touch, as one comparable text.
inline QString sharedStateDump()
{
    using namespace ColourManager;
    // Every field goes into one list joined by '|'. Two dumps are equal only when every listed
    // field matches, so comparing a dump from before a load with one from after shows whether the
    // load touched any of them.
    QStringList s;
    s << targetname << targetfilename << profilename
      << QString::number(targetnumpatches) << QString::number(targetnumrows) << QString::number(numpatchesintarget)
      << QString::number(paperindex) << QString::number(cyanindex) << QString::number(magentaindex)
      << QString::number(yellowindex) << QString::number(blackindex) << QString::number(redindex)
      << QString::number(greenindex) << QString::number(blueindex) << QString::number(numgreybalancepatches)
      << QString::number(chartisocompatible);
    for (int32_t g : greypatchindex)
        s << QString::number(g);
    // Floats are written with nine significant digits, enough to tell any two distinct floats
    // apart, so even a tiny tolerance change alters the dump.
    for (float v : {PrimaryTolerance, PaperTolerance, AverageTolerance, MaximumTolerance, maximumprimaryDHTolerance,
                    averagegreybalanceDHTolerance, chartprimarytolerance, chartpapertolerance, chartaveragetolerance,
                    chartmaximumtolerance, chartmaximumprimaryDHTolerance, chartaveragegreybalanceDHTolerance})
        s << QString::number(v, 'g', 9);
    // Without a target colour table the dump ends after the tolerances.
    if (targetcolours) {
        const colourvalues& t = *targetcolours;
        // Each colour slot becomes one field of fourteen space-separated values: CMYK, Lab, XYZ,
        // RGB and the patch name.
        for (int i = 0; i < colourvalues::slotCount; ++i)
            s << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14")
                     .arg(t.cyan[i]).arg(t.magenta[i]).arg(t.yellow[i]).arg(t.black[i]).arg(t.L[i]).arg(t.a[i])
                     .arg(t.b[i]).arg(t.X[i]).arg(t.Y[i]).arg(t.Z[i]).arg(t.Red[i]).arg(t.Green[i]).arg(t.Blue[i])
                     .arg(t.name[i]);
    }
    return s.join(QLatin1Char('|'));
}

} // namespace ChartFixture

// Hand-made chart definition bytes for the reader and library tests, built field by field
// so that every field can be set to a wrong value.
#pragma once

#include "colour_engine/colourmanager.h"
#include "platform/binarystream.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace ChartFixture {

struct Chart {
    QByteArray header = "ISOVelicant1.5";
    QString name = QStringLiteral("Quorvanel ISO - Test");
    int ppr = 3;
    int rows = 2;
    int special[5] = {1, 2, 3, 4, 5};   // cyan, magenta, yellow, black, paper (1-based)
    float tolerances[4] = {3.0f, 3.5f, 6.5f, 5.5f};   // paper, average, maximum, primary
    // C, M, Y, K, L, a, b per patch; filled by defaultPatches() when empty.
    std::vector<std::array<double, 7>> patches;
    std::optional<std::vector<int>> grey = std::vector<int>{4, 5, 6};
    float primaryDH = 2.25f;
    float greyDH = 1.25f;
    bool endMark = true;

    std::vector<std::array<double, 7>> patchList() const
    {
        if (!patches.empty())
            return patches;
        std::vector<std::array<double, 7>> list;
        for (int i = 0; i < ppr * rows && i < 200; ++i)
            list.push_back({double(i % 5) * 10.0, double(i % 3) * 20.0, double(i % 4) * 25.0, 0.0, 90.0 - i,
                            double(i) - 5.0, 3.0 - i});
        return list;
    }

    QByteArray bytes() const
    {
        BinaryWriter w;
        w.writePStringBytes(header);
        w.writePString(name);
        w.writeInt8(ppr);
        w.writeInt8(rows);
        for (int v : special)
            w.writeInt8(v);
        for (float t : tolerances)
            w.writeSingle(t);
        for (const auto& p : patchList()) {
            w.writeInt32(0x5A5A5A5A);
            for (double v : p)
                w.writeDouble(v);
            w.writePStringBytes(QByteArray());
        }
        if (grey) {
            w.writeInt8(static_cast<int>(grey->size()));
            for (int g : *grey)
                w.writeInt8(g);
            w.writeSingle(primaryDH);
            w.writeSingle(greyDH);
        }
        if (endMark)
            w.writePStringBytes("EOF");
        return w.bytes();
    }
};

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Everything a chart load can touch, as one comparable text.
inline QString sharedStateDump()
{
    using namespace ColourManager;
    QStringList s;
    s << targetname << targetfilename << profilename
      << QString::number(targetnumpatches) << QString::number(targetnumrows) << QString::number(numpatchesintarget)
      << QString::number(paperindex) << QString::number(cyanindex) << QString::number(magentaindex)
      << QString::number(yellowindex) << QString::number(blackindex) << QString::number(redindex)
      << QString::number(greenindex) << QString::number(blueindex) << QString::number(numgreybalancepatches)
      << QString::number(chartisocompatible);
    for (int32_t g : greypatchindex)
        s << QString::number(g);
    for (float v : {PrimaryTolerance, PaperTolerance, AverageTolerance, MaximumTolerance, maximumprimaryDHTolerance,
                    averagegreybalanceDHTolerance, chartprimarytolerance, chartpapertolerance, chartaveragetolerance,
                    chartmaximumtolerance, chartmaximumprimaryDHTolerance, chartaveragegreybalanceDHTolerance})
        s << QString::number(v, 'g', 9);
    if (targetcolours) {
        const colourvalues& t = *targetcolours;
        for (int i = 0; i < colourvalues::slotCount; ++i)
            s << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14")
                     .arg(t.cyan[i]).arg(t.magenta[i]).arg(t.yellow[i]).arg(t.black[i]).arg(t.L[i]).arg(t.a[i])
                     .arg(t.b[i]).arg(t.X[i]).arg(t.Y[i]).arg(t.Z[i]).arg(t.Red[i]).arg(t.Green[i]).arg(t.Blue[i])
                     .arg(t.name[i]);
    }
    return s.join(QLatin1Char('|'));
}

} // namespace ChartFixture

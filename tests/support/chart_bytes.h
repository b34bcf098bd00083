// Chart definition bytes built field by field, so that every field can be set, also to a
// wrong value. The defaults make a valid 3 x 2 chart with grey balance.
#pragma once

#include "platform/binarystream.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

namespace TestSupport {

struct ChartBytes {
    QByteArray header = "ISOVelicant1.5";
    QString name = QStringLiteral("Quorvanel ISO - Test");
    int ppr = 3;
    int rows = 2;
    int special[5] = {1, 2, 3, 4, 5};   // cyan, magenta, yellow, black, paper (1-based)
    float tolerances[4] = {3.0f, 3.5f, 6.5f, 5.5f};   // paper, average, maximum, primary
    // C, M, Y, K, L, a, b per patch; when empty, patchList() makes ppr x rows of them.
    std::vector<std::array<double, 7>> patches;
    std::optional<std::vector<int>> grey = std::vector<int>{4, 5, 6};
    float primaryDH = 2.25f;
    float greyDH = 1.25f;
    bool endMark = true;
    int32_t reserved = 0x5A5A5A5A;   // the four bytes before each patch, which readers skip

    // perRow x rows patches whose reference values step through the Lab space from firstL
    // down, cyan to black at patches 2 to 5 and the paper at patch 1, no grey balance, the
    // usual tolerances.
    static ChartBytes stepped(const QString& name, int perRow, int rows, double firstL)
    {
        ChartBytes c;
        c.name = name;
        c.ppr = perRow;
        c.rows = rows;
        const int special[5] = {2, 3, 4, 5, 1};
        std::copy(std::begin(special), std::end(special), c.special);
        const float tolerances[4] = {3.0f, 3.0f, 6.0f, 5.0f};
        std::copy(std::begin(tolerances), std::end(tolerances), c.tolerances);
        c.grey = std::vector<int>{};
        c.primaryDH = 2.5f;
        c.greyDH = 1.5f;
        for (int i = 0; i < perRow * rows; ++i)
            c.patches.push_back({double(i % 5) * 20.0, double(i % 3) * 40.0, double(i % 4) * 25.0, 0.0,
                                 firstL - i, i % 7 * 5.0 - 15.0, i % 6 * 6.0 - 18.0});
        return c;
    }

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

    QByteArray bytes() const { return writer().bytes(); }

    BinaryWriter writer() const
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
            w.writeInt32(reserved);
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
        return w;
    }
};

} // namespace TestSupport

// The bytes of a main preferences file ("Preferenced181") in the current format, field by
// field, for tests and benchmarks that start the program with stored preferences. Header
// only, on the platform's binary writer alone, so that a benchmark can use it too.
#pragma once

#include "platform/binarystream.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace TestSupport {

struct StoredPreferences {
    QString company = QStringLiteral("Acme Proofing");
    QString chart = QStringLiteral("Quorvanel ISO - ISO Coated v2 (ECI).vqk");
    bool chartTolerances = true;
    // Primary, paper, maximum, average, as the file orders them.
    double tolerances[4] = {5.0, 3.0, 6.0, 3.0};
    QString printer = QStringLiteral("Proofer");
    QStringList printers{QStringLiteral("Proofer")};
    bool infoVisible = false;
    bool openPdf = true;
    bool suggestions = true;
    double primaryDH = 2.5;
    double greyBalanceDH = 1.5;
    int dateFormat = 0;
    QString language = QStringLiteral("en");
    bool endMark = true;

    QByteArray bytes() const { return writer().bytes(); }

    BinaryWriter writer() const
    {
        BinaryWriter w;
        w.writePString(QStringLiteral("1.4"));
        w.writePString(company);
        w.writePString(chart);
        w.writeBoolean(chartTolerances);
        for (double t : tolerances)
            w.writeDouble(t);
        w.writePString(printer);
        w.writeInt8(static_cast<int>(printers.size()));
        for (const QString& p : printers)
            w.writePString(p);
        w.writeBoolean(infoVisible);
        w.writePString(QString());   // the field no version has used
        w.writeBoolean(openPdf);
        w.writeBoolean(suggestions);
        w.writeDouble(primaryDH);
        w.writeDouble(greyBalanceDH);
        w.writeInt8(dateFormat);
        w.writePString(language);
        if (endMark)
            w.writePString(QStringLiteral("EOF"));
        return w;
    }
};

} // namespace TestSupport

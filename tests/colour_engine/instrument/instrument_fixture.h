// A temporary package whose Frameworks folder holds the simulated instrument library, the
// simulator's script in the temporary user folder, and the simulator's own report functions
// (call log, overlapping calls, calls made without the instrument lock). Beeps and message
// boxes are recorded. Every kit call must hold the instrument lock: one that did not fails
// the test when the environment ends.
#pragma once

#include "support/test_support.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <ostream>
#include <vector>

namespace InstrumentTest {

struct LabTriple {
    double L, a, b;
};

// Bytes of a chart definition file with the given geometry and reference values (row after
// row); the other fields hold plausible values.
QByteArray chartBytes(const QString& name, int perRow, int rows, const std::vector<LabTriple>& labs);

// The kit's own answer to the connection test, asked under the instrument lock as the layer
// asks it.
int32_t rawIsConnected();

class SimEnvironment {
public:
    // Installs the simulator into the temporary package (unless withSimulator is false).
    explicit SimEnvironment(bool withSimulator = true);
    ~SimEnvironment();

    QString frameworkFolder() const;  // <package>/Frameworks/i1C.framework
    QString scriptPath() const;
    QString chartsFolder() const;

    // Writes the script and makes the simulator read it now.
    void setScript(const QString& text);
    void removeScript();
    void writeChart(const QString& fileName, const QByteArray& bytes);

    // The simulator's calls since the last clearLog(), one a line.
    QStringList callLog();
    void clearLog();
    int maxConcurrentCalls();
    // The kit calls made without the instrument lock since the last time asked.
    QStringList takeUnlockedCalls();
    QString scriptError();
    void reload();
    // Holds the simulator's clock (or lets it go): the button's wait and a calibration's
    // time then pass only as advanceClock moves it. Let go when the environment ends.
    void holdClock(bool hold = true);
    void advanceClock(double seconds);

    int beeps = 0;
    QStringList messages;
    TestSupport::TempEnvironment env;

private:
    QLibrary simulator_;
};

} // namespace InstrumentTest

// Readable texts in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// The main window tests' set-up plus the simulated instrument bound through the real kit:
// the simulator library in a temporary package, its script in the temporary user folder,
// its call log, counted beeps and a chart with chosen reference values loaded as the chart
// in force.
#pragma once

#include "../main_window_fixture.h"

#include "main_window/calibratewindow.h"
#include "main_window/measurewindow.h"
#include "main_window/newmeasurementwindow.h"

#include <QLibrary>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <QStringList>
#include <ostream>
#include <vector>

namespace MeasuringTest {

struct Lab {
    double L, a, b;
};

// "scan lab" line of a script from the given values.
QString scanLine(const std::vector<Lab>& values);

// Deletes the three dialogs of the measuring road (and the other windows of the folder).
void destroyDialogs();

class Test : public MainWindowFixture::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the simulator's script (plugging the instrument in) and makes it read it now.
    void setScript(const QString& text);
    // Removes the script: no instrument attached.
    void removeScript();
    // The simulator's calls since the last clearLog(), one a line.
    QStringList callLog();
    void clearLog();
    int count(const QString& callPrefix);
    // Holds the simulator's clock (or lets it go): the button's wait and a calibration's
    // time then pass only as advanceClock moves it. Let go when the test ends.
    void holdClock(bool hold = true);
    void advanceClock(double seconds);
    // Presses the dialog's Calibrate button with the simulator's clock held. Once the worker
    // waits inside the calibration, during() runs and the clock moves on by the calibration's
    // seconds; the press then returns as the dialog handles the result. False when during()
    // never ran (the calibration was not reached, or the press did not wait for it).
    bool calibrateWhile(class calibratewindow* w, double seconds, const std::function<void()>& during);

    // Writes a chart definition of perRow x rows patches with the given reference values
    // (row after row), makes it the only chart and loads it through the main window.
    void loadChart(int perRow, int rows, const std::vector<Lab>& labs);
    // The reference value of patch i of the chart in force.
    Lab reference(int i) const;
    // A connected, calibrated instrument that delivers these scans; its button is pressed
    // pressAfter seconds after the first poll.
    void attachCalibrated(const QString& scans, double pressAfter = 600);

    class mainwindow* mw = nullptr;
    int beeps = 0;

private:
    QLibrary simulator_;
};

} // namespace MeasuringTest

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

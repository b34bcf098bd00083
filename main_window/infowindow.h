// The colour inspector: a small floating window that shows the values of the patch under
// the mouse on the main window's patch chart. One instance at a time, created on first use.
#pragma once

#include "app_shell/uikit.h"

#include <QColor>
#include <QWidget>

class QLabel;

class infowindow : public QWidget {
public:
    QLabel* StaticText5 = nullptr;
    QLabel* C = nullptr;
    QLabel* M = nullptr;
    QLabel* Y = nullptr;
    QLabel* K = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* expectedl = nullptr;
    QLabel* expecteda = nullptr;
    QLabel* expectedb = nullptr;
    QLabel* measuredlabel = nullptr;
    QLabel* actualL = nullptr;
    QLabel* actuala = nullptr;
    QLabel* actualb = nullptr;
    QLabel* deltaelabel = nullptr;
    QLabel* deltaE = nullptr;
    QLabel* deltaelabel1 = nullptr;
    QLabel* deltaH = nullptr;
    UiKit::Canvas* sample = nullptr;

    // Shows patch i of the chart in force (the filling step of the chart's mouse move).
    void fill(int i);
    // Shows the last patch filled again from the shared state (after the measurement has
    // been discarded, its measured values must not stay on show).
    void refill();

    void Event_Open();
    void Event_Activate();
    void Event_CancelClose();

    // The getter's work.
    static infowindow* instance();
    static infowindow* existingInstance();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    infowindow();
    void paintSample(QPainter& g);

    // The last fill's sample: the reference colour, and the measured colour in the top
    // right triangle of a measured patch.
    int filledPatch_ = -1;   // the patch last filled, -1 before the first
    bool sampleFilled_ = false;
    QColor sampleReference_{255, 255, 255};
    bool sampleMeasured_ = false;
    QColor sampleMeasuredColour_{255, 255, 255};
};

// The single colour inspector, created and opened when none exists.
infowindow* infowindow();
// The inspector when it exists, without creating it.
class infowindow* infowindowIfExists();

// The calibration dialog: asks for the instrument on its calibration plate, calibrates it on
// a worker thread while the event loop keeps running, shows the outcome and, on success,
// enables measuring. One instance at a time; closing it discards the instance.
#pragma once

#include "app_shell/uikit.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;
class CalibrateThread;

// An indeterminate progress wheel: spokes that turn while it is visible.
class ProgressWheel : public QWidget {
public:
    explicit ProgressWheel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* turn_ = nullptr;
    int step_ = 0;
};

class calibratewindow : public QDialog {
public:
    ~calibratewindow() override;

    // A calibration has succeeded since the dialog opened; the next press only confirms.
    bool calibratepressed = false;

    // Controls, in creation order.
    QPushButton* calibratebutton = nullptr;
    QPushButton* cancelbutton = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* calibrationresult = nullptr;
    ProgressWheel* ProgressWheel1 = nullptr;
    UiKit::Canvas* calibratecanvas = nullptr;

    void Event_Open();
    void calibratecanvas_Open();
    void calibratebutton_Action();
    void cancelbutton_Action();
    // The typed key as text; Escape (character 27) closes. Never reports a key as handled.
    bool Event_KeyDown(const QString& key);
    void Event_Close();

    // How long a calibration may take before it counts as failed (milliseconds). A worker
    // that answers later is left to end by itself and its result is ignored.
    static inline int calibrationTimeoutMs = 120000;

    // Waits for every calibration worker that is still running (the program is ending), each
    // no longer than its time-out from its start, and gives up one that runs beyond it; a
    // worker is never destroyed while it runs.
    static void waitForWorkers();

    // The getter's work.
    static calibratewindow* instance();
    static calibratewindow* existingInstance();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    calibratewindow();
    void showFailure();

    bool calibrating_ = false;
};

// The single calibration dialog, created, opened and shown when none exists.
calibratewindow* calibratewindow();
// The calibration dialog when it exists, without creating it.
class calibratewindow* calibratewindowIfExists();

// The job dialog: takes the job name or identifier, shows the date and time, the chart and
// the proofer, and hands over to the measuring dialog through the window-opening protocol.
// One instance at a time, created hidden; the protocol shows it.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class newmeasurementwindow : public QDialog {
public:
    ~newmeasurementwindow() override;

    // Controls, in creation (and tab) order.
    QLabel* StaticText1 = nullptr;
    QLineEdit* jobID = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* datetime = nullptr;
    QLabel* StaticText3 = nullptr;
    QLabel* chartstandard = nullptr;
    QPushButton* measure = nullptr;
    QPushButton* cancel = nullptr;
    QLabel* StaticText4 = nullptr;
    QLabel* proofername = nullptr;

    void Event_Open();
    void measure_Action();
    void cancel_Action();

    // The getter's work.
    static newmeasurementwindow* instance();
    static newmeasurementwindow* existingInstance();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    newmeasurementwindow();
};

// The single job dialog, created (hidden) and opened when none exists.
newmeasurementwindow* newmeasurementwindow();
// The job dialog when it exists, without creating it.
class newmeasurementwindow* newmeasurementwindowIfExists();

// The first-run window: takes the company name, the first proofer and the chart to work
// with, stores them, writes the preferences and brings up the main window.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class setdefaultswindow : public QDialog {
public:
    setdefaultswindow();

    QLineEdit* companyname = nullptr;
    QLineEdit* printername = nullptr;
    QComboBox* targetlist = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* cancel = nullptr;

    void Event_Open();
    void OK_Action();
    void cancel_Action();
    void Event_Close();

    // The chart preselected when it is in the list.
    static constexpr const char* preselectedChart = "Quorvanel ISO - ISO Coated v2 (ECI).vqk";

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool opened_ = false;
    bool closeAllowed_ = false;   // set by OK and Cancel, the only ways to close it
};

// The single first-run window, created on first use.
class setdefaultswindow* setdefaultswindow();

// The first-run window: takes the company name, the first proofer, the chart to work with
// and the interface language, stores them, writes the preferences and brings up the main
// window with the colour inspector. It is left by OK, Cancel or Escape only; Cancel, Escape
// and a confirmed language switch end the program.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

class setdefaultswindow : public QDialog {
public:
    setdefaultswindow();

    QLineEdit* companyname = nullptr;
    QLineEdit* printername = nullptr;
    QComboBox* targetlist = nullptr;
    QComboBox* languagemenu = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* cancel = nullptr;

    void OK_Action();
    void cancel_Action();
    void languagemenu_Open();
    void Event_Close();
    // The window's key event; key is the typed text, character 27 for Escape. False for every
    // key, so each key goes on to its usual handling.
    bool Event_KeyDown(const QString& key);
    void Event_Open();

    // The chart preselected when it is in the list (letter case ignored).
    static constexpr const char* preselectedChart = "Quorvanel ISO - ISO Coated v2 (ECI).vqk";

    // The message for names that are too short, one line per name, the proofer first; empty
    // when both names are long enough. Characters count as typed: nothing is trimmed.
    static QString nameMessages(const QString& proofer, const QString& company);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The chosen chart's file name, or the empty text when the list has no row.
    QString chosenChart() const;
    // Stores the typed names and the chart in the shared state: the one proofer becomes the
    // whole proofer list.
    void storeChoices(const QString& chart);
    // Ends the program through the ordinary shutdown.
    void quitProgram();

    bool open_ = false;   // Event_Open ran for the current showing
};

// The single first-run window, created on first use.
class setdefaultswindow* setdefaultswindow();

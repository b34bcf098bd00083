// The main window: proofer and chart choice, instrument status, action buttons, the patch
// chart and the tables of measured values, tolerances and verdicts. One instance exists;
// everything reaches it through the getter mainwindow().
#pragma once

#include "app_shell/uikit.h"
#include "app_shell/windows.h"

#include <QMainWindow>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

class mainwindow : public QMainWindow, public MainWindowServices {
public:
    ~mainwindow() override;

    // Properties.
    bool ali1Connected = false; // connection state seen by the last instrument poll
    bool menusbuilt = false;    // false while updatelists rebuilds the two pop-ups

    // The client area: the controls' coordinates are relative to it, and its size is what
    // the window's width and height mean (the menu bar, where one is shown, lies above it).
    QWidget* client() const { return client_; }
    int clientWidth() const override;
    int clientHeight() const;

    // Event handlers and operations.
    void Chart_Paint(QPainter& g);
    void Chart_MouseMove(int X, int Y);
    void targetlist_Change();
    void printerlist_Change();
    void Event_Open();
    void setwidth() override;
    void updatelists() override;
    void updatemainwindow() override;
    void updatetolerances() override;
    void notePositions() override;

    // Instrument monitoring and action buttons (mainwindow_instrument.cpp).
    void alI1ConnectionStatusCanvas_Paint(QPainter& g);
    void Canvas2_Paint(QPainter& g);
    void alCalibrateButton_Action();
    void alMeasureButton_Action();
    void printresults_Action();
    void Timer1_Action();

    // Lifecycle and the window-opening protocol (mainwindow_instrument.cpp).
    void Event_Activate();
    bool Event_CancelClose(bool appQuitting);
    void Event_Close();
    void Event_EnableMenuItems();
    void Event_Minimize();
    void Event_Restore();

    // What the shell and other windows use.
    QWidget* widget() override { return this; }
    void setPrintResultsEnabled(bool enabled) override;
    void setMeasureButtonEnabled(bool enabled) override;
    void refresh(bool eraseBackground) override;
    QString resultText(const char* field) const override;

    // The window's design size; the controls' anchors refer to it.
    static constexpr int designWidth = 790;
    static constexpr int designHeight = 434;

    // The getter's work: the instance, built when none exists. It opens (Event_Open) when it
    // is first shown, which start-up does once the preferences are read.
    static class mainwindow* instance();
    static class mainwindow* existingInstance();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool opened_ = false;
    mainwindow();
    void buildControls();
    void bindInstrumentHandlers();
    void setClientSize(int width, int height);
    void clearResults();

    // Controls, in creation order. Each carries its field name as objectName; other windows
    // reach them only through the operations above, tests by that name.
    QGroupBox* boxlayout = nullptr;
    UiKit::Canvas* Chart = nullptr;

    QGroupBox* boxeyeone = nullptr;
    UiKit::Canvas* alI1ConnectionStatusCanvas = nullptr;
    QLabel* isconnected = nullptr;

    QGroupBox* boxpassfail = nullptr;
    QLabel* PassFail = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* StaticText3 = nullptr;
    QLabel* StaticText4 = nullptr;
    QLabel* primarypasslabel = nullptr;
    QLabel* avepasslabel = nullptr;
    QLabel* maxpasslabel = nullptr;
    QLabel* paperpasslabel = nullptr;
    QLabel* StaticText6 = nullptr;
    QLabel* primarydhlabelpass = nullptr;
    QLabel* StaticText7 = nullptr;
    QLabel* greybalancedhlabelpass = nullptr;

    QGroupBox* boxmeasurementstolerances = nullptr;
    QLabel* averagelabel = nullptr;
    QLabel* Maximumlabel = nullptr;
    QLabel* PaperLabel = nullptr;
    QLabel* CyanDE = nullptr;
    QLabel* MagentaDE = nullptr;
    QLabel* YellowDE = nullptr;
    QLabel* CyanLabel = nullptr;
    QLabel* MagentaLabel = nullptr;
    QLabel* YellowLabel = nullptr;
    QLabel* BlackLabel = nullptr;
    QLabel* BlackDE = nullptr;
    QLabel* AverageDE = nullptr;
    QLabel* MaximumDE = nullptr;
    QLabel* paperDE = nullptr;
    QLabel* AverageTolerance = nullptr;
    QLabel* MaximumTolerance = nullptr;
    QLabel* PaperTolerance = nullptr;
    QLabel* BlackTolerance = nullptr;
    QLabel* demethodlabel = nullptr;
    QLabel* tolmessage = nullptr;
    QLabel* tol11 = nullptr;
    QLabel* tol111 = nullptr;
    QLabel* PaperLabel21 = nullptr;
    QLabel* greybalanceDHTol = nullptr;
    QLabel* greybalanceDH = nullptr;
    QLabel* tol1111 = nullptr;
    QLabel* CyanDH = nullptr;
    QLabel* MagentaDH = nullptr;
    QLabel* YellowDH = nullptr;
    QLabel* BlackDH = nullptr;
    QLabel* PaperLabel11 = nullptr;
    QLabel* CyanTolerance = nullptr;
    QLabel* MagentaTolerance = nullptr;
    QLabel* YellowTolerance = nullptr;
    QLabel* CyanDHTol = nullptr;
    QLabel* MagentaDHTol = nullptr;
    QLabel* YellowDHTol = nullptr;
    QLabel* BlackDHTol = nullptr;

    QGroupBox* boxchartsettings = nullptr;
    QLabel* standardlabel = nullptr;
    QLabel* StaticText5 = nullptr;
    QComboBox* targetlist = nullptr;
    QComboBox* printerlist = nullptr;

    QGroupBox* boxactions = nullptr;
    QPushButton* alCalibrateButton = nullptr;
    QPushButton* alMeasureButton = nullptr;
    QPushButton* printresults = nullptr;

    UiKit::Canvas* Canvas2 = nullptr;
    QTimer* Timer1 = nullptr;

    QWidget* client_ = nullptr;
    UiKit::Anchors anchors_;
    bool closing_ = false;   // the window is closing: activations open nothing
};

// The single main window, built and opened on first use.
class mainwindow* mainwindow();
// The main window when it exists, without creating it.
class mainwindow* mainwindowIfExists();

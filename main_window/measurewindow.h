// The measuring dialog: leads the operator through one measurement of the control strip and
// reads it from the instrument one row at a time. Opening it starts a new measurement. One
// instance at a time; closing it discards the instance and ends its button polling.
#pragma once

#include "app_shell/uikit.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

class measurewindow : public QDialog {
public:
    ~measurewindow() override;

    // Controls, in creation order.
    QLabel* StaticText1 = nullptr;
    QLabel* pleasemeasure = nullptr;
    QTimer* detector = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* measuremessage = nullptr;
    QLabel* StaticText3 = nullptr;
    QLabel* chartname = nullptr;
    QPushButton* cancelbutton = nullptr;
    UiKit::Canvas* measurecanvas = nullptr;

    // The 10 ms poll of the instrument's button.
    void detector_Action();
    void cancelbutton_Action();
    void measurecanvas_Open();
    void Event_Activate();
    // Every key is consumed (True); Escape discards the measurement and closes.
    bool Event_KeyDown(const QString& key);
    void Event_Open();
    // Reads the row ColourManager::currentrow from the instrument and reports the outcome.
    void Measure();

    // True while a row is being read. The instrument polls do nothing then, so a read is
    // never nested inside another.
    static bool reading() { return reading_; }
    // True while a measuring dialog is still opening (its reset of the measurement lets the
    // event loop run). The instrument polls leave the button alone then, so no row is read
    // before the dialog asks for row 1.
    static bool opening() { return opening_; }

    // The getter's work.
    static measurewindow* instance();
    static measurewindow* existingInstance();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    measurewindow();
    void failRow(int32_t code);

    bool opened_ = false;   // Event_Open has run to its end
    static inline bool reading_ = false;
    static inline bool opening_ = false;
};

// The single measuring dialog, created, opened and shown when none exists.
measurewindow* measurewindow();
// The measuring dialog when it exists, without creating it.
class measurewindow* measurewindowIfExists();

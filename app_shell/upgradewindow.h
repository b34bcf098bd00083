// The upgrade window: shown while the preferences of an older generation are taken over;
// it shows the release notes and is dismissed once the store has finished.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPlainTextEdit;
class QPushButton;

class upgradewindow : public QDialog {
public:
    upgradewindow();

    // Switches from the waiting state to the finished state.
    void finish();

    QLabel* message = nullptr;
    QProgressBar* ProgressWheel1 = nullptr;
    QPlainTextEdit* readmetext = nullptr;
    QPushButton* OK = nullptr;

    void Event_Open();
    void OK_Action();
    void Event_Close();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    bool closed_ = false;
};

// The single upgrade window, made (and shown) on first use; a closed window is made anew.
class upgradewindow* upgradewindow();
// The window when one is open, else nullptr; never makes one.
class upgradewindow* upgradewindowIfAny();

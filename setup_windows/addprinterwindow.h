// The add-proofer dialog: one name field; OK adds the name to the proofer list and makes it
// the current proofer, or tells why the name cannot be taken.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class addprinterwindow : public QDialog {
public:
    addprinterwindow();

    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
    QLabel* StaticText1 = nullptr;
    QLineEdit* printername = nullptr;
    QLabel* StaticText2 = nullptr;

    void OK_Action();
    void Cancel_Action();
    void Event_Open();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool opened_ = false;
};

// The single add-proofer dialog, created on first use; closing it destroys it.
class addprinterwindow* addprinterwindow();
// The dialog when one exists, without creating it.
class addprinterwindow* addprinterwindowIfExists();

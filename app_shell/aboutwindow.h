// The about window: product name, credits, version line and the connected instrument's
// serial number beside the about picture. An Option (Alt) click on the picture lists the
// instrument's current settings.
#pragma once

#include <QDialog>
#include <QWidget>

class QLabel;
class QPushButton;

class aboutwindow : public QDialog {
public:
    aboutwindow();

    QLabel* StaticText2 = nullptr;
    QLabel* StaticText3 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QLabel* serialno = nullptr;
    QLabel* StaticText4 = nullptr;
    QLabel* version = nullptr;
    QWidget* aboutcanvas = nullptr;

    void Event_Open();
    void aboutcanvas_Open();
    // keyboard: the modifier keys held at the click; Alt is the Option key.
    bool aboutcanvas_MouseDown(int X, int Y, Qt::KeyboardModifiers keyboard);
    void PushButton1_Action();

    // The option keys listed by an Option-click, in the order shown.
    static const QStringList& optionKeys();
};

// The open about window, or a new one when none is open.
class aboutwindow* aboutwindow();

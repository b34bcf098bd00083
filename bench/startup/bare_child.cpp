// A bare Qt program: shows one empty window, prints "ready" once it is shown, then quits.
#include "ready.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(790, 434);
    window.show();
    QTimer poll;
    sayReadyWhen(poll, [&window] { return window.isVisible(); });
    return app.exec();
}

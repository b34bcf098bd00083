// A bare Qt program: shows one empty window, prints "ready" at its first painted frame, then quits.
#include "ready.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(790, 434);
    window.show();
    const auto ready = sayReadyAtFirstPaint([&window] { return &window; });
    return app.exec();
}

// A bare Qt program: shows one empty window, prints "ready" once it is shown, then quits.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(790, 434);
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&window] {
        if (window.isVisible()) {
            std::printf("ready\n");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    });
    poll.start(0);
    return app.exec();
}

// A bare Qt program whose window shows text: one titled group box holding a bold label.
// It pays what any window with text pays before it can be laid out (the font configuration,
// the font database, the first font engines), so it marks how far the bare window's figure
// is from what a window with text can reach. Prints "ready" at its first painted
// frame, then quits.
#include "ready.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(790, 434);
    auto* box = new QGroupBox(QStringLiteral("Results"), &window);
    box->setGeometry(10, 10, 300, 200);
    auto* label = new QLabel(QStringLiteral("Pass"), box);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setGeometry(10, 30, 200, 20);
    window.show();
    const auto ready = sayReadyAtFirstPaint([&window] { return &window; });
    return app.exec();
}

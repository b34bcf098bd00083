// Writes the report's Lab diagram picture:
//   quorvanel-labdiagram <output.tif>
// The committed resources/package/Labdiagram.tif is this program's output.
#include "tools/labdiagram.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvanel-labdiagram <output.tif>\n");
        return 2;
    }
    const QImage image = LabDiagram::render();
    QString error;
    if (image.isNull() || !LabDiagram::writeTiff(image, QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], qPrintable(error));
        return 1;
    }
    return 0;
}

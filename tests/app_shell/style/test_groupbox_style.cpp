// Group boxes drawn by the program's style over Fusion. Each drawing runs in a child process of
// its own: whether an image-format plugin gets loaded can only be seen in a process that has
// loaded none before, whatever order the tests run in.
#include "app_shell/deferredicons.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QProcess>
#include <QStringList>
#include <QStyleFactory>
#include <QVersionNumber>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Whether any image-format plugin is loaded into this process.
bool imageFormatPluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// Titled or not, with a check box or not.
const struct {
    const char* title;
    bool checkable;
} boxes[] = {{"Results", false}, {"", false}, {"Results", true}, {"", true}};

QImage drawBox(int i, QStyle* style)
{
    QGroupBox box(QString::fromLatin1(boxes[i].title));
    if (style)
        box.setStyle(style);
    box.setCheckable(boxes[i].checkable);
    box.resize(180, 90);
    return box.grab().toImage();
}

void report(const char* key, const QString& value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

// Child: draws every kind of box with the program's style over Fusion as on the Qt version
// given, then with Fusion alone, and reports whether plugins were loaded before and after the
// program's style drew, and which boxes Fusion alone draws differently.
int drawGroupBoxes(int argc, char** argv, const QString& qtVersion)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new DeferredIconStyle(QStyleFactory::create(QStringLiteral("Fusion")), qtVersion));
    report("plugins_before", QString::number(imageFormatPluginsLoaded()));
    std::vector<QImage> drawn;
    for (int i = 0; i < int(std::size(boxes)); ++i)
        drawn.push_back(drawBox(i, nullptr));
    report("plugins_after", QString::number(imageFormatPluginsLoaded()));
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QStringList differ;
    for (int i = 0; i < int(std::size(boxes)); ++i) {
        if (drawBox(i, fusion.get()) != drawn[i])
            differ << QStringLiteral("%1/%2").arg(QString::fromLatin1(boxes[i].title)).arg(boxes[i].checkable);
    }
    report("differ", differ.isEmpty() ? QStringLiteral("none") : differ.join(QLatin1Char(',')));
    return 0;
}

struct Drawn {
    int exitCode = -1;   // -2 after a crash, -1 after a time-out
    std::map<std::string, std::string> facts;
};

Drawn drawInChild(const QString& qtVersion)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--draw-group-boxes"), qtVersion});
    Drawn run;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            run.facts[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
    }
    return run;
}

// Qt 6.4's Fusion reads its group-box picture with the image reader's format detection.
bool runsOnQt64()
{
    const QVersionNumber version = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
    return version.majorVersion() == 6 && version.minorVersion() == 4;
}

} // namespace

// On the Qt it runs on, the program's style draws every box as Fusion does; on Qt 6.4, whose
// drawing it copies, it reads the picture without loading an image-format plugin.
TEST(GroupBoxStyle, DrawsAsFusionAndLoadsNoImagePlugin)
{
    Drawn run = drawInChild(QString::fromLatin1(qVersion()));
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.facts["plugins_before"], "0");
    if (runsOnQt64()) {
        EXPECT_EQ(run.facts["plugins_after"], "0");
    }
    EXPECT_EQ(run.facts["differ"], "none");
}

// As on a Qt version whose Fusion draws otherwise, Fusion itself draws the boxes: the same
// pixels, and on Qt 6.4 Fusion's own reading loads the plugins, which the style's reading does
// not.
TEST(GroupBoxStyle, OnAnotherQtVersionFusionDraws)
{
    for (const char* version : {"6.8.0", "6.3.2"}) {
        SCOPED_TRACE(version);
        Drawn run = drawInChild(QString::fromLatin1(version));
        ASSERT_EQ(run.exitCode, 0);
        ASSERT_EQ(run.facts["plugins_before"], "0");
        if (runsOnQt64()) {
            EXPECT_EQ(run.facts["plugins_after"], "1");
        }
        EXPECT_EQ(run.facts["differ"], "none");
    }
}

int main(int argc, char** argv)
{
    const TestSupport::OwnUserFolders folders(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && QByteArray(argv[1]) == "--draw-group-boxes")
        return drawGroupBoxes(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

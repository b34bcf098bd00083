#include "shell_fixture.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "app_shell/app_preferences.h"
#include "app_shell/app_startup.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/i1cmodul.h"
#include "localisation/languages.h"
#include "platform/binarystream.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace ShellTest {

QByteArray chartBytes(const QString& displayName)
{
    BinaryWriter w;
    w.writePString(QStringLiteral("ISOVelicant1.5"));
    w.writePString(displayName);
    w.writeInt8(5);   // patches per row
    w.writeInt8(1);   // rows
    for (int n : {1, 2, 3, 4, 5})
        w.writeInt8(n);
    for (float t : {3.0f, 3.0f, 6.0f, 5.0f})
        w.writeSingle(t);
    const double labs[5][3] = {{55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {16, 0, 0}, {95, 0, -2}};
    const double inks[5][4] = {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100}, {0, 0, 0, 0}};
    for (int k = 0; k < 5; ++k) {
        w.writeInt32(0);
        for (double v : inks[k])
            w.writeDouble(v);
        for (double v : labs[k])
            w.writeDouble(v);
        w.writePString(QString());
    }
    w.writeInt8(0);
    w.writeSingle(2.5f);
    w.writeSingle(1.5f);
    w.writePString(QStringLiteral("EOF"));
    return w.bytes();
}

ShellEnvironment::ShellEnvironment()
{
    resetSharedState();
    // The active localisation folder of the preferred language is present, so the start-up
    // language check asks nothing unless a test removes it.
    QDir().mkpath(env.resources() + QStringLiteral("/en.lproj"));
    Platform::msgBoxHandler = [this](const Platform::MessageBoxCall& call) {
        messages << call.text;
        return messageAnswer;
    };
    Platform::displayAreaHandler = [this] { return display; };
    Platform::preferredLanguagesHandler = [this] { return preferredLanguages; };
    Platform::quitHandler = [this](int code) { quits << code; };
    Platform::beepHandler = [] {};
}

ShellEnvironment::~ShellEnvironment()
{
    Platform::msgBoxHandler = nullptr;
    Platform::displayAreaHandler = nullptr;
    Platform::preferredLanguagesHandler = nullptr;
    Platform::quitHandler = nullptr;
    Platform::beepHandler = nullptr;
    MenuHandlers::pageSetupDialogHandler = nullptr;
    MenuHandlers::quitApplicationHandler = nullptr;
    resetSharedState();
}

void ShellEnvironment::resetSharedState()
{
    ColourManager::initialise();
    ColourManager::colours = std::make_unique<colourvalues>();
    ColourManager::targetcolours = std::make_unique<colourvalues>();
    App::resetProperties();
    Windowpositions::reset();
    Languages::langcode = QStringLiteral("en");
    Preferences::readInThisRun = false;
    Preferences::unnamedField.clear();
    Startup::resetQuitRequest();
    // An instrument kit with no SDK bound: no instrument attached.
    I1CModul::i1 = std::make_unique<EyeOneMBS>();
}

void ShellEnvironment::addFactoryChart(const QString& fileName, const QString& displayName)
{
    writeFile(factoryFolder() + QLatin1Char('/') + fileName, chartBytes(displayName));
}

void ShellEnvironment::addUserChart(const QString& fileName, const QString& displayName)
{
    writeFile(chartsFolder() + QLatin1Char('/') + fileName, chartBytes(displayName));
}

void ShellEnvironment::writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray ShellEnvironment::readFile(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

} // namespace ShellTest

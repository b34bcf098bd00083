// The preferences store's reader with its side files. The input holds, separated by "@@@@",
// the main file "Preferenced181", then "language", "pagesettings" and "windowpositions"
// (a missing section is a missing file). The files are put in a temporary user folder and
// read the way start-up reads them, with message boxes answered at once.
#include "fuzz_support.h"
#include "support/shell_state.h"

#include "app_shell/app.h"
#include "app_shell/app_preferences.h"
#include "app_shell/tolerancetext.h"
#include "colour_engine/colourmanager.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

QString userFolder() { return Fuzz::runFolder().path() + QStringLiteral("/data/Quorvanel"); }

void put(const QString& name, const QByteArray& bytes) { Fuzz::putFile(userFolder() + QLatin1Char('/') + name, bytes); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString root = Fuzz::runFolder().path();
    Fuzz::ownUserFolders();   // the data home is root/data
    Platform::packageFolderOverride = root + QStringLiteral("/Quorvanel");
    QDir().mkpath(Platform::packageFolderOverride + QStringLiteral("/Resources/en.lproj"));
    QDir().mkpath(userFolder() + QStringLiteral("/Charts"));
    // The stored chart "c.vqk" that a complete read loads.
    QFile::copy(QStringLiteral(QV_SOURCE_DIR "/tests/fuzz/seeds/fuzz_chart/quorvanel-iso.vqk"),
                userFolder() + QStringLiteral("/Charts/c.vqk"));
    new QApplication(*argc, *argv);
    Platform::msgBoxHandler = [](const Platform::MessageBoxCall&) { return Platform::MsgCancel; };
    Platform::displayAreaHandler = [] { return QRect(0, 0, 1280, 1024); };
    Platform::preferredLanguagesHandler = [] { return QStringList{QStringLiteral("en")}; };
    Platform::quitHandler = [](int) {};
    Platform::beepHandler = [] {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> files = Fuzz::sections(data, size, 4);
    put(QStringLiteral("Preferenced181"), files.at(0).isNull() ? QByteArray("") : files.at(0));
    put(QStringLiteral("language"), files.at(1));
    put(QStringLiteral("pagesettings"), files.at(2));
    put(QStringLiteral("windowpositions"), files.at(3));

    TestSupport::resetShellState();
    App::SetPreferences(false);
    if (ColourManager::totalprinters < 0 || ColourManager::totalprinters > Preferences::maxStoredPrinters)
        __builtin_trap();
    using namespace ColourManager;
    for (float t : {prefsprimarytolerance, prefspapertolerance, prefsmaximumtolerance, prefsaveragetolerance,
                    prefsprimaryDHTolerance, prefsgreybalanceDHTolerance})
        if (!isValidTolerance(t))
            __builtin_trap();   // a damaged tolerance is never taken
    return 0;
}

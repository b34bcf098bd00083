// A temporary installation for whole-program tests: an application package with the factory
// charts, the window pictures and the simulated instrument of the build, and an empty data
// home, in which the test program starts itself as a child (child_run.h).
#pragma once

#include "e2e/child_run.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace E2E {

class Installation {
public:
    Installation()
    {
        package = dir.path() + QStringLiteral("/Quorvanel");
        dataHome = dir.path() + QStringLiteral("/data");
        QDir().mkpath(package + QStringLiteral("/bin"));
        QDir().mkpath(package + QStringLiteral("/Resources/Charts"));
        QDir().mkpath(package + QStringLiteral("/Frameworks/i1C.framework"));
        QDir().mkpath(dataHome);
        const QDir factory(QStringLiteral(QV_SOURCE_DIR "/resources/package/Charts"));
        for (const QString& f : factory.entryList(QDir::Files))
            QFile::copy(factory.filePath(f), package + QStringLiteral("/Resources/Charts/") + f);
        chartCount = static_cast<int>(factory.entryList(QDir::Files).size());
        for (const char* picture : {"about.bmp", "eyeonecalibrated.bmp", "eyeonemeasure.bmp"})
            QFile::copy(QStringLiteral(QV_SOURCE_DIR "/resources/package/") + QLatin1String(picture),
                        package + QStringLiteral("/Resources/") + QLatin1String(picture));
        installLibrary();
    }
    void installLibrary()
    {
        QFile::link(QStringLiteral(QV_TEST_SIMULATOR_LIBRARY), package + QStringLiteral("/Frameworks/i1C.framework/libi1C.so"));
    }
    // The interface languages the language menus offer, as the package ships them.
    void installLanguages()
    {
        const QDir languages(QStringLiteral(QV_SOURCE_DIR "/resources/package/Languages"));
        for (const QString& code : languages.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString to = package + QStringLiteral("/Resources/Languages/") + code;
            QDir().mkpath(to);
            QFile::copy(languages.filePath(code + QStringLiteral("/texts.json")), to + QStringLiteral("/texts.json"));
        }
    }
    void removeLibrary() { QFile::remove(package + QStringLiteral("/Frameworks/i1C.framework/libi1C.so")); }
    QString userFile(const QString& name) const { return dataHome + QStringLiteral("/Quorvanel/") + name; }

    ChildRun start(const QString& phase, const QMap<QString, QString>& environment = {}) const
    {
        // The user's preferred language, which names the active localisation folder.
        QMap<QString, QString> all = environment;
        all.insert(userLanguage());
        return startChild(phase, package, dataHome, all);
    }
    // inChild runs in the child process before the program does (see RunningChild).
    // A launcher (a shell and its arguments) runs the phase's command line (see RunningChild).
    std::unique_ptr<RunningChild> startInBackground(const QString& phase, const QMap<QString, QString>& environment = {},
                                                    const std::function<void()>& inChild = nullptr,
                                                    const QStringList& launcher = {}) const
    {
        QMap<QString, QString> all = environment;
        all.insert(userLanguage());
        return std::make_unique<RunningChild>(phase, package, dataHome, all, inChild, launcher);
    }
    static QMap<QString, QString> userLanguage() { return {{QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8")}}; }

    QTemporaryDir dir;
    QString package;
    QString dataHome;
    int chartCount = 0;
};

} // namespace E2E

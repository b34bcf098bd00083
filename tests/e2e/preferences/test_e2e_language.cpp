// Switching the interface language from the preferences window in the real program,
// offscreen: the switch confirmed, the next start in the new language with the code in the
// preferences files; and a switch that fails in a read-only package, which keeps English.
// Each start runs in a child process (this program with --phase) that reports what a user
// would see as "qv:key=value" lines.
#include "e2e/child_run.h"

#include "app_shell/app_menu.h"
#include "app_shell/app_startup.h"
#include "app_shell/windows.h"
#include "localisation/languages.h"
#include "main_window/install.h"
#include "platform/binarystream.h"
#include "platform/platform.h"
#include "reports/install.h"
#include "setup_windows/install.h"
#include "setup_windows/prefswindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- child side -------------------------------------------------------------------------

void say(const char* key, const QString& value)
{
    std::printf("qv:%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

// Acts as an ordinary user while it lives, so that a read-only folder is read-only also
// for a test run by root.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (geteuid() == 0)
            switched_ = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (switched_) {
            [[maybe_unused]] int a = seteuid(0);
            [[maybe_unused]] int b = setegid(0);
        }
    }

private:
    bool switched_ = false;
};

// Opens the preferences window from the File menu, chooses Italian and presses OK.
void chooseItalian(bool readOnlyPackage)
{
    say("langcode_before", Languages::langcode);
    QAction* item = Menu()->itemNamed(QStringLiteral("FilePreferences"));
    if (!item)
        return;
    item->trigger();
    class Prefswindow* w = PrefswindowIfExists();
    say("prefs_open", w && w->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
    if (!w)
        return;
    w->languagemenu->setCurrentIndex(w->languagemenu->findData(QStringLiteral("it")));
    if (readOnlyPackage) {
        AsOrdinaryUser user;
        QTest::mouseClick(w->OK, Qt::LeftButton);
    } else {
        QTest::mouseClick(w->OK, Qt::LeftButton);
    }
    say("langcode_after", Languages::langcode);
    // The normal shutdown closes the main window (which writes the preferences) first.
    MainWindowServices* main = Windows::existingMainwindow ? Windows::existingMainwindow() : nullptr;
    say("main_visible_after", main && main->widget()->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
}

int runChild(const QString& phase, const QString& package, int argc, char** argv)
{
    QuorvanelApplication app(argc, argv);
    Platform::packageFolderOverride = package;
    Platform::preferredLanguagesHandler = [] { return QStringList{QStringLiteral("en")}; };
    installMainWindowSubsystem();
    installReportsSubsystem();
    installSetupWindowsSubsystem();
    Platform::msgBoxHandler = [](const Platform::MessageBoxCall& call) {
        say("message", call.text);
        return Platform::MsgOK;
    };

    QTimer driver;
    bool driven = false;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (driven || !Startup::opened())
            return;
        driven = true;
        say("opened", QStringLiteral("1"));
        say("langcode", Languages::langcode);
        say("cancel_caption", Languages::lang_button_cancel());
        if (phase == QLatin1String("switch")) {
            chooseItalian(false);   // a confirmed switch quits by itself
        } else if (phase == QLatin1String("readonly")) {
            chooseItalian(true);
            QTimer::singleShot(100, [] { MenuHandlers::quitApplication(); });
        } else {
            QTimer::singleShot(100, [] { MenuHandlers::quitApplication(); });
        }
    });
    driver.start(10);
    const int code = Startup::run(app);
    say("exit", QString::number(code));
    return code;
}

// ---- parent side ------------------------------------------------------------------------

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Installation {
public:
    Installation()
    {
        // Readable for the ordinary user the read-only phase acts as.
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        package = dir.path() + QStringLiteral("/Quorvanel");
        dataHome = dir.path() + QStringLiteral("/data");
        const QString source = QStringLiteral(QV_SOURCE_DIR "/resources/package");
        copyTree(source + QStringLiteral("/Charts"), package + QStringLiteral("/Resources/Charts"));
        copyTree(source + QStringLiteral("/Languages"), package + QStringLiteral("/Resources/Languages"));
        copyTree(source + QStringLiteral("/Charts"), dataHome + QStringLiteral("/Quorvanel/Charts"));
        QDir().mkpath(package + QStringLiteral("/bin"));
        QDir().mkpath(package + QStringLiteral("/Frameworks/i1C.framework"));
        QFile::link(QStringLiteral(QV_TEST_SIMULATOR_LIBRARY), package + QStringLiteral("/Frameworks/i1C.framework/libi1C.so"));
        chart = QDir(source + QStringLiteral("/Charts")).entryList(QDir::Files).value(0);

        // Stored preferences in English, as a previous run left them.
        BinaryWriter w;
        w.writePString(QStringLiteral("1.4"));
        w.writePString(QStringLiteral("Acme Proofing"));
        w.writePString(chart);
        w.writeBoolean(true);
        for (double t : {5.0, 3.0, 6.0, 3.0})
            w.writeDouble(t);
        w.writePString(QStringLiteral("Epson 7880"));
        w.writeInt8(1);
        w.writePString(QStringLiteral("Epson 7880"));
        w.writeBoolean(false);
        w.writePString(QString());
        w.writeBoolean(true);
        w.writeBoolean(true);
        w.writeDouble(2.5);
        w.writeDouble(1.5);
        w.writeInt8(0);
        w.writePString(QStringLiteral("en"));
        w.writePString(QStringLiteral("EOF"));
        writeUserFile(QStringLiteral("Preferenced181"), w.bytes());
        writeUserFile(QStringLiteral("language"), "en\n");
    }
    void writeUserFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(userFile(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QString userFile(const QString& name) const { return dataHome + QStringLiteral("/Quorvanel/") + name; }
    QString resources() const { return package + QStringLiteral("/Resources"); }

    E2E::ChildRun start(const QString& phase) const { return E2E::startChild(phase, package, dataHome); }

    QTemporaryDir dir;
    QString package;
    QString dataHome;
    QString chart;
};

// The language field at the end of the main preferences file.
bool endsWithLanguage(const QByteArray& prefs, const QByteArray& code)
{
    return prefs.endsWith(char(code.size()) + code + QByteArray("\x03" "EOF"));
}

} // namespace

TEST(LanguageSwitch, ConfirmedSwitchToItalianShowsAtTheNextStart)
{
    Installation inst;
    ASSERT_FALSE(inst.chart.isEmpty());
    const E2E::ChildRun run = inst.start(QStringLiteral("switch"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.facts.value("langcode_before"), "en");
    EXPECT_EQ(run.facts.value("prefs_open"), "1");
    EXPECT_EQ(run.facts.value("langcode_after"), "it");
    EXPECT_EQ(run.facts.value("main_visible_after"), "0");
    EXPECT_EQ(run.messages, QStringList{QStringLiteral("Resetting language. The application will quit. Re-launch to see the changes.")});
    // The normal shutdown wrote the preferences with the new code.
    EXPECT_EQ(readFile(inst.userFile(QStringLiteral("language"))), QByteArray("it\n"));
    EXPECT_TRUE(endsWithLanguage(readFile(inst.userFile(QStringLiteral("Preferenced181"))), "it"));

    const E2E::ChildRun next = inst.start(QStringLiteral("check"));
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_TRUE(next.messages.isEmpty()) << next.messages.join(" | ").toStdString();
    EXPECT_EQ(next.facts.value("langcode"), "it");
    EXPECT_EQ(next.facts.value("cancel_caption"), "Annulla");
}

TEST(LanguageSwitch, FailedSwitchInAReadOnlyPackageKeepsEnglish)
{
    Installation inst;
    ::chmod(QFile::encodeName(inst.resources()).constData(), 0555);
    const E2E::ChildRun run = inst.start(QStringLiteral("readonly"));
    ::chmod(QFile::encodeName(inst.resources()).constData(), 0755);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.facts.value("prefs_open"), "1");
    EXPECT_EQ(run.facts.value("langcode_after"), "en");
    EXPECT_EQ(run.facts.value("main_visible_after"), "1");   // the program goes on after the message
    const QString cannotSet = Languages::getlang(Languages::lang_msgbox_cannotsetlanguage_mac(), QStringLiteral("Quorvanel"));
    EXPECT_EQ(run.messages.count(cannotSet), 1) << run.messages.join(" | ").toStdString();
    EXPECT_EQ(readFile(inst.userFile(QStringLiteral("language"))), QByteArray("en\n"));
    EXPECT_TRUE(endsWithLanguage(readFile(inst.userFile(QStringLiteral("Preferenced181"))), "en"));
    EXPECT_FALSE(QFileInfo::exists(inst.resources() + QStringLiteral("/en.lproj")));

    const E2E::ChildRun next = inst.start(QStringLiteral("check"));
    EXPECT_EQ(next.facts.value("langcode"), "en");
    EXPECT_EQ(next.facts.value("cancel_caption"), "Cancel");
}

int main(int argc, char** argv)
{
    for (int i = 1; i + 3 < argc; ++i) {
        if (QByteArray(argv[i]) == "--phase" && QByteArray(argv[i + 2]) == "--package")
            return runChild(QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 3]), argc, argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

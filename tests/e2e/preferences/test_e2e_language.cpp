// Switching the interface language from the preferences window in the real program,
// offscreen: the switch confirmed, the next start in the new language with the code in the
// preferences files; and a switch that fails in a read-only package, which keeps English.
// Each start runs in a child process (this program with --phase) that reports what a user
// would see as "qv:key=value" lines.
#include "e2e/child_run.h"
#include "support/preferences_file.h"
#include "support/test_support.h"

#include "app_shell/app_menu.h"
#include "app_shell/app_startup.h"
#include "app_shell/windows.h"
#include "localisation/languages.h"
#include "platform/platform.h"
#include "setup_windows/prefswindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

namespace {

// ---- child side -------------------------------------------------------------------------

using E2E::say;
using TestSupport::readFile;

// Opens the preferences window from the File menu, chooses Italian and presses OK.
// A read-only package is read-only also for a test run by root: the press is made as an
// ordinary user.
void chooseItalian(const QString& readOnlyPackage)
{
    say("langcode_before", Languages::langcode);
    QAction* item = Menu()->itemNamed(QStringLiteral("FilePreferences"));
    if (!item)
        return;
    item->trigger();
    class Prefswindow* w = PrefswindowIfExists();
    say("prefs_open", w && w->isVisible());
    if (!w)
        return;
    w->languagemenu->setCurrentIndex(w->languagemenu->findData(QStringLiteral("it")));
    if (!readOnlyPackage.isEmpty()) {
        TestSupport::AsOrdinaryUser user(readOnlyPackage);
        QTest::mouseClick(w->OK, Qt::LeftButton);
    } else {
        QTest::mouseClick(w->OK, Qt::LeftButton);
    }
    say("langcode_after", Languages::langcode);
    // The normal shutdown closes the main window (which writes the preferences) first.
    MainWindowServices* main = Windows::existingMainwindow ? Windows::existingMainwindow() : nullptr;
    say("main_visible_after", main && main->widget()->isVisible());
}

// What shows the language in force: Qt's own "Look in:" of the save dialog and the row the
// preferences window's language menu selects.
void reportLanguageInForce()
{
    const auto dialog = Platform::MakeSaveFileDialog(QStringLiteral("Save PDF Report"), QString(), QStringLiteral("pdf (*.pdf)"));
    const QLabel* lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"));
    say("qt_lookin", lookIn ? lookIn->text() : QString());
    QAction* item = Menu()->itemNamed(QStringLiteral("FilePreferences"));
    if (!item)
        return;
    item->trigger();
    class Prefswindow* w = PrefswindowIfExists();
    say("language_row", w ? w->languagemenu->currentData().toString() : QString());
}

int runChild(const QString& phase, const QString& package, int argc, char** argv)
{
    QuorvanelApplication app(argc, argv);
    E2E::setUpChildProgram(package);
    Platform::preferredLanguagesHandler = [] { return QStringList{QStringLiteral("en")}; };

    QTimer driver;
    bool driven = false;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (driven || !Startup::opened())
            return;
        driven = true;
        say("opened", true);
        say("langcode", Languages::langcode);
        say("cancel_caption", Languages::lang_button_cancel());
        // Qt's own Cancel, as the language confirmation shows it.
        const auto box = Platform::MakeMessageBox({QString(), QString(), Platform::MsgOKCancelStop});
        say("qt_cancel", box->button(QMessageBox::Cancel)->text());
        if (phase == QLatin1String("switch")) {
            chooseItalian(QString());   // a confirmed switch quits by itself
        } else if (phase == QLatin1String("readonly")) {
            chooseItalian(package);
            QTimer::singleShot(100, [] { MenuHandlers::quitApplication(); });
        } else if (phase == QLatin1String("inforce")) {
            reportLanguageInForce();
            QTimer::singleShot(100, [] { MenuHandlers::quitApplication(); });
        } else {
            QTimer::singleShot(100, [] { MenuHandlers::quitApplication(); });
        }
    });
    driver.start(10);
    const int code = Startup::run(app);
    say("exit", code);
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
        TestSupport::StoredPreferences prefs;
        prefs.chart = chart;
        prefs.printer = QStringLiteral("Epson 7880");
        prefs.printers = QStringList{prefs.printer};
        writeUserFile(QStringLiteral("Preferenced181"), prefs.bytes());
        writeUserFile(QStringLiteral("language"), "en\n");
    }
    void writeUserFile(const QString& name, const QByteArray& bytes) const { writeFile(userFile(name), bytes); }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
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
    EXPECT_EQ(run.facts.value("qt_cancel"), "Cancel");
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
    EXPECT_EQ(next.facts.value("qt_cancel"), "Annulla");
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

// An update replaces the stored language folders and keeps the active one, whose texts then
// match none of them. The record the switch left tells the language in force, whatever the
// user's stored code; a folder an older build made without one takes the stored code once the
// preferences are read. Qt's own texts and the language menu follow either way.
TEST(LanguageSwitch, AnUpdatedPackageKeepsTheLanguageInForce)
{
    const struct {
        const char* what;
        const char* record;   // nullptr: none
        const char* stored;
    } cases[] = {
        {"the record, another user's English stored", "it\n", "en"},
        {"no record, Italian stored", nullptr, "it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        // The Italian texts an earlier build put in force: one of them has changed since.
        QByteArray texts = readFile(inst.resources() + QStringLiteral("/Languages/it.lproj/texts.json"));
        ASSERT_TRUE(texts.contains("\"Errore nella creazione del PDF\""));
        texts.replace("\"Errore nella creazione del PDF\"", "\"Errore durante la creazione del PDF\"");
        const QString active = inst.resources() + QStringLiteral("/en.lproj");
        ASSERT_TRUE(QDir().mkpath(active));
        Installation::writeFile(active + QStringLiteral("/texts.json"), texts);
        if (c.record)
            Installation::writeFile(active + QStringLiteral("/language"), c.record);
        inst.writeUserFile(QStringLiteral("language"), QByteArray(c.stored) + '\n');

        const E2E::ChildRun run = inst.start(QStringLiteral("inforce"));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join(" | ").toStdString();
        EXPECT_EQ(run.facts.value("langcode"), QString::fromLatin1(c.stored));
        EXPECT_EQ(run.facts.value("cancel_caption"), "Annulla");
        EXPECT_EQ(run.facts.value("qt_cancel"), "Annulla");
        EXPECT_EQ(run.facts.value("qt_lookin"), "Cerca in:");
        EXPECT_EQ(run.facts.value("language_row"), "it");
    }
}

int main(int argc, char** argv)
{
    return E2E::runPhaseOrTests(argc, argv, runChild);
}

// The first-run window: its controls, the preselected chart, the name check, the chart
// load, the language switch, and how it is left (OK, Cancel, Escape; never Return or the
// window manager).
#include "main_window_fixture.h"

#include "app_shell/app_menu.h"
#include "app_shell/app_preferences.h"
#include "app_shell/singleinstance.h"
#include "setup_windows/setdefaultswindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString eci = QString::fromLatin1(setdefaultswindow::preselectedChart);
// Both messages end in a carriage return. When both names are short, the window shows them joined
// in one box, proofer message first.
const QString proofer = QStringLiteral("Please use a proofer name longer than 2 characters\r");
const QString company = QStringLiteral("Please use a company name longer than 2 characters\r");

// Sets up three charts (5, 6 and 7 patches per row), a two-entry proofer list and a company name,
// which refused or cancelled entries must leave unchanged, and opens the main window over them.
// The quit handler only counts, so a test can see a quit without the process ending.
class FirstRunWindow : public MainWindowFixture::Test {
protected:
    void SetUp() override
    {
        MainWindowFixture::Test::SetUp();
        Preferences::readInThisRun = true;   // as after start-up's reading
        MenuHandlers::quitApplicationHandler = [this] { ++quits; };
        MainWindowFixture::writeChart(QStringLiteral("A first.vqk"), QStringLiteral("A first"), 5, 2);
        MainWindowFixture::writeChart(QStringLiteral("quorvanel iso - iso coated v2 (eci).VQK"), QStringLiteral("ECI"), 6, 2);
        MainWindowFixture::writeChart(QStringLiteral("Z last.vqk"), QStringLiteral("Z last"), 7, 3);
        // An earlier proofer list that a refused entry must leave alone.
        TestSupport::setProoferList({QStringLiteral("Old proofer"), QStringLiteral("Second")});
        ColourManager::currentprinter = QStringLiteral("Old proofer");
        ColourManager::companyname = QStringLiteral("Old company");
        main = openedMainWindow();
    }

    // Deletes the single first-run window, so the next SetUp, including one inside a loop that
    // calls TearDown and SetUp, builds a new window.
    void TearDown() override
    {
        delete SingleInstance<class setdefaultswindow>::existing();
        MenuHandlers::quitApplicationHandler = nullptr;
        Preferences::readInThisRun = false;
        MainWindowFixture::Test::TearDown();
    }

    // setdefaultswindow() hands back the one existing window or builds it (see
    // AskedForAgainWhileBeingBuiltStaysOneWindow); showing it is what opening means here.
    class setdefaultswindow* open()
    {
        class setdefaultswindow* w = setdefaultswindow();
        w->show();
        return w;
    }

    static void type(class setdefaultswindow* w, const QString& prooferName, const QString& companyName)
    {
        w->printername->setText(prooferName);
        w->companyname->setText(companyName);
    }

    // Changes only the current row, without the activated signal a user's pick sends; the chart is
    // loaded when OK is pressed. A failed ASSERT leaves only this helper, not the test.
    void selectChart(class setdefaultswindow* w, const QString& file)
    {
        const int row = w->targetlist->findData(file);
        ASSERT_GE(row, 0);
        w->targetlist->setCurrentIndex(row);
    }

    // The message texts in the order they were shown, for comparing whole sequences.
    QStringList texts() const
    {
        QStringList t;
        for (const auto& m : messages)
            t << m.text;
        return t;
    }

    // Preferences count as written once the newest generation's main file exists.
    bool preferencesWritten() const { return QFile::exists(Preferences::mainFilePath(Preferences::newestGeneration)); }

    // Checks the values SetUp left and that no preferences file exists, which is what every
    // refused or cancelled entry must keep.
    void expectOldEntriesKept() const
    {
        EXPECT_EQ(ColourManager::totalprinters, 2);
        EXPECT_EQ(ColourManager::printers.at(0), QStringLiteral("Old proofer"));
        EXPECT_EQ(ColourManager::currentprinter, QStringLiteral("Old proofer"));
        EXPECT_EQ(ColourManager::companyname, QStringLiteral("Old company"));
        EXPECT_FALSE(preferencesWritten());
    }

    class mainwindow* main = nullptr;
    int quits = 0;
};

TEST_F(FirstRunWindow, FrameControlsAndCaptions)
{
    class setdefaultswindow* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Set Defaults"));
    // Minimum equals maximum, so the window cannot be resized.
    EXPECT_EQ(w->size(), QSize(428, 456));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_TRUE(w->isModal());
    const Qt::WindowFlags flags = w->windowFlags();
    // There are no title-bar buttons, so the window manager offers no way to close, minimise or
    // maximise the window.
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(238, 238, 238));
    EXPECT_EQ(w->companyname->geometry(), QRect(26, 78, 382, 22));
    EXPECT_EQ(w->printername->geometry(), QRect(26, 237, 382, 22));
    EXPECT_EQ(w->targetlist->geometry(), QRect(26, 306, 382, 20));
    EXPECT_EQ(w->languagemenu->geometry(), QRect(25, 375, 382, 20));
    EXPECT_EQ(w->cancel->geometry(), QRect(26, 416, 80, 20));
    EXPECT_EQ(w->OK->geometry(), QRect(327, 416, 80, 20));
    EXPECT_EQ(w->OK->text(), QStringLiteral("OK"));
    EXPECT_EQ(w->cancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(w->companyname->text().isEmpty());
    EXPECT_TRUE(w->printername->text().isEmpty());

    // Each field takes 32 characters at most, an emoji counting once; text pasted beyond the
    // limit is cut between characters, never inside one.
    QTest::keyClicks(w->companyname, QString(40, QLatin1Char('x')));
    // Forty typed x's stop at 32.
    EXPECT_EQ(w->companyname->text().size(), 32);
    const QString emoji = QStringLiteral("😀");
    TestSupport::typeCharacters(w->printername, emoji.repeated(40));
    // An emoji is two UTF-16 units, so 32 of them are 64 units of text yet still count as 32
    // characters.
    EXPECT_EQ(w->printername->text(), emoji.repeated(32));
    w->printername->clear();
    w->printername->insert(QString(31, QLatin1Char('x')) + emoji.repeated(2));
    // 31 x's leave room for one character: the first emoji fits, and the second is dropped whole
    // rather than split into half a surrogate pair.
    EXPECT_EQ(w->printername->text(), QString(31, QLatin1Char('x')) + emoji);
    w->companyname->setCursorPosition(0);
    w->companyname->insert(QStringLiteral("ab"));   // typed in front: the typed text is cut
    // Inserting into a full field drops the new text and keeps what was there.
    EXPECT_EQ(w->companyname->text(), QString(32, QLatin1Char('x')));

    // Focus order: company, proofer, chart, OK, Cancel, language.
    const QList<QWidget*> order{w->companyname, w->printername, w->targetlist, w->OK, w->cancel, w->languagemenu};
    // Each control's next tab stop is the one listed after it, from company through to language.
    for (int i = 0; i + 1 < order.size(); ++i)
        EXPECT_EQ(TestSupport::nextTabStop(order.at(i)), order.at(i + 1)) << i;

}

TEST_F(FirstRunWindow, EveryLabelShowsItsWholeTextInEveryLanguage)
{
    // The texts come from the source tree named by QV_SOURCE_DIR, with one texts.json per language
    // folder.
    const QString languages = qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/resources/package/Languages/");
    for (const Languages::InterfaceLanguage& language : Languages::interfaceLanguages()) {
        ASSERT_TRUE(Languages::loadTextsFile(languages + language.code + QStringLiteral(".lproj/texts.json")));
        class setdefaultswindow* w = open();
        // Each label's text must fit its contents rectangle in every language, so no translation
        // is clipped.
        for (QLabel* l : w->findChildren<QLabel*>()) {
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
                << language.code.toStdString() << " " << l->objectName().toStdString();
        }
        for (QPushButton* b : {w->OK, w->cancel})
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << language.code.toStdString();
        // Deleting the window makes the next pass build a new one with the newly loaded texts.
        delete w;
    }
}

TEST_F(FirstRunWindow, AskedForAgainWhileBeingBuiltStaysOneWindow)
{
    // An event waiting when the window is first asked for asks for it once more.
    QTimer::singleShot(0, [] { setdefaultswindow(); });
    // The queued call runs while this first request is still being handled. Counting top-level
    // widgets by object name then shows that it got the window being built rather than making a
    // second one.
    class setdefaultswindow* w = open();
    QCoreApplication::processEvents();
    int windows = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        windows += t->objectName() == QStringLiteral("setdefaultswindow");
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(setdefaultswindow(), w);
}

TEST_F(FirstRunWindow, OpeningPreselectsTheEciChartAndTellsTheMainWindow)
{
    // windowtoopen names the window that start-up asked for; opening clears it and sets
    // setdefaultsvisible.
    App::windowtoopen = QStringLiteral("setdefaultswindow");
    main->move(300, 120);
    class setdefaultswindow* w = open();
    EXPECT_TRUE(App::setdefaultsvisible);
    EXPECT_TRUE(App::windowtoopen.isEmpty());
    // The list is built when the window opens, from the three files SetUp wrote.
    ASSERT_EQ(w->targetlist->count(), 3);   // the chart list was built on opening
    EXPECT_EQ(w->targetlist->currentText(), QStringLiteral("ECI"));
    // The ECI file on disk has a lower-case name and an upper-case extension, and it is still the
    // one preselected and put in force.
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("quorvanel iso - iso coated v2 (eci).VQK"));
    EXPECT_EQ(control<QComboBox>(main, "targetlist")->currentData().toString(),
              ColourManager::currenttarget);
    // The window is centred across the main window's width and level with its top. For a main
    // window 790 wide, x = 300 + (790 - 428) / 2 = 481.
    EXPECT_EQ(w->pos(), QPoint(static_cast<int>(300 + (main->width() - 428) / 2.0), 120));
    EXPECT_TRUE(messages.empty());
}

TEST_F(FirstRunWindow, WithoutTheEciChartTheFirstRowIsPreselected)
{
    // With the ECI file gone, two charts are left, and row 0 is preselected and put in force.
    QFile::remove(App::chartsFolder() + QStringLiteral("/quorvanel iso - iso coated v2 (eci).VQK"));
    class setdefaultswindow* w = open();
    ASSERT_EQ(w->targetlist->count(), 2);
    EXPECT_EQ(w->targetlist->currentIndex(), 0);
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("A first.vqk"));
}

TEST_F(FirstRunWindow, LanguageMenuListsTheSixLanguagesWithTheOneInForceSelected)
{
    // The language a switch left in the package (none: English) is selected, whatever the
    // user's stored code.
    TestSupport::copyStoredLanguages(env.resources());
    Platform::preferredLanguagesHandler = [] { return QStringList{QStringLiteral("en")}; };
    struct Case {
        const char* inForce;
        const char* langcode;
        int row;
    };
    // The cases run in order within one fixture. The first finds no switch made yet, so English
    // (row 0) is selected even though langcode is zh_CN. Then switches to PT and to zh_cn select
    // rows 3 and 5 while langcode is en, which shows that codes in either case are matched.
    for (const Case& c : {Case{nullptr, "zh_CN", 0}, Case{"PT", "en", 3}, Case{"zh_cn", "en", 5}}) {
        if (c.inForce) {
            // A switch stays in force for the later cases, so their order matters.
            ASSERT_TRUE(Languages::setlang(QString::fromLatin1(c.inForce)));
        }
        Languages::langcode = QString::fromLatin1(c.langcode);
        Languages::loadActiveFolder();
        class setdefaultswindow* w = open();
        ASSERT_EQ(w->languagemenu->count(), 6);
        EXPECT_EQ(w->languagemenu->currentIndex(), c.row) << c.langcode;
        EXPECT_EQ(w->languagemenu->itemText(3), QStringLiteral("Portugu\u00eas"));
        EXPECT_EQ(w->languagemenu->itemText(5), QStringLiteral("\u4e2d\u6587\u7b80\u4f53\u5b57"));
        EXPECT_EQ(w->languagemenu->itemData(5).toString(), QStringLiteral("zh_CN"));
        delete w;
    }
}

TEST_F(FirstRunWindow, NamesShorterThanThreeCharactersAreRefusedBeforeAnythingIsStored)
{
    struct Case {
        const char* proofer;
        const char* company;
        QString message;   // empty: accepted
    };
    const Case cases[] = {
        {"abc", "xyz", QString()},
        {"   ", "   ", QString()},   // spaces count, nothing is trimmed
        {"ab", "Acme", proofer},
        {"Epson", "", company},
        {"", "a", proofer + company},   // one box, the proofer first
        {"😀😀", "😀😀😀", proofer},     // an emoji is one character
    };
    for (const Case& c : cases) {
        // The message builder is checked on its own first, then through the window below.
        EXPECT_EQ(setdefaultswindow::nameMessages(QString::fromUtf8(c.proofer), QString::fromUtf8(c.company)), c.message)
            << c.proofer << "/" << c.company;
    }

    class setdefaultswindow* w = open();
    selectChart(w, QStringLiteral("A first.vqk"));
    type(w, QStringLiteral("ab"), QStringLiteral("x"));
    // With both names short there is one message box, the window stays up, and neither the names
    // nor the chosen chart are taken.
    QTest::mouseClick(w->OK, Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{proofer + company});
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(App::setdefaultsvisible);
    expectOldEntriesKept();
    EXPECT_NE(ColourManager::targetfilename, QStringLiteral("A first.vqk"));   // not loaded either

    // Cancel afterwards still stores nothing of the fields.
    QTest::mouseClick(w->cancel, Qt::LeftButton);
    // Cancel quits once through the handler and hides the window.
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(App::setdefaultsvisible);
    expectOldEntriesKept();
}

TEST_F(FirstRunWindow, AcceptedEntryIsStoredSavedAndBringsUpTheMainWindowWithTheInspector)
{
    // The inspector and the main window are both hidden first, so OK must bring both up.
    App::infovisible = false;
    main->hide();
    class setdefaultswindow* w = open();
    selectChart(w, QStringLiteral("Z last.vqk"));
    type(w, QStringLiteral("Epson 7880"), QStringLiteral("Acme Proofing"));
    QTest::keyClick(w->printername, Qt::Key_Return);   // Return presses nothing
    EXPECT_TRUE(w->isVisible());
    // Nothing is written before OK.
    EXPECT_FALSE(preferencesWritten());

    QTest::mouseClick(w->OK, Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(App::setdefaultsvisible);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("Z last.vqk"));
    EXPECT_EQ(ColourManager::targetfilename, QStringLiteral("Z last.vqk"));
    // The accepted proofer replaces the earlier list of two rather than joining it.
    EXPECT_EQ(ColourManager::totalprinters, 1);
    EXPECT_EQ(ColourManager::printers.at(0), QStringLiteral("Epson 7880"));
    EXPECT_EQ(ColourManager::currentprinter, QStringLiteral("Epson 7880"));
    EXPECT_EQ(ColourManager::companyname, QStringLiteral("Acme Proofing"));
    EXPECT_TRUE(preferencesWritten());
    EXPECT_TRUE(main->isVisible());
    // Z last has 7 patches per row: 7 * 22 + 290 = 444 is below 790, so the width is 790.
    EXPECT_EQ(main->width(), 7 * 22 + 290 < 790 ? 790 : 7 * 22 + 290);
    EXPECT_EQ(control<QComboBox>(main, "targetlist")->currentData().toString(), QStringLiteral("Z last.vqk"));
    EXPECT_EQ(control<QComboBox>(main, "printerlist")->currentText(), QStringLiteral("Epson 7880"));
    EXPECT_TRUE(App::infovisible);
    ASSERT_NE(infowindowIfExists(), nullptr);
    EXPECT_TRUE(infowindowIfExists()->isVisible());
}

TEST_F(FirstRunWindow, ChartThatCannotBeLoadedKeepsTheWindowOpenForAnotherChoice)
{
    class setdefaultswindow* w = open();
    selectChart(w, QStringLiteral("A first.vqk"));
    // The file is removed after it was selected, so the failure comes when OK tries to load it.
    QFile::remove(App::chartsFolder() + QStringLiteral("/A first.vqk"));
    type(w, QStringLiteral("Epson"), QStringLiteral("Acme"));
    QTest::mouseClick(w->OK, Qt::LeftButton);
    // The load failure is reported, the quit handler is not called and nothing is stored; the same
    // window stays open for another choice.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Error Initialising")});
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(w->isVisible());
    expectOldEntriesKept();

    selectChart(w, QStringLiteral("Z last.vqk"));
    QTest::mouseClick(w->OK, Qt::LeftButton);
    // Still one message: the second OK adds none.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("Z last.vqk"));
    EXPECT_TRUE(preferencesWritten());
}

TEST_F(FirstRunWindow, EmptyChartListReadsNoRow)
{
    // With no chart folder at all, the list stays empty and currenttarget keeps its earlier value.
    QDir(App::chartsFolder()).removeRecursively();
    ColourManager::currenttarget = QStringLiteral("kept.vqk");
    class setdefaultswindow* w = open();   // no factory charts either: the list stays empty
    EXPECT_EQ(w->targetlist->count(), 0);
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("kept.vqk"));
    // Cleared so that the check below sees only what OK reports.
    messages.clear();
    type(w, QStringLiteral("Epson"), QStringLiteral("Acme"));
    QTest::mouseClick(w->OK, Qt::LeftButton);
    // OK with no row fails the same way as an unloadable chart.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Error Initialising")});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(quits, 0);
    expectOldEntriesKept();
}

TEST_F(FirstRunWindow, LanguageSwitch)
{
    struct Case {
        const char* name;
        int answer;
        const char* proofer;
        bool chartMissing;
        bool switched;
        bool namesStored;
    };
    // With answer set to MsgOK the language question leads to a switch; with MsgCancel there is no
    // switch.
    const Case cases[] = {
        {"confirmed, good names", Platform::MsgOK, "Epson", false, true, true},
        {"confirmed, short names", Platform::MsgOK, "ab", false, true, false},
        {"confirmed, chart missing", Platform::MsgOK, "Epson", true, true, false},
        {"cancelled, good names", Platform::MsgCancel, "Epson", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown then SetUp give each case a fresh fixture; answer, messages and quits are reset
        // after that.
        TearDown();
        SetUp();
        answer = c.answer;
        messages.clear();
        quits = 0;
        class setdefaultswindow* w = open();
        // Row 1 is Italiano, a change from English, so OK first asks about the switch.
        w->languagemenu->setCurrentIndex(1);   // Italiano
        type(w, QString::fromLatin1(c.proofer), QStringLiteral("Acme"));
        if (c.chartMissing)
            QFile::remove(App::chartsFolder() + QLatin1Char('/') + w->targetlist->currentData().toString());
        QTest::mouseClick(w->OK, Qt::LeftButton);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].text, Languages::lang_msgbox_changelanguage());
        EXPECT_EQ(messages[0].flags, Platform::MsgOKCancelStop);
        EXPECT_TRUE(messages[0].title.isEmpty());
        // No word on the names after a switch; a chart that cannot be loaded is still told.
        ASSERT_EQ(messages.size(), c.chartMissing ? 2u : 1u);
        if (c.chartMissing) {
            EXPECT_EQ(messages[1].text, QStringLiteral("Error Initialising"));
        }
        // A confirmed switch sets it and quits once; a cancelled one keeps en, and the names are
        // still stored.
        EXPECT_EQ(Languages::langcode, c.switched ? QStringLiteral("it") : QStringLiteral("en"));
        EXPECT_EQ(quits, c.switched ? 1 : 0);
        // Preferences are written in every case, even when the names or the chart are refused.
        EXPECT_TRUE(preferencesWritten());
        if (c.switched) {
            // The new language is kept in a side file holding the code and a newline.
            QFile language(Preferences::sideFilePath("language"));
            ASSERT_TRUE(language.open(QIODevice::ReadOnly));
            EXPECT_EQ(language.readAll(), QByteArray("it\n"));
        }
        if (c.namesStored) {
            EXPECT_EQ(ColourManager::totalprinters, 1);
            EXPECT_EQ(ColourManager::printers.at(0), QStringLiteral("Epson"));
            EXPECT_EQ(ColourManager::companyname, QStringLiteral("Acme"));
        } else {
            EXPECT_EQ(ColourManager::totalprinters, 2);
            EXPECT_EQ(ColourManager::printers.at(0), QStringLiteral("Old proofer"));
            EXPECT_EQ(ColourManager::companyname, QStringLiteral("Old company"));
        }
    }
}

TEST_F(FirstRunWindow, LanguageLeftAsItIsAsksNothing)
{
    // The stored code alone, whatever its case, does not raise the language question.
    Languages::langcode = QStringLiteral("IT");
    class setdefaultswindow* w = open();
    type(w, QStringLiteral("Epson"), QStringLiteral("Acme"));
    QTest::mouseClick(w->OK, Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(quits, 0);
}

TEST_F(FirstRunWindow, MinimisedItComesStraightBack)
{
    class setdefaultswindow* w = open();
    w->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    // A minimise request is undone once events are processed, so the window cannot be put out of
    // the way.
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(FirstRunWindow, EscapeQuitsAndStoresNothing)
{
    class setdefaultswindow* w = open();
    type(w, QStringLiteral("Epson"), QStringLiteral("Acme"));
    QTest::keyClick(w->printername, Qt::Key_Escape);
    // Escape in a field goes to the quit handler once and stores neither name.
    EXPECT_EQ(quits, 1);
    expectOldEntriesKept();
    // The shutdown closes the window; Escape itself does not.
    EXPECT_TRUE(w->isVisible());
}

TEST_F(FirstRunWindow, QuitGoesThroughTheOrdinaryShutdown)
{
    // The real quit: the windows close, the main window writing the preferences as it goes.
    MenuHandlers::quitApplicationHandler = nullptr;
    int exits = 0;
    // With the test's quit handler cleared, Cancel runs the real shutdown; only the final process
    // exit is caught and counted.
    Platform::quitHandler = [&exits](int) { ++exits; };
    class setdefaultswindow* w = open();
    QTest::mouseClick(w->cancel, Qt::LeftButton);
    // Cleared at once because the lambda refers to a local that ends with this test.
    Platform::quitHandler = nullptr;
    EXPECT_GE(exits, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(App::setdefaultsvisible);
    // The main window writes the preferences as it closes, keeping both earlier proofers because
    // the names were never accepted.
    EXPECT_TRUE(preferencesWritten());
    EXPECT_EQ(ColourManager::totalprinters, 2);   // the earlier proofers are saved, not wiped
}

} // namespace

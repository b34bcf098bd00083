// Adding and removing proofers and chart definitions from the preferences window.
#include "prefs_fixture.h"

#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "setup_windows/addprinterwindow.h"
#include "setup_windows/proofernames.h"
#include "support/measured_chart.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace PrefsTest;

namespace {

// Collects only the first totalprinters entries of ColourManager::printers, so anything stored
// past the count is left out. An empty entry inside the count is kept as an empty string, which
// the row-mapping test relies on.
QStringList proofers()
{
    QStringList out;
    for (int i = 0; i < ColourManager::totalprinters; ++i)
        out << ColourManager::printers.at(i);
    return out;
}

// The expected message texts are compared whole against each recorded box, so the "\r" inside the
// taken message must match exactly.
const QString tooShort = QStringLiteral("The printer name has to be at least 2 characters long");
const QString taken = QStringLiteral("Please use a unique name \rNames are not case sensitive");
const QString tooLong = QStringLiteral("The printer name is too long. Please use a shorter name.");

} // namespace

TEST_F(Fixture, AddingAProoferChecksTheName)
{
    using namespace ColourManager;
    // Entry 1 becomes lower-case "ab", so "AB" and "p1" below are refused as taken only if the
    // name check ignores case.
    printers.at(1) = QStringLiteral("ab");
    currentprinter = QStringLiteral("P1");
    class Prefswindow* prefs = open();
    struct Case {
        QString name;
        QString message;   // empty: accepted
    };
    // " A" is accepted because the leading space counts towards the two-character minimum. The
    // single emoji has a QString length of 2 but is still refused, so the minimum counts
    // characters, not UTF-16 units.
    const Case cases[] = {
        {"", tooShort}, {"A", tooShort}, {"AB", taken}, {"p1", taken}, {" A", QString()}, {"New Proofer", QString()},
        {"😀", tooShort},   // one character in two UTF-16 units
        {"😀😀", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Snapshot taken before each click, so an accepted name must appear exactly once, appended
        // at the end, and a refused one must leave the list unchanged.
        const QStringList before = proofers();
        QTest::mouseClick(prefs->addprinterbutton, Qt::LeftButton);
        class addprinterwindow* dialog = addprinterwindowIfExists();
        ASSERT_TRUE(dialog && dialog->isVisible());
        EXPECT_EQ(dialog->printername->text(), QString());   // each opening starts empty
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Printer"));
        dialog->printername->setText(c.name);
        // Cleared so that only the box raised by this OK click is counted.
        boxes.clear();
        QTest::mouseClick(dialog->OK, Qt::LeftButton);
        // The dialog is expected to be destroyed through deferred deletion; flushing those events
        // is what lets addprinterwindowIfExists report nullptr.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(addprinterwindowIfExists(), nullptr);
            // The name is stored exactly as typed, including " A" with its leading space.
            EXPECT_EQ(proofers(), before + QStringList{c.name});
            EXPECT_EQ(currentprinter, c.name);
            // The preferences window's activation shows the new proofer selected.
            prefs->Event_Activate();
            EXPECT_EQ(prefs->printerlist->currentText(), c.name);
        } else {
            // A refusal raises exactly one box and keeps the dialog open with the typed text, so
            // the user can correct it.
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(proofers(), before);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->printername->text(), c.name);
            QTest::keyClick(dialog->printername, Qt::Key_Escape);   // Escape cancels
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(addprinterwindowIfExists(), nullptr);
            EXPECT_EQ(proofers(), before);
        }
    }

    // Cancel in the preferences window puts the list and the proofer in use back as they were
    // when it opened: the additions are gone.
    QTest::mouseClick(prefs->Cancel, Qt::LeftButton);
    // Only "P1" and "ab" remain, which means every name accepted in the loop was undone by Cancel.
    EXPECT_EQ(proofers(), (QStringList{"P1", "ab"}));
    EXPECT_EQ(currentprinter, QStringLiteral("P1"));
}

// The preferences store a name as UTF-8 with a one-byte length: a longer name is refused, so
// two names that differ only beyond byte 255 never become one proofer at the next save.
TEST_F(Fixture, ProoferNamesStayDistinctAfterASaveAndARead)
{
    using namespace ColourManager;
    // Byte counts: x298 plus "A1" is 298 + 2 = 300 bytes, so both long names exceed the 255-byte
    // limit.
    const QString x298(298, QLatin1Char('x'));
    // e127 alone is 127 × 2 = 254 bytes. Adding "a" gives exactly 255 bytes, which is accepted,
    // while 128 "é" is 256 bytes and is refused.
    const QString e127(127, QChar(0xE9));   // "é", two bytes each
    struct Case {
        QString name;
        bool accepted;
    };
    const Case cases[] = {
        {x298 + QStringLiteral("A1"), false},     // 300 bytes
        {x298 + QStringLiteral("A2"), false},     // 300 bytes, differing only at the end
        {QString(128, QChar(0xE9)), false},       // 256 bytes in 128 characters
        {e127 + QStringLiteral("a"), true},       // 255 bytes
        {e127 + QStringLiteral("b"), true},
    };
    class Prefswindow* prefs = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QTest::mouseClick(prefs->addprinterbutton, Qt::LeftButton);
        class addprinterwindow* dialog = addprinterwindowIfExists();
        ASSERT_NE(dialog, nullptr);
        dialog->printername->setText(c.name);
        boxes.clear();
        QTest::mouseClick(dialog->OK, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.accepted) {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(addprinterwindowIfExists(), nullptr);
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, tooLong);
            EXPECT_TRUE(dialog->isVisible());
            QTest::mouseClick(dialog->Cancel, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Only the two 255-byte names survive, appended after "P1" and "P2"; they differ only in their
    // last byte.
    const QStringList kept{"P1", "P2", e127 + QStringLiteral("a"), e127 + QStringLiteral("b")};
    EXPECT_EQ(proofers(), kept);

    // Saving first and then overwriting the list with "Other" means the following read must
    // replace it. Getting kept back proves both 255-byte names survive a full save-and-read round
    // trip intact and distinct.
    ASSERT_TRUE(App::SetPreferences(true));
    TestSupport::setProoferList({QStringLiteral("Other")});
    App::SetPreferences(false);
    EXPECT_EQ(proofers(), kept);
}

TEST_F(Fixture, TheProoferListStopsAtWhatThePreferencesCanKeep)
{
    using namespace ColourManager;
    // Fills entries 0 to 126 so the list holds exactly 127 proofers, the maximum named in the
    // expected message.
    for (int i = 0; i < 127; ++i)
        printers.at(i) = QStringLiteral("Proofer %1").arg(i);
    totalprinters = 127;
    class Prefswindow* prefs = open();
    // Unlike the loops above, the dialog is still open after this add. The full-list refusal is
    // reported inside it as one box.
    addProofer(prefs, QStringLiteral("One Too Many"));
    class addprinterwindow* dialog = addprinterwindowIfExists();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("The printer list is full: at most 127 printers can be kept. Remove a "
                                            "printer before adding another."));
    EXPECT_EQ(totalprinters, 127);
    // Index 127 stays empty, so a refused add writes nothing past the limit.
    EXPECT_TRUE(printers.at(127).isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    // Saved and read back whole.
    QTest::mouseClick(dialog->Cancel, Qt::LeftButton);
    ASSERT_TRUE(App::SetPreferences(true));
    // The count is zeroed before reading, so getting 127 back can only come from the saved
    // preferences.
    totalprinters = 0;
    App::SetPreferences(false);
    EXPECT_EQ(totalprinters, 127);
    EXPECT_EQ(printers.at(126), QStringLiteral("Proofer 126"));

    // A name that is taken is reported as taken, also with a full list.
    EXPECT_EQ(ProoferNames::check(QStringLiteral("PROOFER 3")), ProoferNames::Verdict::Taken);
}

TEST_F(Fixture, RemovingAProofer)
{
    using namespace ColourManager;
    // Adds a third proofer, "P3", so each case has a proofer that is neither removed nor current.
    printers.at(2) = QStringLiteral("P3");
    totalprinters = 3;
    struct Case {
        const char* name;
        const char* current;
        const char* removed;
        int answer;
        QStringList after;
        const char* currentAfter;
        const char* shownAfter;
    };
    // In the cancelled case the row picked in the list ("P1") stays shown, while the proofer in
    // use stays "P3". Selecting a row alone does not change currentprinter.
    const Case cases[] = {
        {"another proofer: the current one stays", "P3", "P2", Platform::MsgOK, {"P1", "P3"}, "P3", "P3"},
        {"the current proofer: the first becomes current", "P2", "P2", Platform::MsgOK, {"P1", "P3"}, "P1", "P1"},
        {"question cancelled: nothing removed, the pick stays", "P3", "P1", Platform::MsgCancel, {"P1", "P2", "P3"}, "P3", "P1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores all three proofers, because the earlier cases removed some.
        TestSupport::setProoferList({QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")});
        currentprinter = QString::fromLatin1(c.current);
        class Prefswindow* prefs = open();
        prefs->printerlist->setCurrentIndex(prefs->printerlist->findText(QString::fromLatin1(c.removed)));
        boxes.clear();
        // Queues the answer the fake message box returns to the removal question.
        answers << c.answer;
        QTest::mouseClick(prefs->removeprinterbutton, Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Are you sure you wish to remove the printer\r") + QString::fromLatin1(c.removed));
        EXPECT_EQ(boxes[0].title, QStringLiteral("Remove Printer"));
        EXPECT_EQ(boxes[0].flags, Platform::MsgOKCancelStop);
        EXPECT_EQ(proofers(), c.after);
        EXPECT_EQ(currentprinter, QString::fromLatin1(c.currentAfter));
        EXPECT_EQ(prefs->printerlist->currentText(), QString::fromLatin1(c.shownAfter));
        // Each case opens a fresh window, so the list is rebuilt from that case's proofers.
        destroyWindow();
    }
}

TEST_F(Fixture, RemovingAProoferActsOnTheChosenRowOnly)
{
    using namespace ColourManager;
    // An empty entry gets no row, so row positions and entry positions differ after it.
    TestSupport::setProoferList({QStringLiteral("P1"), QString(), QStringLiteral("P3"), QStringLiteral("P4")});
    currentprinter = QStringLiteral("P1");
    class Prefswindow* prefs = open();
    // Four entries give only three rows, because the empty entry is skipped.
    ASSERT_EQ(prefs->printerlist->count(), 3);
    // Row 1 shows "P3", which is entry 2. The expected list shows that entry 2 is removed, not
    // entry 1.
    prefs->printerlist->setCurrentIndex(1);   // "P3"
    QTest::mouseClick(prefs->removeprinterbutton, Qt::LeftButton);
    EXPECT_EQ(proofers(), (QStringList{"P1", "", "P4"}));

    // No selection: nothing asked, nothing removed.
    prefs->printerlist->setCurrentIndex(-1);
    // Cleared so the next check sees only what this click with no selection raises.
    boxes.clear();
    QTest::mouseClick(prefs->removeprinterbutton, Qt::LeftButton);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(proofers(), (QStringList{"P1", "", "P4"}));

    // The last proofer is never removed.
    totalprinters = 1;
    // Rebuilds the rows after the count drops to 1, so only "P1" is offered for removal.
    prefs->updatelists();
    QTest::mouseClick(prefs->removeprinterbutton, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("You have to have at least one printer defined"));
    EXPECT_EQ(totalprinters, 1);
}

TEST_F(Fixture, RemovingAChartDefinition)
{
    using namespace ColourManager;
    // Full paths are used to check, on disk, whether the chart files still exist after each
    // removal.
    const QString b = env.chartsFolder() + QStringLiteral("/b.vqk");
    const QString c = env.chartsFolder() + QStringLiteral("/c.vqk");

    // A chart that is not current: asked, deleted, the list rebuilt; the chart in force is
    // still the current one although the rebuild read others after it.
    class Prefswindow* prefs = open();
    // Rows carry the chart file name as item data, so findData selects by file rather than by the
    // shown title.
    prefs->targetlist->setCurrentIndex(prefs->targetlist->findData(QStringLiteral("b.vqk")));
    QTest::mouseClick(prefs->removestandard, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Are you sure you wish to remove the chart definition \rB"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Remove Chart"));
    EXPECT_EQ(boxes[0].flags, Platform::MsgOKCancelStop);
    EXPECT_FALSE(QFile::exists(b));
    // The known-chart count and the row count both drop to 2 once b.vqk is deleted.
    EXPECT_EQ(knowncharts, 2);
    EXPECT_EQ(prefs->targetlist->count(), 2);
    // Rebuilding the list reads every remaining chart, yet the loaded chart must still be a.vqk
    // with its 5 patches, not the last chart read.
    EXPECT_EQ(currenttarget, QStringLiteral("a.vqk"));
    EXPECT_EQ(targetfilename, currenttarget);
    EXPECT_EQ(targetnumpatches, 5);

    // Cancelling the question keeps the file.
    boxes.clear();
    // The queued Cancel answer means the question is shown but c.vqk is left on disk.
    answers << Platform::MsgCancel;
    prefs->targetlist->setCurrentIndex(prefs->targetlist->findData(QStringLiteral("c.vqk")));
    QTest::mouseClick(prefs->removestandard, Qt::LeftButton);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(QFile::exists(c));
    EXPECT_EQ(knowncharts, 2);

    // A file that vanished by other means: nothing asked, the list loses it.
    boxes.clear();
    prefs->targetlist->setCurrentIndex(prefs->targetlist->findData(QStringLiteral("c.vqk")));
    // The file is deleted after it is selected, so the click finds it gone and drops the row
    // without asking.
    QFile::remove(c);
    QTest::mouseClick(prefs->removestandard, Qt::LeftButton);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(knowncharts, 1);
    EXPECT_EQ(prefs->targetlist->count(), 1);

    // The only chart left is never removed.
    QTest::mouseClick(prefs->removestandard, Qt::LeftButton);
    // Only a.vqk is left, so the click is refused with a box and the file stays on disk.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("You have to have at least one chart definition defined"));
    EXPECT_TRUE(QFile::exists(env.chartsFolder() + QStringLiteral("/a.vqk")));
}

TEST_F(Fixture, RemovingTheCurrentChartMakesTheFirstCurrentAndClearsTheMeasurement)
{
    using namespace ColourManager;
    struct Case {
        const char* name;
        const char* removed;       // the current chart
        const char* newCurrent;    // the first chart left
        bool finishedAfter;
    };
    // Both cases expect the measurement to be cleared, whether the next chart has the same layout
    // or another.
    const Case cases[] = {
        // The measurement's own reference is gone: it is cleared, whatever chart follows.
        {"next chart of the same layout: reset", "a.vqk", "b.vqk", false},
        {"next chart of another layout: reset", "b.vqk", "c.vqk", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the chart being removed the current one, loads it and finishes a measurement, so
        // clearing that measurement can be observed.
        currenttarget = QString::fromLatin1(c.removed);
        ASSERT_TRUE(App::loadchart(currenttarget));
        finishMeasurement();
        class Prefswindow* prefs = open();
        // The window opens with the current chart already selected, so the click removes the chart
        // in force.
        ASSERT_EQ(prefs->targetlist->currentData().toString(), QString::fromLatin1(c.removed));
        QTest::mouseClick(prefs->removestandard, Qt::LeftButton);
        EXPECT_FALSE(QFile::exists(env.chartsFolder() + QLatin1Char('/') + QString::fromLatin1(c.removed)));
        // The cases run in order within one fixture. Case one deletes a.vqk, so in case two only
        // b.vqk and c.vqk remain, and removing b makes c, the first chart left, current.
        EXPECT_EQ(currenttarget, QString::fromLatin1(c.newCurrent));
        EXPECT_EQ(targetfilename, currenttarget);
        EXPECT_EQ(finished, c.finishedAfter);
        destroyWindow();
    }
}

TEST_F(Fixture, AddingAChartDefinitionOpensTheAddStandardWindow)
{
    class Prefswindow* prefs = open();
    // With no handler installed in Windows::showAddstandardwindow, the click must do nothing.
    QTest::mouseClick(prefs->addstandard, Qt::LeftButton);   // no window installed: nothing
    int opened = 0;
    // The counting lambda shows that the second click calls the installed handler exactly once and
    // raises no box.
    Windows::showAddstandardwindow = [&] { ++opened; };
    QTest::mouseClick(prefs->addstandard, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(boxes.isEmpty());
}

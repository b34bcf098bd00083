// The print window: its controls, opening, job field, closing and placement.
#include "reports_fixture.h"

#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/platform.h"
#include "reports/printwindow.h"
#include "support/controls.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace ReportsTest;

namespace {

// Fixture for the print window tests. Each test opens the window through the same entry point the
// application uses, then inspects the resulting widget.
class PrintWindow : public ReportsTestBase {
protected:
    // Opens the window the way the Reports button and File > Print do.
    class printwindow* open()
    {
        // The show call creates or raises the window. The getter then returns it, or null if no
        // window exists, which is why every test asserts non-null before touching members.
        Windows::showPrintwindow();
        return printwindowIfExists();
    }
};

} // namespace

TEST_F(PrintWindow, ControlsSitAtTheirPlacesInFocusOrder)
{
    class printwindow* w = open();
    ASSERT_NE(w, nullptr);
    // The window size and every control geometry below are exact pixel values, so moving any
    // widget in the layout breaks this test.
    EXPECT_EQ(w->size(), QSize(531, 179));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Reports & Signing"));
    const struct {
        const char* name;
        QRect geometry;
        QString text;
    } controls[] = {
        {"StaticText1", {20, 15, 100, 20}, QStringLiteral("Job Name / ID")},
        {"jobID", {137, 14, 374, 22}, QString()},
        {"datetimelabel", {20, 48, 100, 20}, QStringLiteral("Date / Time")},
        {"datetime", {137, 48, 374, 20}, QString()},
        {"StaticText3", {20, 80, 100, 20}, QStringLiteral("Standard")},
        {"chartstandard", {137, 80, 374, 20}, QString()},
        {"StaticText4", {20, 107, 100, 20}, QStringLiteral("Proofer")},
        {"proofername", {137, 107, 374, 20}, QString()},
        {"cancel", {17, 139, 135, 20}, QStringLiteral("Cancel")},
        {"savepdf", {190, 139, 164, 20}, QStringLiteral("Save PDF Reports")},
        {"printreport", {376, 139, 135, 20}, QStringLiteral("Print Label")},
    };
    // Controls are looked up by object name. Text is compared only when the widget is a
    // QPushButton or QLabel, so an empty expected text on a label means that label must start
    // blank.
    for (const auto& c : controls) {
        QWidget* control = w->findChild<QWidget*>(QString::fromLatin1(c.name));
        // ASSERT ends the test at the first missing control, and the streamed name identifies
        // which one.
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->geometry(), c.geometry) << c.name;
        if (auto* b = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(b->text(), c.text) << c.name;
        }
        if (auto* l = qobject_cast<QLabel*>(control)) {
            EXPECT_EQ(l->text(), c.text) << c.name;
        }
    }
    // Cancel is the only default button, so Return activates Cancel rather than printing, as the
    // close test further down relies on.
    EXPECT_TRUE(w->cancel->isDefault());
    EXPECT_FALSE(w->savepdf->isDefault());
    EXPECT_FALSE(w->printreport->isDefault());
    // Tab order among the controls that take focus.
    using TestSupport::nextTabStop;
    // Only the four focusable controls are checked, forming a cycle: jobID, savepdf, cancel,
    // printreport, and back to jobID.
    EXPECT_EQ(nextTabStop(w->jobID), w->savepdf);
    EXPECT_EQ(nextTabStop(w->savepdf), w->cancel);
    EXPECT_EQ(nextTabStop(w->cancel), w->printreport);
    EXPECT_EQ(nextTabStop(w->printreport), w->jobID);
}

TEST_F(PrintWindow, DateLineFollowsTheDateFormat)
{
    const struct {
        int32_t format;
        QString label, value;
    } cases[] = {
        {0, QStringLiteral("Date / Time"), QStringLiteral("3 March 2025 : 10:15")},
        {1, QStringLiteral("Date :"), QStringLiteral("3 March 2025 : 10:15")},
        {2, QString(), QString()},
        {7, QStringLiteral("Date / Time"), QString()},   // as created
    };
    for (const auto& c : cases) {
        // Destroying first forces a fresh window that reads App::dateformat again; otherwise the
        // getter would hand back the existing window unchanged.
        destroyPrintwindow();
        App::dateformat = c.format;
        // The time string is set before opening because the window reads it only when it is built.
        // Formats 0 and 1 differ only in label, 2 blanks both fields, and the unknown 7 keeps the
        // created label with no value.
        ColourManager::timeread = QStringLiteral("3 March 2025 : 10:15");
        class printwindow* w = open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->datetimelabel->text(), c.label) << c.format;
        EXPECT_EQ(w->datetime->text(), c.value) << c.format;
    }
}

TEST_F(PrintWindow, OpeningFillsTheWindowAndClearsThePendingWindow)
{
    // A non-ASCII job name checks that the text reaches jobID unchanged and that opening does not
    // rewrite ColourManager::jobname.
    ColourManager::jobname = QStringLiteral("Job 17 – Müller 印刷");
    ColourManager::targetname = QStringLiteral("ISO Coated v2");
    ColourManager::currentprinter = QStringLiteral("Proofer A");
    // A pending window name is set so the test can show that opening this window clears it.
    App::windowtoopen = QStringLiteral("setdefaultswindow");
    class printwindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->jobID->text(), QStringLiteral("Job 17 – Müller 印刷"));
    EXPECT_EQ(ColourManager::jobname, QStringLiteral("Job 17 – Müller 印刷"));
    EXPECT_EQ(w->chartstandard->text(), QStringLiteral("ISO Coated v2"));
    EXPECT_EQ(w->proofername->text(), QStringLiteral("Proofer A"));
    EXPECT_TRUE(App::windowtoopen.isEmpty());
    // A second use of the getter finds the same window.
    Windows::showPrintwindow();
    EXPECT_EQ(printwindowIfExists(), w);
}

TEST_F(PrintWindow, EveryKeystrokeWritesTheJobName)
{
    class printwindow* w = open();
    ASSERT_NE(w, nullptr);
    w->jobID->setFocus();
    QStringList seen;
    // The lambda samples jobname on every textChanged. The expected list is A, A7, A after
    // Backspace, then Aß漢.
    QObject::connect(w->jobID, &QLineEdit::textChanged, w, [&] { seen << ColourManager::jobname; });
    QTest::keyClicks(w->jobID, QStringLiteral("A7"));
    QTest::keyClick(w->jobID, Qt::Key_Backspace);
    // insert() changes the text without key events, showing that programmatic edits also write the
    // job name.
    w->jobID->insert(QStringLiteral("ß漢"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("A"), QStringLiteral("A7"), QStringLiteral("A"),
                                 QStringLiteral("Aß漢")}));
    EXPECT_EQ(ColourManager::jobname, QStringLiteral("Aß漢"));
}

TEST_F(PrintWindow, ReturnAndEscapeCloseWithoutPrintingAndReopenReadsAfresh)
{
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        App::dateformat = 0;
        ColourManager::timeread = QStringLiteral("first time");
        ColourManager::targetname = QStringLiteral("Chart one");
        ColourManager::currentprinter = QStringLiteral("Proofer one");
        // QPointer turns null once the window is deleted, which is how the check below detects the
        // close.
        QPointer<class printwindow> w = open();
        ASSERT_TRUE(w);
        w->jobID->setFocus();
        QTest::keyClicks(w->jobID, QStringLiteral("Job"));
        QTest::keyClick(w->jobID, static_cast<Qt::Key>(key));
        // Deferred deletes are flushed so any deleteLater from closing has actually run.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w) << key;
        EXPECT_EQ(printwindowIfExists(), nullptr);
        // These fixture counters stay zero only if neither key opened a page setup or print
        // dialog.
        EXPECT_EQ(pageSetupDialogs + printDialogs, 0);

        ColourManager::timeread = QStringLiteral("second time");
        ColourManager::targetname = QStringLiteral("Chart two");
        ColourManager::currentprinter = QStringLiteral("Proofer two");
        class printwindow* again = open();
        ASSERT_NE(again, nullptr);
        // The typed name survives reopening because it lives in ColourManager::jobname, while
        // date, chart and proofer are reread from their current values.
        EXPECT_EQ(again->jobID->text(), QStringLiteral("Job"));
        EXPECT_EQ(again->datetime->text(), QStringLiteral("second time"));
        EXPECT_EQ(again->chartstandard->text(), QStringLiteral("Chart two"));
        EXPECT_EQ(again->proofername->text(), QStringLiteral("Proofer two"));
        again->cancel->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(printwindowIfExists(), nullptr);
        // Clearing the name stops the next key's pass from starting with "Job" already in jobID
        // and ending with "JobJob".
        ColourManager::jobname.clear();
    }
}

TEST_F(PrintWindow, SavePdfReportsLeavesTheWindowOpen)
{
    class printwindow* w = open();
    ASSERT_NE(w, nullptr);
    // The report asks where to save; the user cancels.
    int asked = 0;
    // This handler stands in for the save dialog and returns an empty path, as a user cancelling
    // would. The counter confirms the dialog was asked for once.
    Platform::saveFileDialogHandler = [&asked](const QString&, const QString&, const QString&) {
        ++asked;
        return QString();
    };
    w->savepdf->click();
    // The handler is reset right away so later tests get the normal dialog.
    Platform::saveFileDialogHandler = nullptr;
    // Flushing deletions proves the window was not scheduled for deletion by the save attempt.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(printwindowIfExists(), w);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(PrintWindow, SitsOverTheMainWindowWithItsTopAtTheMainWindowsTop)
{
    // Expected x is mainX + (mainWidth − 531) / 2 and y is mainY. For example, 1000 + (900 − 531)
    // / 2 = 1000 + 184.5, giving 1184.
    const struct {
        QPoint mainPos;
        int mainWidth;
        QPoint expected;
    } cases[] = {
        {{300, 40}, 790, {429, 40}},     // 300 + 259 / 2 = 429.5
        {{0, 0}, 531, {0, 0}},
        {{-400, 120}, 790, {-270, 120}}, // -270.5: the fraction is dropped toward zero
        {{1000, 900}, 900, {1184, 900}}, // partly off screen: not pulled back
    };
    for (const auto& c : cases) {
        destroyPrintwindow();
        // The height stays fixed because only the width enters the horizontal centring.
        main->window.resize(c.mainWidth, 434);
        main->window.move(c.mainPos);   // the outer frame's place
        class printwindow* w = open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pos(), c.expected) << c.mainPos.x() << "," << c.mainPos.y();
    }
}

// The upgrade window: release notes, its two states, closing and resizing.
#include "shell_fixture.h"

#include "app_shell/app.h"
#include "app_shell/upgradewindow.h"
#include "localisation/languages.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace ShellTest;

namespace {

// Deletes the open window if there is one, so the next call to upgradewindow() builds a new
// window.
void dispose()
{
    delete upgradewindowIfAny();
}

} // namespace

TEST(UpgradeWindow, ReleaseNotesFromTheReadmeOrTheCatalogue)
{
    ShellEnvironment s;
    class upgradewindow* w = upgradewindow();
    EXPECT_EQ(w->readmetext->toPlainText(), Platform::DisplayText(Languages::lang_win_upgrade_label_upgradetext()));
    EXPECT_EQ(w->readmetext->toPlainText().count(QLatin1Char('\n')), 28);
    dispose();

    // A readme in the resource folder replaces the catalogue text: its CRLF becomes a plain line
    // break and the UTF-8 bullet is kept, as the next check shows.
    s.writeFile(s.env.resources() + QStringLiteral("/readme.txt"), "Quorvanel 9.9\r\n\xe2\x80\xa2 notes\n");
    w = upgradewindow();
    EXPECT_EQ(w->readmetext->toPlainText(), QStringLiteral("Quorvanel 9.9\n\u2022 notes\n"));
    EXPECT_TRUE(w->readmetext->isReadOnly());
    dispose();
}

TEST(UpgradeWindow, ReturnClosesOnlyOnceFinished)
{
    ShellEnvironment s;
    App::upgradeclosed = false;
    class upgradewindow* w = upgradewindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Upgrade"));
    EXPECT_EQ(w->message->text(), QStringLiteral("Upgrading Quorvanel - please wait...."));
    EXPECT_TRUE(w->ProgressWheel1->isVisible());
    EXPECT_FALSE(w->OK->isEnabled());

    // While the upgrade is still waiting, with OK disabled, Return neither closes the window nor
    // sets upgradeclosed.
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(App::upgradeclosed);

    // finish switches to the completed state, after which Return both hides the window and sets
    // upgradeclosed.
    w->finish();
    EXPECT_EQ(w->message->text(), QStringLiteral("Upgrade Complete...."));
    EXPECT_FALSE(w->ProgressWheel1->isVisible());
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(App::upgradeclosed);
    dispose();
}

TEST(UpgradeWindow, CloseBoxWhileWaitingEndsItToo)
{
    ShellEnvironment s;
    App::upgradeclosed = false;
    // The close box ends the upgrade before finish too, and the window is deleted only once the
    // posted deferred deletions are run.
    upgradewindow()->close();
    EXPECT_TRUE(App::upgradeclosed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(upgradewindowIfAny(), nullptr);   // the next upgrade makes a new window
}

TEST(UpgradeWindow, MinimisedItComesBack)
{
    // It has no minimise box; a minimise that a window manager offers anyway is undone.
    ShellEnvironment s;
    class upgradewindow* w = upgradewindow();
    w->setWindowState(Qt::WindowMinimized);
    // The window is restored through the event loop, so the test waits up to five seconds for it.
    EXPECT_TRUE(QTest::qWaitFor([w] { return !w->isMinimized(); }, 5000));
    EXPECT_TRUE(w->isVisible());
    dispose();
}

TEST(UpgradeWindow, TextAreaGrowsWithTheWindowAndOKKeepsToTheCorner)
{
    ShellEnvironment s;
    class upgradewindow* w = upgradewindow();
    EXPECT_EQ(w->size(), QSize(619, 449));
    w->resize(719, 549);
    QCoreApplication::processEvents();
    // At 719 by 549 the text area ends 20 pixels from the right and 52 from the bottom
    // (20+679=699, 98+399=497), and OK's corner sits 20 from both edges (619+80=699, 509+20=529).
    EXPECT_EQ(w->readmetext->geometry(), QRect(20, 98, 679, 399));
    EXPECT_EQ(w->OK->geometry(), QRect(619, 509, 80, 20));
    EXPECT_EQ(w->message->geometry(), QRect(165, 14, 288, 20));
    EXPECT_EQ(w->ProgressWheel1->geometry(), QRect(292, 46, 34, 37));
    dispose();
}

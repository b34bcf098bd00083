// The about window against the simulated instrument bound through the real kit.
#include "instrument_fixture.h"
#include "shell_fixture.h"

#include "app_shell/aboutwindow.h"
#include "app_shell/app.h"
#include "colour_engine/i1cmodul.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace InstrumentTest;

namespace {

const QString attached = QStringLiteral("serial 1234567890\ncalibrate 0\npress-after 0\n");

// A fresh about window; an earlier one is closed and gone first.
class aboutwindow* freshAboutWindow()
{
    QPointer<class aboutwindow> old = aboutwindow();
    old->PushButton1->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    return aboutwindow();
}

} // namespace

TEST(AboutWindow, WithoutAnInstrument)
{
    SimEnvironment sim;
    ShellTest::ShellEnvironment::resetSharedState();
    ASSERT_TRUE(I1CModul::i1initialise());
    class aboutwindow* w = freshAboutWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("About Quorvanel"));
    EXPECT_TRUE(w->serialno->text().isEmpty());
    EXPECT_EQ(w->version->text(), QStringLiteral("version %1.%2.%3")
                                      .arg(App::MajorVersion()).arg(App::MinorVersion()).arg(App::BugVersion()));
    // The credit text is shown whole and the version line lies below it.
    EXPECT_GE(w->StaticText4->height(), w->StaticText4->heightForWidth(w->StaticText4->width()));
    EXPECT_GE(w->version->y(), w->StaticText4->geometry().bottom());
    EXPECT_GE(w->StaticText2->width(), w->StaticText2->fontMetrics().horizontalAdvance(w->StaticText2->text()));

    QTest::mouseClick(w->aboutcanvas, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(sim.messages.isEmpty());
    QTest::mouseClick(w->aboutcanvas, Qt::LeftButton, Qt::AltModifier, QPoint(10, 10));
    EXPECT_EQ(sim.messages, QStringList{QStringLiteral("About Eye One") + QString(8, QLatin1Char('\r'))});
    w->close();
}

TEST(AboutWindow, OptionClickListsTheInstrumentsSettingsInOrder)
{
    SimEnvironment sim;
    ShellTest::ShellEnvironment::resetSharedState();
    sim.setScript(attached);
    ASSERT_TRUE(I1CModul::i1initialise());
    I1CModul::I1_Setup();
    class aboutwindow* w = freshAboutWindow();
    EXPECT_EQ(w->serialno->text(), QStringLiteral("123456"));

    sim.clearLog();
    QTest::mouseClick(w->aboutcanvas, Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
    ASSERT_EQ(sim.messages.size(), 1);
    const QStringList lines = sim.messages.first().split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 9);   // title, seven values, and the final line end
    EXPECT_EQ(lines.at(0), QStringLiteral("About Eye One"));
    // The values alone, in key order (LastError is whatever the instrument reports).
    EXPECT_EQ(lines.mid(1, 5), (QStringList{"ScanningReflectance", "yes", "CIELab", "TwoDegree", "Absolute"}));
    EXPECT_EQ(lines.at(7), QStringLiteral("1234567890"));
    EXPECT_TRUE(lines.at(8).isEmpty());

    QStringList asked;
    for (const QString& call : sim.callLog()) {
        if (call.startsWith(QStringLiteral("I1_GetOption ")) && !call.endsWith(QStringLiteral("AvailableMeasurementModes")))
            asked << call.mid(13);
    }
    EXPECT_EQ(asked, aboutwindow::optionKeys());
    w->close();
}

// While open, the window is the same one and is not filled again; a new opening reads the
// instrument afresh.
TEST(AboutWindow, OneInstanceWhileOpen)
{
    SimEnvironment sim;
    ShellTest::ShellEnvironment::resetSharedState();
    sim.setScript(attached);
    ASSERT_TRUE(I1CModul::i1initialise());
    class aboutwindow* w = freshAboutWindow();
    EXPECT_EQ(w->serialno->text(), QStringLiteral("123456"));

    sim.setScript(QStringLiteral("serial ABCD\ncalibrate 0\npress-after 0\n"));
    EXPECT_EQ(aboutwindow(), w);
    EXPECT_EQ(w->serialno->text(), QStringLiteral("123456"));

    class aboutwindow* again = freshAboutWindow();
    EXPECT_EQ(again->serialno->text(), QStringLiteral("ABCD"));
    again->close();
}

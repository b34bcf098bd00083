// A chart and a proofer picked in the preferences window's pop-ups stay picked, whatever
// activates the window again, until OK stores them or Cancel drops them; a chart or proofer
// added with "+" is picked, one removed with "-" gives way to the one in use.
#include "prefs_fixture.h"

#include "app_shell/app.h"
#include "app_shell/singleinstance.h"
#include "colour_engine/colourmanager.h"
#include "platform/binarystream.h"
#include "platform/guardedapplication.h"
#include "setup_windows/addprinterwindow.h"
#include "setup_windows/addstandardwindow.h"
#include "support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

using namespace PrefsTest;

namespace {

struct InUse {
    QString chart;
    QString proofer;
    bool operator==(const InUse&) const = default;
};

std::ostream& operator<<(std::ostream& os, const InUse& u)
{
    return os << u.chart.toStdString() << " / " << u.proofer.toStdString();
}

InUse inUse()
{
    return {ColourManager::currenttarget, ColourManager::currentprinter};
}

InUse shown(const class Prefswindow* w)
{
    return {w->targetlist->currentData().toString(), w->printerlist->currentText()};
}

// The chart and proofer the stored preferences file names.
InUse stored(const QByteArray& bytes)
{
    BinaryReader r(bytes);
    r.readPString();   // version
    r.readPString();   // company
    InUse u;
    u.chart = r.readPString();
    r.readBoolean();
    for (int i = 0; i < 4; ++i)
        r.readDouble();
    u.proofer = r.readPString();
    return u;
}

// Put in the proofer pop-up before an activation: gone once the activation has refilled it.
const QString staleRow = QStringLiteral("stale row");

// What the window system does when the user comes back to the window from another
// program's (or a message box or dialog in front of it closes): no window of the program is
// active, then this one is.
void activate(class Prefswindow* w)
{
    w->printerlist->addItem(staleRow);
    QApplication::setActiveWindow(nullptr);
    ASSERT_FALSE(w->isActiveWindow());
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(w->isActiveWindow());
}

void activateAgain(class Prefswindow* w)
{
    activate(w);
    QApplication::processEvents();
    EXPECT_EQ(w->printerlist->findText(staleRow), -1) << "no refill on activation";
}

// Activates the window from the first run of the event loop, in the handler's first yield
// when one runs; the flag answers whether it came inside a yield.
std::shared_ptr<bool> activateAtTheNextYield(class Prefswindow* w)
{
    auto insideYield = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(qApp, [w, insideYield] {
        *insideYield = Platform::InsideYield();
        activate(w);
    }, Qt::QueuedConnection);
    return insideYield;
}

void pick(class Prefswindow* w, const QString& chart, const QString& proofer)
{
    w->targetlist->setCurrentIndex(w->targetlist->findData(chart));
    w->printerlist->setCurrentIndex(w->printerlist->findText(proofer));
    ASSERT_EQ(shown(w), (InUse{chart, proofer}));
}

} // namespace

TEST_F(Fixture, APickStaysUntilOkOrCancel)
{
    // A CMYK profile for the add-standard window.
    QString profile = TestSupport::systemCmykProfilePath();
    if (profile.isEmpty()) {
        profile = env.env.root() + QStringLiteral("/cmyk.icc");
        env.writeFile(profile, TestSupport::syntheticCmykProfile());
    }
    Platform::openFileDialogHandler = [&profile](const QString&, const QString&) { return profile; };
    const QString added = QStringLiteral("FMW2_0a - Added.vqk");

    const QString a = QStringLiteral("a.vqk"), b = QStringLiteral("b.vqk");
    const QString p1 = QStringLiteral("P1"), p2 = QStringLiteral("P2"), p3 = QStringLiteral("P3");
    struct Case {
        const char* name;
        std::function<void(class Prefswindow*)> act;
        InUse shownAfter;   // what the pop-ups show once the window is active again
        InUse inUseAfter;   // what is in use then
    };
    const Case cases[] = {
        {"a message box closing (a refused tolerance)",
         [this](class Prefswindow* w) {
             w->PaperDE->setText(QStringLiteral("abc"));
             QTest::mouseClick(w->OK, Qt::LeftButton);
             ASSERT_EQ(boxes.size(), 1);
             ASSERT_EQ(PrefswindowIfExists(), w);
             w->PaperDE->setText(QStringLiteral("3.00"));
         },
         {b, p1}, {a, p2}},
        {"another program's window", [](class Prefswindow*) {}, {b, p1}, {a, p2}},
        {"the add-proofer window cancelled",
         [](class Prefswindow* w) {
             QTest::mouseClick(w->addprinterbutton, Qt::LeftButton);
             ASSERT_NE(addprinterwindowIfExists(), nullptr);
             QTest::mouseClick(addprinterwindowIfExists()->Cancel, Qt::LeftButton);
         },
         {b, p1}, {a, p2}},
        {"the add-standard window cancelled",
         [](class Prefswindow* w) {
             QTest::mouseClick(w->addstandard, Qt::LeftButton);
             ASSERT_NE(addstandardwindow(), nullptr);
             QTest::mouseClick(addstandardwindow()->Cancel, Qt::LeftButton);
         },
         {b, p1}, {a, p2}},
        {"inside the rebuild of the chart list that Defaults runs",
         [](class Prefswindow* w) {
             // The pop-ups are filled once the handler has ended, whole.
             const auto insideYield = activateAtTheNextYield(w);
             QTest::mouseClick(w->defaults, Qt::LeftButton);
             ASSERT_TRUE(*insideYield);
             QApplication::processEvents();
             EXPECT_EQ(w->printerlist->findText(staleRow), -1);
             EXPECT_EQ(w->targetlist->count(), 3);
         },
         {b, p1}, {a, p2}},
        {"activated again while the activation's refill runs",
         [](class Prefswindow* w) {
             // The refill under way is the one to finish.
             const auto insideYield = activateAtTheNextYield(w);
             activateAgain(w);
             ASSERT_TRUE(*insideYield);
             EXPECT_EQ(rows(w->targetlist), (QStringList{"Quorvanel ISO A", "B", "C"}));
             EXPECT_EQ(rows(w->printerlist), (QStringList{"P1", "P2"}));
         },
         {b, p1}, {a, p2}},
        {"a proofer added with +", [p3](class Prefswindow* w) { addProofer(w, p3); }, {b, p3}, {a, p3}},
        {"a chart added with +",
         [](class Prefswindow* w) {
             QTest::mouseClick(w->addstandard, Qt::LeftButton);
             class addstandardwindow* add = addstandardwindow();
             ASSERT_NE(add, nullptr);
             add->selectprofile->click();
             add->layout->setCurrentIndex(3);   // FOGRA
             add->description->setText(QStringLiteral("Added"));
             QTest::mouseClick(add->Add, Qt::LeftButton);
         },
         {added, p1}, {added, p2}},
        {"the picked chart removed with -",
         [](class Prefswindow* w) { QTest::mouseClick(w->removestandard, Qt::LeftButton); }, {a, p1}, {a, p2}},
        {"the picked proofer removed with -",
         [](class Prefswindow* w) { QTest::mouseClick(w->removeprinterbutton, Qt::LeftButton); }, {b, p2},
         {a, p2}},
    };

    for (const Case& c : cases) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (ok ? ", then OK" : ", then Cancel"));
            for (const QString& file : QDir(env.chartsFolder()).entryList(QDir::Files))
                QFile::remove(env.chartsFolder() + QLatin1Char('/') + file);
            storeStartingState();
            const QByteArray before = storedPreferences();
            ASSERT_EQ(stored(before), (InUse{a, p2}));

            class Prefswindow* w = open();
            ASSERT_NE(w, nullptr);
            pick(w, b, p1);
            c.act(w);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_EQ(PrefswindowIfExists(), w);
            activateAgain(w);
            EXPECT_EQ(shown(w), c.shownAfter);
            EXPECT_EQ(inUse(), c.inUseAfter);

            if (ok) {
                QTest::mouseClick(w->OK, Qt::LeftButton);
                QApplication::processEvents();
                EXPECT_EQ(PrefswindowIfExists(), nullptr);
                EXPECT_EQ(inUse(), c.shownAfter);
                EXPECT_EQ(ColourManager::targetfilename, c.shownAfter.chart);   // the chart in force
                EXPECT_EQ(stored(storedPreferences()), c.shownAfter);
            } else {
                QTest::mouseClick(w->Cancel, Qt::LeftButton);
                QApplication::processEvents();
                EXPECT_EQ(PrefswindowIfExists(), nullptr);
                EXPECT_EQ(inUse(), (InUse{a, p2}));
                EXPECT_EQ(ColourManager::targetfilename, a);
                EXPECT_EQ(storedPreferences(), before);
            }
            destroyWindow();
            delete SingleInstance<class addstandardwindow>::existing();
            boxes.clear();
        }
    }
}

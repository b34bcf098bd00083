// What a handler that lets the event loop run is promised: widgets closed meanwhile are
// destroyed, and work put off meanwhile is run, only once no handler is inside a yield.
#include "platform/guardedapplication.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The event loop once outside every yield: posted events, deferred deletions included.
void runOutsideYields()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window for which Qt takes a single request to delete it later, as newer Qt versions do:
// a request made again after the first one was put off never reaches it.
class OneDeleteRequestWindow : public QWidget {
protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::DeferredDelete && firstPutOff)
            return true;
        return QWidget::event(e);
    }

public:
    bool firstPutOff = false;
};

TEST(GuardedApplication, AWindowClosedInsideAYieldIsDestroyedOnceTheYieldsEnd)
{
    for (const bool oneRequest : {false, true}) {
        SCOPED_TRACE(oneRequest ? "Qt takes one request to delete later" : "Qt takes every request");
        auto* w = new OneDeleteRequestWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        const QPointer<QWidget> window(w);
        {
            const Platform::YieldScope yielding;
            EXPECT_TRUE(w->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(window.isNull()) << "destroyed inside the yield";
            w->firstPutOff = oneRequest;
            {
                // A nested yield ending does not end the outer one.
                const Platform::YieldScope inner;
            }
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(window.isNull()) << "destroyed inside the outer yield";
        }
        EXPECT_FALSE(window.isNull()) << "destroyed before the event loop ran outside the yields";
        runOutsideYields();
        EXPECT_TRUE(window.isNull()) << "never destroyed";
        delete window.data();
    }
}

TEST(GuardedApplication, WorkPutOffInsideAYieldRunsInOrderOnceNoHandlerYields)
{
    QStringList done;
    Platform::AfterYields([&done] { done << QStringLiteral("at once"); });
    EXPECT_EQ(done, QStringList{QStringLiteral("at once")});
    done.clear();

    {
        const Platform::YieldScope yielding;
        EXPECT_TRUE(Platform::InsideYield());
        Platform::AfterYields([&done] { done << QStringLiteral("save"); });
        Platform::AfterYields([&done] { done << QStringLiteral("end"); });
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(done.isEmpty()) << "ran inside the yield";
    }
    EXPECT_FALSE(Platform::InsideYield());
    // The yield has ended, but the handler that held it has not returned yet.
    EXPECT_TRUE(done.isEmpty());
    runOutsideYields();
    EXPECT_EQ(done, (QStringList{QStringLiteral("save"), QStringLiteral("end")}));
}

TEST(GuardedApplication, AQuitInsideAYieldEndsTheProgramOnceNoHandlerYields)
{
    QList<int> exits;
    Platform::quitHandler = [&exits](int code) { exits << code; };
    {
        const Platform::YieldScope yielding;
        Platform::Quit(3);
        EXPECT_TRUE(Platform::Quitting());
        EXPECT_TRUE(exits.isEmpty());
    }
    runOutsideYields();
    EXPECT_EQ(exits, QList<int>{3});
    Platform::quitHandler = nullptr;
    Platform::ForgetQuit();
}

} // namespace

// Binding the instrument library through QLibrary from the package's Frameworks folder.
#include "instrument_fixture.h"

#include "colour_engine/i1cmodul.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/resource.h>

using namespace InstrumentTest;

TEST(KitBinding, InitialiseBindsOnlyACompleteLibraryInThePackage)
{
    enum class Layout { NoFrameworksFolder, NoFramework, EmptyFramework, MissingSymbol, Simulator };
    const struct {
        const char* name;
        Layout layout;
        bool bound;
        // Only a missing Frameworks folder shows the "Error in I1 Init" message; every later
        // failure in the search fails without one.
        bool initErrorShown;
    } cases[] = {
        {"no Frameworks folder", Layout::NoFrameworksFolder, false, true},
        {"no i1C.framework", Layout::NoFramework, false, false},
        {"framework without library", Layout::EmptyFramework, false, false},
        {"library lacking I1_KeyPressed", Layout::MissingSymbol, false, false},
        {"simulator", Layout::Simulator, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the simulator layout gets a library from the fixture; the other layouts are built
        // by hand in the switch below.
        SimEnvironment sim(c.layout == Layout::Simulator);
        const QString frameworks = sim.env.package() + QStringLiteral("/Frameworks");
        switch (c.layout) {
        case Layout::NoFrameworksFolder:
            break;
        case Layout::NoFramework:
            QDir().mkpath(frameworks);
            break;
        case Layout::EmptyFramework:
            QDir().mkpath(sim.frameworkFolder());
            break;
        case Layout::MissingSymbol:
            QDir().mkpath(sim.frameworkFolder());
            // A library that lacks one of the needed symbols is not bound at all.
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_TEST_MISSING_SYMBOL_LIBRARY), sim.frameworkFolder() + QStringLiteral("/libi1C.so")));
            break;
        case Layout::Simulator:
            break;
        }
        EXPECT_EQ(I1CModul::i1initialise(), c.bound);
        EXPECT_EQ(sim.messages, c.initErrorShown ? QStringList{QStringLiteral("Error in I1 Init")} : QStringList{});
        // A kit object exists even after a failed bind, so calls on it answer -1 rather than
        // throwing.
        ASSERT_TRUE(I1CModul::kitObject());
        // A kit that is not bound answers -1 and so sees no instrument.
        EXPECT_EQ(rawIsConnected(), c.bound ? 2 : -1);
        // Even with a script in place, an unbound kit's -1 fails the connection test.
        sim.setScript(QStringLiteral("serial 42\n"));
        EXPECT_EQ(I1CModul::I1IsConnected(), c.bound);
    }
}

TEST(KitBinding, InitialiseRaisesTheOpenFileLimit)
{
    SimEnvironment sim;
    ASSERT_TRUE(I1CModul::i1initialise());
    struct rlimit rl {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
    // The expected floor is 10000, capped by the hard limit: with a hard limit of 4096 at least
    // 4096 is expected, and with no hard limit, 10000.
    const rlim_t expected = rl.rlim_max == RLIM_INFINITY ? 10000 : std::min<rlim_t>(10000, rl.rlim_max);
    EXPECT_GE(rl.rlim_cur, expected);
}

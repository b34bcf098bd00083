// Test entry: user folders of its own, the program's application class on the offscreen
// platform (windows outlive their running handlers, as in the program), then every GoogleTest
// case.
#include "platform/guardedapplication.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const TestSupport::OwnUserFolders folders(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Platform::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

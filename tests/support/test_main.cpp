// Test entry: user folders of its own, a QApplication on the offscreen platform, then every
// GoogleTest case.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    const TestSupport::OwnUserFolders folders;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

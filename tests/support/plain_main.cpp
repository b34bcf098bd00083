// Test entry of a program that makes no application object: user folders of its own, then
// every GoogleTest case.
#include "support/test_support.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const TestSupport::OwnUserFolders folders(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The end-to-end roads on the window system in use (for pictures under a virtual X server):
// the same tests as the end-to-end test program, without forcing the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

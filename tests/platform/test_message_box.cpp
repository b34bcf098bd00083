// The message box the program shows: its title, icon, buttons and place.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Each flag set must give its own icon, an optional Cancel button and its default button; Ok is
// expected on every box.
TEST(MessageBox, IconAndButtonsFollowTheFlagsAndTheTitleIsTheProgramsName)
{
    struct Case {
        int flags;
        QMessageBox::Icon icon;
        // Whether the box has a Cancel button.
        bool cancel;
        QMessageBox::StandardButton defaultButton;   // the one Return presses
    };
    // MsgOKCancelQuestion with MsgDefaultCancel keeps the Question icon and both buttons but moves
    // the default from Ok to Cancel.
    const Case cases[] = {
        {Platform::MsgOKOnly, QMessageBox::Warning, false, QMessageBox::NoButton},
        {Platform::MsgOKCancel, QMessageBox::Question, true, QMessageBox::Ok},
        {Platform::MsgStopIcon, QMessageBox::Critical, false, QMessageBox::NoButton},
        {Platform::MsgOKCancelStop, QMessageBox::Critical, true, QMessageBox::Ok},
        {Platform::MsgOKCancelQuestion, QMessageBox::Question, true, QMessageBox::Ok},
        {Platform::MsgOKCancelQuestion | Platform::MsgDefaultCancel, QMessageBox::Question, true, QMessageBox::Cancel},
        {Platform::MsgCautionIcon, QMessageBox::Warning, false, QMessageBox::NoButton},
        {Platform::MsgNoteIcon, QMessageBox::Information, false, QMessageBox::NoButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The message's "\r" line break must come back as "\n" in the box's text, and an empty
        // title gives the program's name.
        const auto box = Platform::MakeMessageBox({QStringLiteral("Line one\rLine two"), QString(), c.flags});
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Quorvanel"));
        EXPECT_EQ(box->text(), QStringLiteral("Line one\nLine two"));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_NE(box->button(QMessageBox::Ok), nullptr);
        EXPECT_EQ(box->button(QMessageBox::Cancel) != nullptr, c.cancel);
        // With NoButton, button() gives null, so this checks that no default was set at all.
        EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
    }
    // A title that is given replaces the program's name.
    EXPECT_EQ(Platform::MakeMessageBox({QStringLiteral("x"), QStringLiteral("Own title"), 0})->windowTitle(),
              QStringLiteral("Own title"));
}

TEST(MessageBox, SitsCentredOverTheWindowItConcerns)
{
    QMainWindow main;
    main.setGeometry(200, 150, 700, 400);
    main.show();
    const auto box = Platform::MakeMessageBox({QStringLiteral("Error Loading Preferences"), QString(), 0});
    // No window is passed in, yet the shown main window becomes the box's parent.
    EXPECT_EQ(box->parentWidget(), &main);
    box->show();
    // Frame centres are compared, so window decorations count; up to 2 px off on either axis
    // passes.
    const QPoint offset = box->frameGeometry().center() - main.frameGeometry().center();
    EXPECT_LE(std::abs(offset.x()), 2);
    EXPECT_LE(std::abs(offset.y()), 2);
    box->hide();
}

} // namespace

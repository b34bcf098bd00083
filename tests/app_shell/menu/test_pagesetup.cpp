// The page-setup text: what it keeps and what it refuses.
#include "app_shell/pagesetup.h"

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPrinter>

TEST(PageSetupText, RoundTripsSizeOrientationAndMargins)
{
    const struct {
        const char* name;
        QPageSize size;
        QPageLayout::Orientation orientation;
        QMarginsF margins;   // points
    } cases[] = {
        {"A4 portrait", QPageSize(QPageSize::A4), QPageLayout::Portrait, {36, 36, 36, 36}},
        {"Letter landscape", QPageSize(QPageSize::Letter), QPageLayout::Landscape, {10, 20, 30, 40}},
        {"label roll", QPageSize(QSizeF(288, 144), QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
         {4.5, 4.5, 4.5, 4.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter source;
        source.setPageLayout(QPageLayout(c.size, c.orientation, c.margins, QPageLayout::Point));
        const QString text = PageSetup::SetupString(source);
        EXPECT_GE(text.size(), 20);   // shorter would read as "no page setup"

        QPrinter target;
        ASSERT_TRUE(PageSetup::setSetupString(target, text)) << text.toStdString();
        const QPageLayout got = target.pageLayout();
        EXPECT_TRUE(got.pageSize().isEquivalentTo(c.size));
        EXPECT_EQ(got.orientation(), c.orientation);
        const QMarginsF m = got.margins(QPageLayout::Point);
        EXPECT_NEAR(m.left(), c.margins.left(), 0.01);
        EXPECT_NEAR(m.top(), c.margins.top(), 0.01);
        EXPECT_NEAR(m.right(), c.margins.right(), 0.01);
        EXPECT_NEAR(m.bottom(), c.margins.bottom(), 0.01);
        EXPECT_EQ(PageSetup::SetupString(target), text);
    }
}

TEST(PageSetupText, RefusesWhatIsNotAPageSetupAndLeavesThePrinterAlone)
{
    const char* refused[] = {
        "",
        "short",
        "QVPageSetup=2;size=595x842",
        "size=595x842;QVPageSetup=1",
        "QVPageSetup=1;orientation=landscape",
        "QVPageSetup=1;size=0x842",
        "QVPageSetup=1;size=-595x842",
        "QVPageSetup=1;size=abcx842",
        "QVPageSetup=1;size=nanxinf",
        "QVPageSetup=1;size=595x842;margins=1,2,3",
        "QVPageSetup=1;size=595x842;margins=-1,0,0,0",
        "QVPageSetup=1;size=595x842;margins=300,0,300,0",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        QPrinter printer;
        printer.setPageSize(QPageSize(QPageSize::A5));
        const QString before = PageSetup::SetupString(printer);
        EXPECT_FALSE(PageSetup::setSetupString(printer, QString::fromLatin1(text)));
        EXPECT_EQ(PageSetup::SetupString(printer), before);
    }
}

// The page-setup text: what it keeps and what it refuses, and that what it accepts reads
// back with the same values.
#include "app_shell/pagesetup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <random>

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

namespace {

// The page layout a printer holds, as exact values.
struct Layout {
    QSizeF size;
    QString key;
    QPageLayout::Orientation orientation;
    QMarginsF margins;
    bool operator==(const Layout&) const = default;
};

Layout layoutOf(const QPrinter& printer)
{
    const QPageLayout l = printer.pageLayout();
    return {l.pageSize().size(QPageSize::Point), l.pageSize().key(), l.orientation(), l.margins(QPageLayout::Point)};
}

QString number(double v) { return QString::number(v, 'g', 17); }

// Texts the reader accepts with values that three decimals cannot hold: near-zero sizes,
// margins that leave a sliver of the page, values of many digits. Drawn from a fixed seed.
QStringList awkwardTexts()
{
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto dimension = [&] { return std::pow(10.0, -6.0 + 11.0 * unit(random)); };   // 1e-6 to 1e5
    QStringList texts;
    for (int i = 0; i < 400; ++i) {
        const double w = dimension(), h = dimension();
        const bool landscape = i % 2;
        // Margins are measured on the page as it is turned: a landscape page swaps its sides.
        const double across = landscape ? h : w, down = landscape ? w : h;
        // Left and right take all but a sliver of the width, top and bottom of the height.
        const double sliverAcross = across * std::pow(10.0, -9.0 * unit(random));
        const double sliverDown = down * std::pow(10.0, -9.0 * unit(random));
        const double left = (across - sliverAcross) * unit(random), top = (down - sliverDown) * unit(random);
        texts << QStringLiteral("QVPageSetup=1;size=%1x%2;orientation=%3;margins=%4,%5,%6,%7")
                     .arg(number(w), number(h), landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"),
                          number(left), number(top), number(std::max(0.0, across - sliverAcross - left)),
                          number(std::max(0.0, down - sliverDown - top)));
    }
    return texts;
}

} // namespace

// Whatever text the reader accepts, the text written from the printer is accepted again and
// gives the same values, and writing those gives the same text. Over the fuzz target's seeds
// (the tiny width and the margin a hair short of the page among them) and over texts whose
// values three decimals cannot hold.
TEST(PageSetupText, AnAcceptedSetupReadsBackWithTheSameValues)
{
    QStringList texts;
    const QDir seeds(QStringLiteral(QV_SOURCE_DIR "/tests/fuzz/seeds/fuzz_pagesetup"));
    const QStringList seedNames = seeds.entryList(QDir::Files);
    ASSERT_GE(seedNames.size(), 4);
    for (const QString& name : seedNames) {
        QFile f(seeds.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
        texts << QString::fromUtf8(f.readAll());
    }
    texts << QStringLiteral("QVPageSetup=1;size=0.0004x891")
          << QStringLiteral("QVPageSetup=1;size=595x842;margins=594.9996,0,0,0")
          << QStringLiteral("QVPageSetup=1;size=595x842;name=A4;margins=0,0,594.9996,841.9996")
          << QStringLiteral("QVPageSetup=1;size=842x595;orientation=landscape;margins=0,0,841.99999,0")
          << QStringLiteral("QVPageSetup=1;size=612x792;margins=-0,0,0,0")
          << awkwardTexts();

    int accepted = 0;
    QPrinter reused;   // one printer for all, as the program keeps one page-setup object
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        for (QPrinter* first : {static_cast<QPrinter*>(nullptr), &reused}) {
            QPrinter fresh;
            QPrinter& printer = first ? *first : fresh;
            if (!PageSetup::setSetupString(printer, text))
                continue;
            ++accepted;
            const Layout read = layoutOf(printer);
            const QString written = PageSetup::SetupString(printer);

            QPrinter again;
            ASSERT_TRUE(PageSetup::setSetupString(again, written)) << written.toStdString();
            EXPECT_EQ(layoutOf(again), read) << written.toStdString();
            EXPECT_EQ(PageSetup::SetupString(again), written);
        }
    }
    EXPECT_GE(accepted, 2 * 400);   // the awkward texts are all accepted

    // The two texts three decimals broke keep their own values.
    QPrinter printer;
    ASSERT_TRUE(PageSetup::setSetupString(printer, QStringLiteral("QVPageSetup=1;size=0.0004x891")));
    EXPECT_EQ(layoutOf(printer).size, QSizeF(0.0004, 891));
    ASSERT_TRUE(PageSetup::setSetupString(printer, QStringLiteral("QVPageSetup=1;size=595x842;margins=594.9996,0,0,0")));
    EXPECT_EQ(layoutOf(printer).margins, QMarginsF(594.9996, 0, 0, 0));
}

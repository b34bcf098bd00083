#include "app_shell/numberformat.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

struct Case {
    double value;
    const char* mask;
    const char* expected;
};

class NumberFormatTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(NumberFormatTest, MasksOfTheWindowsAndReports)
{
    const Case cases[] = {
        // "#.00": optional integer digits, no sign.
        {3.0, "#.00", "3.00"},
        {0.5, "#.00", ".50"},
        {0.0, "#.00", ".00"},
        {12.345, "#.00", "12.35"},     // 12.345 is stored just above .345
        {2.345f, "#.00", "2.35"},      // the Single nearest 2.345 lies above it
        {1234.5, "#.00", "1234.50"},   // digits beyond the mask's integer part still show
        {-1.25, "#.00", "1.25"},       // no "-" in the mask: no sign
        {0.004, "#.00", ".00"},
        {0.995, "#.00", ".99"},        // 0.995 is stored just below it
        {0.996, "#.00", "1.00"},
        // "-#.00": the sign of negative values only.
        {-1.25, "-#.00", "-1.25"},
        {1.25, "-#.00", "1.25"},
        {-0.5, "-#.00", "-.50"},
        {3.0043f, "-#.00", "3.00"},
        {-0.001, "-#.00", ".00"},      // rounds to zero: no sign
        // "##.0".
        {2.25, "##.0", "2.3"},         // an exact tie rounds away from zero
        {0.125, "#.00", ".13"},
        {0.5, "##.0", ".5"},
        {123.44, "##.0", "123.4"},
        // "-0.00": at least one integer digit.
        {0.5, "-0.00", "0.50"},
        {-1.25, "-0.00", "-1.25"},
        {100.0, "-0.00", "100.00"},
        {0.0, "-0.00", "0.00"},
        {-0.0, "-0.00", "0.00"},
        // "0.00".
        {-2.5, "0.00", "2.50"},
        {7.0, "0.00", "7.00"},
        // Integer digits padded to the mask's zeros; optional decimals without trailing zeros.
        {5.25, "-00.00", "05.25"},
        {-5.25, "-000.0", "-005.3"},
        {1.5, "0.0#", "1.5"},
        {1.25, "0.0#", "1.25"},
        {2.0, "0.##", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberFormat::format(c.value, QString::fromLatin1(c.mask)), QString::fromLatin1(c.expected))
            << c.value << " with " << c.mask;
}

TEST_F(NumberFormatTest, NotFiniteValuesAreNamed)
{
    EXPECT_EQ(NumberFormat::format(std::numeric_limits<double>::quiet_NaN(), u"-#.00"), QStringLiteral("NaN"));
    EXPECT_EQ(NumberFormat::format(-std::numeric_limits<double>::infinity(), u"#.00"), QStringLiteral("-Inf"));
    EXPECT_EQ(NumberFormat::plain(std::numeric_limits<double>::infinity()), QStringLiteral("Inf"));
}

TEST_F(NumberFormatTest, PlainTextHasNoFixedDecimals)
{
    const std::pair<double, const char*> cases[] = {
        {100.0, "100"}, {0.0, "0"}, {-0.0, "0"}, {37.5, "37.5"}, {12.25, "12.25"}, {-3.0, "-3"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(NumberFormat::plain(value), QString::fromLatin1(expected)) << value;
}

TEST_F(NumberFormatTest, DecimalSeparatorFollowsTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NumberFormat::format(-1.25, u"-0.00"), QStringLiteral("-1,25"));
    EXPECT_EQ(NumberFormat::format(0.5, u"#.00"), QStringLiteral(",50"));
    EXPECT_EQ(NumberFormat::plain(37.5), QStringLiteral("37,5"));
}

} // namespace

// The whole text catalogue: unique, well-formed keys and the exact English defaults of
// the accessors whose blanks, line ends, ampersands or signs matter to their callers.
#include "localisation/languages.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

TEST(Catalogue, KeysAreUniqueAndNamedAfterTheirAccessor)
{
    QSet<QString> seen;
    for (const Languages::CatalogueEntry& e : Languages::catalogue()) {
        const QString key = QString::fromUtf8(e.key);
        // The check runs before the insert, so the first copy of a key passes and each later copy
        // is reported.
        EXPECT_FALSE(seen.contains(key)) << "duplicate key " << e.key;
        seen.insert(key);
        // Only one key may lie outside the "Languages.lang_" prefix, so any other prefix or
        // namespace fails this check.
        EXPECT_TRUE(key.startsWith(QStringLiteral("Languages.lang_")) || key == QStringLiteral("Prefswindow.lang_msgbox_onechartdefined"))
            << e.key;
        EXPECT_FALSE(key.contains(QChar(' '))) << e.key;
        // Defaults are valid UTF-8 and never empty.
        const QString text = QString::fromUtf8(e.englishDefault);
        EXPECT_FALSE(text.isEmpty()) << e.key;
        // QString::fromUtf8 turns bytes that are not valid UTF-8 into U+FFFD, so finding that
        // character here flags a badly encoded default.
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << e.key;
        // Defaults end their lines with CR alone, as the release notes below show when they are
        // split on '\r'.
        EXPECT_FALSE(text.contains(QChar('\n'))) << e.key << ": line ends inside defaults are CR";
    }
}

TEST(Catalogue, TrickyDefaultsAreExact)
{
    // With the loaded texts cleared, each accessor falls back to its English default, so a table
    // left by an earlier test cannot change these results.
    Languages::clearTexts();
    // U+2206 is the increment sign; the last check below makes sure the Greek capital U+0394 never
    // stands in for it.
    const QString delta(QChar(0x2206));
    // Each case pairs an accessor's text with the exact expected string, keeping leading and
    // trailing blanks, CR line ends, doubled ampersands and the "$1" placeholder, because callers
    // use these strings just as they are.
    const struct { QString got; QString expected; } cases[] = {
        {Languages::lang_label_signed(), QStringLiteral("Signed ")},
        {Languages::lang_label_page(), QStringLiteral(" page ")},
        {Languages::lang_label_version(), QStringLiteral("version $1")},
        {Languages::lang_msgbox_uniquename(), QStringLiteral("Please use a unique name ")},
        {Languages::lang_msgbox_differentchart(), QStringLiteral(" is a different chart layout. Click 'OK' to reset measurements")},
        {Languages::lang_sug_encode_2(), QStringLiteral("Check that you are using Absolute Colormetric in your proofing to emulate the paper colour ")},
        {Languages::lang_sug_encode_6(), QStringLiteral("Check the reference profile of the proofing system is ")},
        {Languages::lang_sug_encode_7(), QStringLiteral("If the above suggestions have been done, then relinearise the proofing system. \r"
                                                        "If that doesn't fix the problem, then the proofer will need to be recalibrated")},
        {Languages::lang_win_main_label_measuredtoleranceDeltaE(), delta + QStringLiteral("E\rMeasured    Tolerance ")},
        {Languages::lang_win_main_label_measuredtolerancedeH(), delta + QStringLiteral("H (Hue)\rMeasured  Tolerance")},
        {Languages::lang_win_main_isomessage_isodisabled(), QStringLiteral(", but ISO 12647-7 checks disabled.")},
        {Languages::lang_win_main_button_reportslabels(), QStringLiteral("Reports && Labels")},
        {Languages::lang_win_print_title(), QStringLiteral("Reports & Signing")},
        {Languages::lang_win_preferences_fieldvalue_dateformatddown(), QStringLiteral("Day, Date && Time\rDay && Date\rNo Date")},
        {Languages::lang_win_measure_label_measureinstructions().right(10), QStringLiteral("the strip\r")},
        {Languages::lang_win_addstandard_label_greybalanceDeltaHtolerance(), QStringLiteral("Grey Balance ") + delta + QStringLiteral("H tTolerance")},
        {Languages::lang_win_print_codetext_jobname(), QStringLiteral("Job name : ")},
        {Languages::lang_win_print_codetext_upgradecomplete(), QStringLiteral("Upgrade Complete....")},
        {Languages::lang_win_pref_suretodeletechartdef(), QStringLiteral("Are you sure you wish to remove the chart definition ")},
        {Languages::lang_win_print_byzarnetsystemsltd_quorvanel(), QStringLiteral("Quorvanel by Zarnet Systems Ltd v")},
        {Languages::lang_menu_file_pagesetup(), QStringLiteral("&Page Setup")},
        {Languages::lang_msgbox_cannotsetlanguage_mac(),
         QStringLiteral("Cannot Set Language. To change language make sure you are logged in as an Administrator, or have enough "
                        "permissions to change the application folder.")},
        {Languages::lang_win_newmeasurement_title(), QStringLiteral("New measurement")},
        {Languages::Prefswindow_lang_msgbox_onechartdefined(), QStringLiteral("You have to have at least one chart definition defined")},
    };
    // EXPECT_EQ does not stop the test, so every mismatching case is reported in one run. The
    // measure instructions are checked only by their last 10 characters.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // The sign is the increment U+2206, not the Greek capital delta.
    EXPECT_EQ(Languages::lang_label_averagede(), QStringLiteral("Average ") + delta + QStringLiteral("E"));
    EXPECT_FALSE(Languages::lang_label_averagede().contains(QChar(0x0394)));
}

// 28 CRs and no trailing CR give exactly 29 lines when the notes are split, since the split yields
// one more part than there are separators.
TEST(Catalogue, ReleaseNotesHaveTwentyNineLines)
{
    const QString notes = Languages::lang_win_upgrade_label_upgradetext();
    EXPECT_EQ(notes.count(QChar('\r')), 28);
    EXPECT_FALSE(notes.endsWith(QChar('\r')));
    // The split keeps empty parts, so a blank line between sections still counts toward the 29.
    const QStringList lines = notes.split(QChar('\r'));
    EXPECT_EQ(lines.first(), QStringLiteral("1.0.0"));
    EXPECT_EQ(lines.last(), QStringLiteral("Zarnet Systems Ltd"));
    EXPECT_TRUE(lines.contains(QStringLiteral("[NEW FEATURES]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[FIXES]")));
    for (const QString& line : lines) {
        // A line opening with the bullet U+2022 must follow it with a single space.
        if (line.startsWith(QChar(0x2022))) {
            EXPECT_EQ(line.at(1), QChar(' ')) << line.toStdString();
        }
    }
    // The credits hold exactly one blank line, written as two CRs in a row.
    EXPECT_EQ(Languages::lang_win_about_label_programmedby().count(QStringLiteral("\r\r")), 1);
}

// Keys are looked up byte for byte: the increment sign and the letter case of the name.
TEST(Catalogue, KeysHoldTheSignAndTheLetterCaseOfTheName)
{
    // The temporary environment gives the texts file a root folder of its own.
    TestSupport::TempEnvironment env;
    const QString file = env.root() + QStringLiteral("/texts.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The JSON gives the ΔH key with U+2206, the initialising key in two letter cases, and the
    // method key with the Greek U+0394, which does not match the key's name.
    f.write(QStringLiteral("{\"Languages.lang_win_infowindow_label_\u2206H\": \"hue\","
                           " \"Languages.lang_win_setdefaults_label_InitializingQuorvanel\": \"init\","
                           " \"Languages.lang_win_setdefaults_label_initializingquorvanel\": \"wrong case\","
                           " \"Prefswindow.lang_msgbox_onechartdefined\": \"one\","
                           " \"Languages.lang_win_main_label_method\u0394E76ab\": \"greek delta\"}")
                .toUtf8());
    f.close();
    ASSERT_TRUE(Languages::loadTextsFile(file));
    // The accessor spelled DeltaH looks up the key with the increment sign, so the loaded "hue"
    // replaces its default.
    EXPECT_EQ(Languages::lang_win_infowindow_label_DeltaH(), QStringLiteral("hue"));
    // Of the two case variants, only the one whose capitals match the name is taken.
    EXPECT_EQ(Languages::lang_win_setdefaults_label_InitializingQuorvanel(), QStringLiteral("init"));
    EXPECT_EQ(Languages::Prefswindow_lang_msgbox_onechartdefined(), QStringLiteral("one"));
    // The key with the Greek delta matches nothing, so this accessor keeps its English default,
    // which uses U+2206.
    EXPECT_EQ(Languages::lang_win_main_label_methodDeltaE76ab(), QStringLiteral("\u2206E 76(ab)"));
    // Clearing the texts afterwards keeps these values out of later tests, which expect the
    // defaults.
    Languages::clearTexts();
}

} // namespace

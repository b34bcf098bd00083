/*
 * Checks how Languages::getlang fills the $1 to $3 placeholders and line ends, which PDF font
 * setpdfencoding picks for each language code, and how the text lookups fall back to the English
 * defaults. The tests write to shared globals (langcode, pdfencoding, the loaded texts and
 * Platform::preferredLanguagesHandler) and put them back at the end, so later tests start from
 * English.
 */
#include "localisation/languages.h"
#include "platform/platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// getlang turns the two characters backslash-n into a carriage return, not a newline, so expected
// values are built with this constant.
const QString CR = QStringLiteral("\r");

TEST(Getlang, OneArgumentTurnsBackslashNIntoLineEndsOnly)
{
    // With no arguments, "$1" is left as it stands.
    EXPECT_EQ(Languages::getlang(QStringLiteral("first\\nsecond")), QStringLiteral("first") + CR + QStringLiteral("second"));
    EXPECT_EQ(Languages::getlang(QStringLiteral("version $1")), QStringLiteral("version $1"));
}

TEST(Getlang, PlaceholderTable)
{
    // A missing argument empties its placeholder: "$1 $2 $3" with "A" gives "A  ". Substitution
    // runs $1, then $2 and $3, then backslash-n. So in "<$1>" with "x$2y\\nz", the inserted "$2"
    // is emptied and the backslash-n becomes a carriage return.
    struct Case { QString text; QStringList args; QString expected; } cases[] = {
        {QStringLiteral("version $1"), {QStringLiteral("1.2")}, QStringLiteral("version 1.2")},
        {QStringLiteral("$1 $2 $3"), {QStringLiteral("A")}, QStringLiteral("A  ")},
        {QStringLiteral("version $1"), {QStringLiteral("1.2"), QStringLiteral("103")}, QStringLiteral("version 1.2")},
        {QStringLiteral("v $1 ($2)"), {QStringLiteral("1.2"), QStringLiteral("103")}, QStringLiteral("v 1.2 (103)")},
        // An argument's own "$2" and backslash-n are replaced by the later steps.
        {QStringLiteral("<$1>"), {QStringLiteral("x$2y\\nz")}, QStringLiteral("<xy") + CR + QStringLiteral("z>")},
        {QStringLiteral("$1|$2"), {QStringLiteral("a$3"), QStringLiteral("b\\n")}, QStringLiteral("a|b") + CR},
        // Text a step inserts is not searched again by the same step.
        {QStringLiteral("$1"), {QStringLiteral("$1$1")}, QStringLiteral("$1$1")},
    };
    for (const auto& c : cases) {
        // Picks the overload that matches the number of arguments in the case.
        const QString got = c.args.size() == 1 ? Languages::getlang(c.text, c.args[0])
                                               : Languages::getlang(c.text, c.args[0], c.args[1]);
        EXPECT_EQ(got, c.expected) << c.text.toStdString();
    }
}

TEST(Getlang, SetPdfEncoding)
{
    // Only zh_CN, in any letter case, selects Hei; zh_TW, zh_SC and other codes select Arial.
    // Every case expects the encoding 39.
    const struct { const char* code; const char* font; } cases[] = {
        {"zh_CN", "Hei"}, {"ZH_cn", "Hei"}, {"zh_TW", "Arial"}, {"zh_SC", "Arial"}, {"en", "Arial"}, {"it", "Arial"},
    };
    for (const auto& c : cases) {
        Languages::langcode = QString::fromLatin1(c.code);
        // Zeroing pdfencoding first shows that 39 is set by setpdfencoding and is not left over
        // from an earlier case.
        Languages::pdfencoding = 0;
        Languages::setpdfencoding();
        EXPECT_EQ(Languages::pdffont, QString::fromLatin1(c.font)) << c.code;
        EXPECT_EQ(Languages::pdfencoding, 39);
    }
    // langcode is global, so English is restored for the tests that follow.
    Languages::langcode = QStringLiteral("en");
}

TEST(Lookup, DefaultsUntilATranslationIsInForceAndAfterABadFile)
{
    // clearTexts drops any loaded translation, so the lookups return the compiled English
    // defaults, with "&&" kept doubled.
    TestSupport::TempEnvironment env;
    Languages::clearTexts();
    EXPECT_EQ(Languages::lang_label_signed(), QStringLiteral("Signed "));
    EXPECT_EQ(Languages::lang_win_main_button_reportslabels(), QStringLiteral("Reports && Labels"));

    const QString dir = env.resources() + QStringLiteral("/it.lproj");
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/texts.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The JSON escape "\r" decodes to a carriage return, which the lookup returns unchanged.
    f.write(QByteArrayLiteral("{\"Languages.lang_button_calibrate\": \"Calibra\\r2\"}"));
    f.close();
    // Makes "it" the preferred language, so loadActiveFolder reads the it.lproj folder just
    // written.
    Platform::preferredLanguagesHandler = [] { return QStringList{QStringLiteral("it")}; };
    Languages::loadActiveFolder();
    EXPECT_EQ(Languages::lang_button_calibrate(), QStringLiteral("Calibra\r2"));
    // A key the file lacks still falls back to its English default.
    EXPECT_EQ(Languages::lang_button_cancel(), QStringLiteral("Cancel"));

    // Garbage, a non-text value, an empty file: the English defaults, never a crash.
    for (const QByteArray& bad : {QByteArrayLiteral("{not json"), QByteArrayLiteral("{\"Languages.lang_button_calibrate\": 5}"),
                                  QByteArray(), QByteArrayLiteral("[\"x\"]")}) {
        // Truncate clears the earlier content, so a shorter or empty bad file is not mixed with
        // old bytes.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bad);
        f.close();
        Languages::loadActiveFolder();
        EXPECT_EQ(Languages::lang_button_calibrate(), QStringLiteral("Calibrate")) << bad.constData();
    }
    // A preferred code that would leave the resources folder is not used as a folder name.
    Platform::preferredLanguagesHandler = [] { return QStringList{QStringLiteral("../it")}; };
    Languages::loadActiveFolder();
    EXPECT_EQ(Languages::lang_button_calibrate(), QStringLiteral("Calibrate"));
    // Resets the handler and the texts, which are shared with later tests.
    Platform::preferredLanguagesHandler = nullptr;
    Languages::clearTexts();
}

} // namespace

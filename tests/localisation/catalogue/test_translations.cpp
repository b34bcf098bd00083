// The language folders shipped in the package: each holds every key of the catalogue and
// no other, keeps the placeholders, line structure and edge blanks of the English default,
// and is a real translation.
#include "localisation/languages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// The path is built at compile time by joining the QV_SOURCE_DIR macro to a literal, so the test
// reads the language folders in the source tree; the trailing slash lets callers append a folder
// name directly.
QString languagesFolder()
{
    return QStringLiteral(QV_SOURCE_DIR "/resources/package/Languages/");
}

// Uses EXPECT rather than ASSERT, which cannot be used in a function that returns a value: an
// unopenable or unparsable file records a failure naming the code and still returns whatever was
// parsed, possibly nothing.
QHash<QString, QString> loadLanguage(const QString& code)
{
    QHash<QString, QString> texts;
    QFile f(languagesFolder() + code + QStringLiteral(".lproj/") + QLatin1String(Languages::textsFileName));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << code.toStdString();
    EXPECT_TRUE(Languages::parseTexts(f.readAll(), texts)) << code.toStdString();
    return texts;
}

// Counts ampersands with no ampersand on either side. For example, "&File" gives 1 and "Reports &&
// Labels" gives 0. The regex is static, so it is compiled once.
int singleAmpersands(const QString& s)
{
    static const QRegularExpression single(QStringLiteral("(?<!&)&(?!&)"));
    return static_cast<int>(s.count(single));
}

// The size check catches extra keys in the English file. The loop then compares each catalogue key
// with its compiled-in English default.
TEST(Translations, EnglishFolderHoldsTheDefaults)
{
    const QHash<QString, QString> en = loadLanguage(QStringLiteral("en"));
    EXPECT_EQ(en.size(), static_cast<qsizetype>(Languages::catalogue().size()));
    for (const Languages::CatalogueEntry& e : Languages::catalogue())
        EXPECT_EQ(en.value(QString::fromUtf8(e.key)), QString::fromUtf8(e.englishDefault)) << e.key;
}

// The parameter is a language folder code, such as "it", which becomes the folder "it.lproj".
class EveryTranslation : public testing::TestWithParam<const char*> {};

TEST_P(EveryTranslation, MatchesTheCatalogueAndKeepsTheShapeOfEachText)
{
    const QString code = QString::fromLatin1(GetParam());
    const QHash<QString, QString> texts = loadLanguage(code);

    // Collects every catalogue key so that any key in the file that the catalogue does not know is
    // reported by name.
    QSet<QString> keys;
    for (const Languages::CatalogueEntry& e : Languages::catalogue())
        keys.insert(QString::fromUtf8(e.key));
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        EXPECT_TRUE(keys.contains(it.key())) << "unknown key " << it.key().toStdString();

    // Texts that are names, letters or signs in every language.
    static const QSet<QString> neutral = {
        QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("Y"), QStringLiteral("K"), QStringLiteral("CMYK"),
        QStringLiteral("OK"), QStringLiteral("Max"), QStringLiteral("Eye One"), QStringLiteral("Quorvanel"),
        QStringLiteral("Quorvanel ISO"), QStringLiteral("Cyan"), QStringLiteral("Magenta"), QStringLiteral("Standard"),
        QStringLiteral("\u2206Eab"), QStringLiteral("\u2206H"), QStringLiteral("\u2206E 76(ab)"),
    };
    static const QSet<QString> menuTitles = {
        QStringLiteral("Languages.lang_menu_file"), QStringLiteral("Languages.lang_menu_edit"),
        QStringLiteral("Languages.lang_menu_window"),
    };
    for (const Languages::CatalogueEntry& e : Languages::catalogue()) {
        const QString key = QString::fromUtf8(e.key);
        const QString english = QString::fromUtf8(e.englishDefault);
        // Stops this language at the first missing key, because the checks that follow would
        // otherwise compare against an empty text.
        ASSERT_TRUE(texts.contains(key)) << code.toStdString() << " lacks " << e.key;
        const QString t = texts.value(key);
        // Adds the language and key to every failure below, so a failed count shows which text
        // broke.
        SCOPED_TRACE(code.toStdString() + " " + e.key);
        EXPECT_FALSE(t.trimmed().isEmpty());
        // Each placeholder, the two characters backslash-n, the carriage return and the doubled
        // ampersand must occur as often as in English. For example, "version $1" needs exactly one
        // "$1".
        for (const QString& mark : {QStringLiteral("$1"), QStringLiteral("$2"), QStringLiteral("$3"), QStringLiteral("\\n"),
                                    QStringLiteral("\r"), QStringLiteral("&&")})
            EXPECT_EQ(t.count(mark), english.count(mark)) << "mark " << mark.toStdString();
        // A menu title may mark its own access key where the English one has none (the
        // program gives an unmarked title its first free letter).
        if (menuTitles.contains(key))
            EXPECT_LE(singleAmpersands(t), 1) << "menu title access key";
        else
            EXPECT_EQ(singleAmpersands(t), singleAmpersands(english)) << "menu mnemonic";
        EXPECT_EQ(t.startsWith(QChar(' ')), english.startsWith(QChar(' '))) << "leading blank";
        EXPECT_EQ(t.endsWith(QChar(' ')), english.endsWith(QChar(' '))) << "trailing blank";
        // Texts in the neutral set may stay identical to English; every other text must differ
        // from English.
        if (!neutral.contains(english)) {
            EXPECT_NE(t, english) << "left in English";
        }
    }
}

// The lambda uses the code itself as the test-name suffix, so a failure reads as, for example,
// Languages/EveryTranslation.…/zh_CN.
INSTANTIATE_TEST_SUITE_P(Languages, EveryTranslation, testing::Values("it", "no", "pt", "es", "zh_CN"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace

// Choosing and switching the interface language on a temporary package.
#include "localisation/languages.h"
#include "platform/platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

using TestSupport::entries;
using TestSupport::readFile;

class LanguageSwitch : public testing::Test {
protected:
    void SetUp() override
    {
        Languages::langcode = QStringLiteral("en");
        Languages::clearTexts();
        preferred = QStringLiteral("en_GB");
        Platform::preferredLanguagesHandler = [this] { return QStringList{preferred}; };
        Platform::msgBoxHandler = [this](const Platform::MessageBoxCall& call) {
            boxes.push_back(call);
            return answer;
        };
        // The stored folders: the real English and Italian texts.
        for (const char* code : {"en", "it"}) {
            const QString rel = QStringLiteral("/Languages/%1.lproj/texts.json").arg(QLatin1String(code));
            const QByteArray texts = readFile(QStringLiteral(QV_SOURCE_DIR "/resources/package") + rel);
            ASSERT_FALSE(texts.isEmpty());
            writeFile(env.resources() + rel, texts);
        }
    }
    void TearDown() override
    {
        Platform::preferredLanguagesHandler = nullptr;
        Platform::msgBoxHandler = nullptr;
        Languages::clearTexts();
        Languages::langcode = QStringLiteral("en");
        Languages::installQtTranslations();   // English again after a start-up check installed any
    }
    QString active() const { return env.resources() + QStringLiteral("/en.lproj"); }

    TestSupport::TempEnvironment env;
    QString preferred;
    int answer = Platform::MsgOK;
    std::vector<Platform::MessageBoxCall> boxes;
};

TEST_F(LanguageSwitch, PreferredCodeMapping)
{
    const struct { QStringList list; const char* code; } cases[] = {
        {{QStringLiteral("nb")}, "no"},       {{QStringLiteral("NN")}, "no"},       {{QStringLiteral("en_GB")}, "en"},
        {{QStringLiteral("en_gb")}, "en"},    {{QStringLiteral("en_US")}, "en_US"}, {{QStringLiteral("pt_BR")}, "pt_BR"},
        {{QStringLiteral("nb_NO")}, "nb_NO"}, {{}, ""},                             {{QStringLiteral("it"), QStringLiteral("en")}, "it"},
    };
    for (const auto& c : cases) {
        Platform::preferredLanguagesHandler = [&c] { return c.list; };
        EXPECT_EQ(Languages::getdefaultlangcode(), QString::fromLatin1(c.code)) << c.list.join(',').toStdString();
    }
    // No preferred language names the folder ".lproj"; a code with a path in it names none.
    Platform::preferredLanguagesHandler = [] { return QStringList{}; };
    EXPECT_EQ(Languages::activeFolderPath(), env.resources() + QStringLiteral("/.lproj"));
    Platform::preferredLanguagesHandler = [] { return QStringList{QStringLiteral("../../x")}; };
    EXPECT_TRUE(Languages::activeFolderPath().isEmpty());
}

TEST_F(LanguageSwitch, SwitchingToItalianMakesTheLookupsItalianAtTheNextStart)
{
    ASSERT_TRUE(Languages::setlang(QStringLiteral("it")));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Languages::langcode, QStringLiteral("it"));
    // The texts of this run do not change.
    EXPECT_EQ(Languages::lang_button_cancel(), QStringLiteral("Cancel"));
    Languages::loadActiveFolder();
    EXPECT_EQ(Languages::lang_button_cancel(), QStringLiteral("Annulla"));
    EXPECT_EQ(Languages::lang_label_signed(), QStringLiteral("Firma "));
    EXPECT_EQ(Languages::lang_win_main_button_reportslabels(), QStringLiteral("Report && etichette"));
    // Only the language folders remain: no copy under a temporary name is left behind.
    EXPECT_EQ(entries(env.resources()), (QStringList{QStringLiteral("Languages"), QStringLiteral("en.lproj")}));

    // Back to English: the Italian folder in force is replaced as a whole.
    writeFile(active() + QStringLiteral("/extra/deeper/old.txt"), "old");
    ASSERT_TRUE(Languages::setlang(QStringLiteral("EN")));
    EXPECT_EQ(Languages::langcode, QStringLiteral("en"));
    EXPECT_EQ(entries(active()), (QStringList{QStringLiteral("language"), QStringLiteral("texts.json")}));
    EXPECT_EQ(readFile(active() + QStringLiteral("/language")), QByteArray("en\n"));
    Languages::loadActiveFolder();
    EXPECT_EQ(Languages::lang_button_cancel(), QStringLiteral("Cancel"));
    EXPECT_EQ(entries(env.resources()), (QStringList{QStringLiteral("Languages"), QStringLiteral("en.lproj")}));
}

TEST_F(LanguageSwitch, NothingToSwitchAndCodesThatAreNotOffered)
{
    // An offered language without a stored folder: nothing changes, yet the switch counts.
    EXPECT_TRUE(Languages::setlang(QStringLiteral("pt")));
    EXPECT_EQ(Languages::langcode, QStringLiteral("pt"));
    EXPECT_FALSE(QFileInfo::exists(active()));

    // Codes that are not offered never become folder names.
    Languages::langcode = QStringLiteral("en");
    writeFile(env.resources() + QStringLiteral("/Languages/xx.lproj/texts.json"), "{}");
    for (const char* code : {"xx", "../Languages/it", "", "it/../../x"}) {
        EXPECT_FALSE(Languages::setlang(QString::fromLatin1(code))) << code;
        EXPECT_EQ(Languages::langcode, QStringLiteral("en")) << code;
    }
    EXPECT_FALSE(QFileInfo::exists(active()));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LanguageSwitch, ReadOnlyPackageShowsTheMessageOnceAndKeepsTheOldFolder)
{
    writeFile(active() + QStringLiteral("/texts.json"), "{\"Languages.lang_button_ok\": \"old\"}");
    ::chmod(QFile::encodeName(active()).constData(), 0555);
    ::chmod(QFile::encodeName(env.resources()).constData(), 0555);
    bool result = true;
    {
        TestSupport::AsOrdinaryUser user(env.root());
        if (!user.active())
            GTEST_SKIP() << "cannot act as an ordinary user";
        result = Languages::setlang(QStringLiteral("it"));
    }
    ::chmod(QFile::encodeName(env.resources()).constData(), 0755);
    ::chmod(QFile::encodeName(active()).constData(), 0755);
    EXPECT_FALSE(result);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Languages::getlang(Languages::lang_msgbox_cannotsetlanguage_mac(), QStringLiteral("Quorvanel")));
    EXPECT_EQ(boxes[0].flags, Platform::MsgOKOnly);
    EXPECT_EQ(Languages::langcode, QStringLiteral("en"));
    EXPECT_EQ(readFile(active() + QStringLiteral("/texts.json")), QByteArray("{\"Languages.lang_button_ok\": \"old\"}"));
}

TEST_F(LanguageSwitch, AFailedCopyLeavesThePreviousLanguageInForce)
{
    writeFile(active() + QStringLiteral("/texts.json"), "{\"Languages.lang_button_ok\": \"old\"}");
    // The stored folder holds a file the program may not read: the copy fails half-way.
    const QString unreadable = env.resources() + QStringLiteral("/Languages/it.lproj/zz-locked.txt");
    writeFile(unreadable, "secret");
    ::chmod(QFile::encodeName(unreadable).constData(), 0000);
    ::chmod(QFile::encodeName(env.resources()).constData(), 0777);
    ::chmod(QFile::encodeName(active()).constData(), 0777);
    ::chmod(QFile::encodeName(active() + QStringLiteral("/texts.json")).constData(), 0666);
    bool result = true;
    {
        TestSupport::AsOrdinaryUser user(env.root());
        if (!user.active())
            GTEST_SKIP() << "cannot act as an ordinary user";
        result = Languages::setlang(QStringLiteral("it"));
    }
    ::chmod(QFile::encodeName(env.resources()).constData(), 0755);
    EXPECT_FALSE(result);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Languages::langcode, QStringLiteral("en"));
    EXPECT_EQ(readFile(active() + QStringLiteral("/texts.json")), QByteArray("{\"Languages.lang_button_ok\": \"old\"}"));
    EXPECT_EQ(entries(env.resources()), (QStringList{QStringLiteral("Languages"), QStringLiteral("en.lproj")}));
}

TEST_F(LanguageSwitch, DeletingNeverFollowsALinkOutOfThePackage)
{
    QTemporaryDir outside;
    const QString kept = outside.path() + QStringLiteral("/keep.txt");
    writeFile(kept, "keep");
    writeFile(outside.path() + QStringLiteral("/sub/keep2.txt"), "keep");

    // Links inside the active folder are removed as links.
    writeFile(active() + QStringLiteral("/a/b/c.txt"), "x");
    ASSERT_TRUE(QFile::link(outside.path(), active() + QStringLiteral("/a/dirlink")));
    ASSERT_TRUE(QFile::link(kept, active() + QStringLiteral("/filelink")));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/gone"), active() + QStringLiteral("/dangling")));
    EXPECT_TRUE(Languages::DeleteFilesFromFolder(active()));
    EXPECT_TRUE(QFileInfo(active()).isDir());
    EXPECT_TRUE(entries(active()).isEmpty());
    EXPECT_EQ(entries(outside.path()), (QStringList{QStringLiteral("keep.txt"), QStringLiteral("sub")}));

    // A folder that is itself a link is not emptied.
    const QString linkedFolder = env.resources() + QStringLiteral("/linked");
    ASSERT_TRUE(QFile::link(outside.path(), linkedFolder));
    EXPECT_FALSE(Languages::DeleteFilesFromFolder(linkedFolder));
    EXPECT_EQ(entries(outside.path()), (QStringList{QStringLiteral("keep.txt"), QStringLiteral("sub")}));
    QFile::remove(linkedFolder);

    // An active folder that is a link to elsewhere is replaced; its target stays whole.
    QDir(active()).removeRecursively();
    ASSERT_TRUE(QFile::link(outside.path(), active()));
    ASSERT_TRUE(Languages::setlang(QStringLiteral("it")));
    EXPECT_FALSE(QFileInfo(active()).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(active() + QStringLiteral("/texts.json")));
    EXPECT_EQ(entries(outside.path()), (QStringList{QStringLiteral("keep.txt"), QStringLiteral("sub")}));
    EXPECT_EQ(readFile(kept), QByteArray("keep"));
}

TEST_F(LanguageSwitch, MenuSwitchAsksOnlyForAnotherLanguageAndSwitchesOnOK)
{
    // The language in force, in any letter case, or no code: nothing is asked.
    for (const char* code : {"en", "EN", ""}) {
        EXPECT_FALSE(Languages::askToSwitch(QString::fromLatin1(code))) << code;
        EXPECT_TRUE(boxes.empty()) << code;
    }

    answer = Platform::MsgCancel;
    EXPECT_FALSE(Languages::askToSwitch(QStringLiteral("it")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Languages::lang_msgbox_changelanguage());
    EXPECT_EQ(boxes[0].flags, Platform::MsgOKCancelStop);
    EXPECT_EQ(Languages::langcode, QStringLiteral("en"));
    EXPECT_FALSE(QFileInfo::exists(active()));

    boxes.clear();
    answer = Platform::MsgOK;
    EXPECT_TRUE(Languages::askToSwitch(QStringLiteral("it")));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Languages::langcode, QStringLiteral("it"));
    EXPECT_TRUE(QFileInfo::exists(active() + QStringLiteral("/texts.json")));
}

// The active folder belongs to the package, so another user's switch changes the language
// in force while this user's stored code stays as it was.
TEST_F(LanguageSwitch, TheMenusCompareWithTheLanguageInForceNotTheStoredCode)
{
    TestSupport::copyStoredLanguages(env.resources());
    ASSERT_TRUE(Languages::setlang(QStringLiteral("zh_CN")));
    Languages::langcode = QStringLiteral("en");
    Languages::loadActiveFolder();
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("zh_CN"));

    EXPECT_FALSE(Languages::askToSwitch(QStringLiteral("zh_cn")));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(Languages::askToSwitch(QStringLiteral("en")));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Languages::langcode, QStringLiteral("en"));
    Languages::loadActiveFolder();
    EXPECT_EQ(Languages::lang_button_cancel(), QStringLiteral("Cancel"));
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("en"));

    // Texts of no stored folder without a record: the stored code stands for them. No texts:
    // English.
    writeFile(active() + QStringLiteral("/texts.json"), "{\"Languages.lang_button_ok\": \"Okay\"}");
    ASSERT_TRUE(QFile::remove(active() + QStringLiteral("/language")));
    Languages::loadActiveFolder();
    Languages::langcode = QStringLiteral("it");
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("it"));
    Languages::clearTexts();
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("en"));
}

// An update replaces the stored folders and keeps the active one, so the texts in force may
// match no stored folder any more: the record the switch left beside them tells the language.
// A folder an older build made has no record: its texts tell the language while they match a
// stored folder, and otherwise the stored code does, fixed by the start-up check.
TEST_F(LanguageSwitch, TheLanguageInForceIsRecordedNotGuessed)
{
    ASSERT_TRUE(Languages::setlang(QStringLiteral("it")));
    EXPECT_EQ(readFile(active() + QStringLiteral("/language")), QByteArray("it\n"));
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("it"));   // the switch decides again

    const QString storedItalian = env.resources() + QStringLiteral("/Languages/it.lproj/texts.json");
    const QByteArray italian = readFile(storedItalian);
    ASSERT_TRUE(italian.contains("\"Annulla\""));
    writeFile(storedItalian, QByteArray(italian).replace("\"Annulla\"", "\"Annulla adesso\""));
    Languages::langcode = QStringLiteral("en");   // another user's stored code
    Languages::loadActiveFolder();
    EXPECT_EQ(Languages::lang_button_cancel(), QStringLiteral("Annulla"));
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("it"));

    // Without the record: left to the stored code, which the start-up check fixes.
    ASSERT_TRUE(QFile::remove(active() + QStringLiteral("/language")));
    Languages::loadActiveFolder();
    EXPECT_TRUE(Languages::languageLeftToStoredCode());
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("en"));
    EXPECT_FALSE(Languages::startupLanguageCheck(QStringLiteral("it")));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("it"));
    Languages::langcode = QStringLiteral("es");   // chosen in the preferences, the switch failed
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("it"));

    // Texts that match a stored folder tell the language, decided once: the stored folders are
    // not read again.
    writeFile(storedItalian, italian);
    Languages::langcode = QStringLiteral("en");
    Languages::loadActiveFolder();
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("it"));
    ASSERT_TRUE(QDir(env.resources() + QStringLiteral("/Languages")).removeRecursively());
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("it"));
    Languages::loadActiveFolder();
    EXPECT_EQ(Languages::languageinforce(), QStringLiteral("en"));
}

TEST_F(LanguageSwitch, OnlyARecordOfAnOfferedCodeCounts)
{
    const QString record = env.root() + QStringLiteral("/record");
    const struct {
        QByteArray bytes;
        const char* code;
    } cases[] = {
        {"it\n", "it"},  {"zh_CN\n", "zh_CN"}, {"es", "es"},      {"IT\n", ""},
        {"xx\n", ""},    {"../it\n", ""},      {"", ""},          {"it\nit\nit\nit\nit\nit\n", ""},
        {"\xff\xfe", ""},
    };
    for (const auto& c : cases) {
        writeFile(record, c.bytes);
        EXPECT_EQ(Languages::readRecord(record), QString::fromLatin1(c.code)) << c.bytes.toStdString();
    }

    // Nothing but a regular file in the folder is read: not a FIFO (which would block), a
    // folder or a link leading out of it.
    QFile::remove(record);
    EXPECT_EQ(Languages::readRecord(record), QString());
    ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
    EXPECT_EQ(Languages::readRecord(record), QString());
    QFile::remove(record);
    ASSERT_TRUE(QDir().mkpath(record));
    EXPECT_EQ(Languages::readRecord(record), QString());
    QDir(record).removeRecursively();
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("language")), "it\n");
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("language")), record));
    EXPECT_EQ(Languages::readRecord(record), QString());
}

// The record is written with the texts, whole or not at all: when it cannot be written the
// switch fails and the previous language stays in force.
TEST_F(LanguageSwitch, ASwitchWhoseRecordCannotBeWrittenChangesNothing)
{
    writeFile(active() + QStringLiteral("/texts.json"), "{\"Languages.lang_button_ok\": \"old\"}");
    // A folder where the record goes: the write refuses to replace it.
    ASSERT_TRUE(QDir().mkpath(env.resources() + QStringLiteral("/Languages/it.lproj/language")));
    EXPECT_FALSE(Languages::setlang(QStringLiteral("it")));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Languages::langcode, QStringLiteral("en"));
    EXPECT_EQ(entries(active()), QStringList{QStringLiteral("texts.json")});
    EXPECT_EQ(readFile(active() + QStringLiteral("/texts.json")), QByteArray("{\"Languages.lang_button_ok\": \"old\"}"));
    EXPECT_EQ(entries(env.resources()), (QStringList{QStringLiteral("Languages"), QStringLiteral("en.lproj")}));
}

TEST_F(LanguageSwitch, StartUpCheck)
{
    const QString question = Languages::lang_msgbox_changelanguage();

    // English, or a code that is not offered: no question, whatever the folder.
    for (const char* stored : {"EN", "en", "", "xx", "en_US"}) {
        boxes.clear();
        Languages::langcode = QStringLiteral("en");
        Languages::pdfencoding = 0;
        EXPECT_FALSE(Languages::startupLanguageCheck(QString::fromLatin1(stored))) << stored;
        EXPECT_TRUE(boxes.empty()) << stored;
        EXPECT_EQ(Languages::langcode, QStringLiteral("en")) << stored;
        EXPECT_EQ(Languages::pdfencoding, 39) << stored;
    }

    // A stored language whose folder is missing: Cancel goes on with that language.
    boxes.clear();
    answer = Platform::MsgCancel;
    EXPECT_FALSE(Languages::startupLanguageCheck(QStringLiteral("it")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, question);
    EXPECT_EQ(boxes[0].flags, Platform::MsgOKCancelStop);
    EXPECT_TRUE(boxes[0].title.isEmpty());
    EXPECT_EQ(Languages::langcode, QStringLiteral("it"));
    EXPECT_FALSE(QFileInfo::exists(active()));

    // OK switches and asks the caller to quit.
    boxes.clear();
    answer = Platform::MsgOK;
    Languages::langcode = QStringLiteral("en");
    EXPECT_TRUE(Languages::startupLanguageCheck(QStringLiteral("IT")));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Languages::langcode, QStringLiteral("it"));
    Languages::loadActiveFolder();
    EXPECT_EQ(Languages::lang_button_cancel(), QStringLiteral("Annulla"));

    // Once the folder exists nothing is asked; the code's letter case is the menu's.
    boxes.clear();
    EXPECT_FALSE(Languages::startupLanguageCheck(QStringLiteral("zh_cn")));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Languages::langcode, QStringLiteral("zh_CN"));
    EXPECT_EQ(Languages::pdffont, QStringLiteral("Hei"));
}

} // namespace

// Qt's own texts (the standard buttons of the message boxes, the file dialogs' buttons and
// labels) in the interface language in force.
#include "localisation/languages.h"
#include "platform/platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

TEST(QtCatalogues, EveryOfferedLanguageButEnglishHasOneQtShips)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const Languages::InterfaceLanguage& language : Languages::interfaceLanguages()) {
        const QString name = Languages::qtTranslationName(language.code);
        if (language.code == QLatin1String("en")) {
            EXPECT_TRUE(name.isEmpty());
            continue;
        }
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/qtbase_") + name + QStringLiteral(".qm")))
            << language.code.toStdString() << " -> " << name.toStdString();
    }
    EXPECT_TRUE(Languages::qtTranslationName(QStringLiteral("xx")).isEmpty());
}

// What the language confirmation and the save dialog show.
struct Shown {
    // The defaulted == lets EXPECT_EQ compare whole results, and the operator<< below prints both
    // sides when they differ.
    QString ok, cancel, save, lookIn;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s)
{
    return os << '[' << s.ok.toStdString() << " | " << s.cancel.toStdString() << " | " << s.save.toStdString()
              << " | " << s.lookIn.toStdString() << ']';
}

// Builds the confirmation box and the PDF save dialog the way Platform does and reads their texts.
// The Save and Look-in fields stay empty when the dialog has no such button box, button or label.
Shown shown()
{
    Shown s;
    const auto box = Platform::MakeMessageBox({Languages::lang_msgbox_changelanguage(), QString(), Platform::MsgOKCancelStop});
    s.ok = box->button(QMessageBox::Ok)->text();
    s.cancel = box->button(QMessageBox::Cancel)->text();
    const auto dialog = Platform::MakeSaveFileDialog(QStringLiteral("Save PDF Report"), QString(), QStringLiteral("pdf (*.pdf)"));
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
        if (QPushButton* save = buttons->button(QDialogButtonBox::Save))
            s.save = save->text();
    }
    if (auto* lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
        s.lookIn = lookIn->text();
    return s;
}

class QtTranslations : public testing::Test {
protected:
    // With "en" preferred, the active folder is en.lproj; the stored language folders are copied
    // into the temporary resources.
    void SetUp() override
    {
        Platform::preferredLanguagesHandler = [] { return QStringList{QStringLiteral("en")}; };
        TestSupport::copyStoredLanguages(env.resources());
    }
    // Reinstalling with English and no texts puts Qt's own texts back to English for later tests.
    void TearDown() override
    {
        Languages::clearTexts();
        Languages::langcode = QStringLiteral("en");
        Languages::installQtTranslations();
        Platform::preferredLanguagesHandler = nullptr;
    }
    TestSupport::TempEnvironment env;
};

TEST_F(QtTranslations, QtsOwnTextsFollowTheLanguageInForce)
{
    struct Case {
        const char* inForce;    // the language the package shows
        const char* langcode;   // this user's stored code
        bool installed;
        Shown expected;
    };
    // The second case keeps the stored code "en" yet expects Chinese, and the third keeps "zh_CN"
    // yet installs nothing. This shows that the language in force decides, not this user's stored
    // code.
    const Case cases[] = {
        {"it", "it", true, {"OK", "Annulla", "&Salva", "Cerca in:"}},
        {"zh_CN", "en", true, {"\u786e\u5b9a", "\u53d6\u6d88", "\u4fdd\u5b58(&S)", "\u67e5\u627e\u8303\u56f4\uff1a"}},
        {"en", "zh_CN", false, {"OK", "Cancel", "&Save", "Look in:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inForce);
        // setlang writes the active folder. langcode is then overwritten to act as another user's
        // stored code, and the texts are loaded before installing Qt's catalogue.
        ASSERT_TRUE(Languages::setlang(QString::fromLatin1(c.inForce)));
        Languages::langcode = QString::fromLatin1(c.langcode);
        Languages::loadActiveFolder();
        EXPECT_EQ(Languages::installQtTranslations(), c.installed);
        EXPECT_EQ(shown(), c.expected);
    }
}

} // namespace

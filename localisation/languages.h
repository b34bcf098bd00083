// Every user-visible text by key with its English default, placeholder filling, the
// interface language code and the report-font settings.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace Languages {

inline QString langcode = QStringLiteral("en");
inline QString pdffont;
inline QString pdffontlatin;
inline int32_t pdfencoding = 0;
inline bool embed = false;

// The text stored for key in the active localisation folder, or the default.
QString lookup(const char* key, const char* englishDefault);

// Loads the texts of the active localisation folder: Resources/<preferred code>.lproj.
// A missing, empty or malformed file leaves the English defaults in force.
void loadActiveFolder();
// Loads one texts file (UTF-8 JSON object key -> text); false when it is missing or
// malformed, in which case no translation is in force.
bool loadTextsFile(const QString& path);
// Parses a texts file's bytes; false and an empty table when malformed.
bool parseTexts(const QByteArray& bytes, QHash<QString, QString>& out);
// Drops every translation (the English defaults are in force).
void clearTexts();
// The offered language whose texts are in force in this run. The active folder belongs to
// the package and so to every user of it, while langcode is this user's stored code: the two
// differ once another user has switched. Decided once, when texts are loaded or cleared, and
// kept:
//  - English when every text is its English default (no active folder, no usable texts);
//  - else the language the active folder's record names (the switch writes it there);
//  - else, for a folder an older build made without a record, the language whose stored
//    folder holds exactly the texts loaded;
//  - else it is left to the stored code: langcode until startupLanguageCheck fixes it.
// A successful switch makes the language it put in force the one returned.
QString languageinforce();
// True while the active folder leaves the language in force to the stored code.
bool languageLeftToStoredCode();
// Fixes the language in force to code, an offered code, until texts are loaded or cleared
// again: the switch's language, or the stored code where the active folder tells none.
void setLanguageInForce(const QString& code);
// Name of the texts file inside a .lproj folder.
inline constexpr const char* textsFileName = "texts.json";
// Name of the one-line record in the active folder: the code of the language the switch put
// there, followed by a line end.
inline constexpr const char* recordFileName = "language";
// The offered code that the record at path names, exactly as the language menus write it;
// empty when the record is missing, no regular file, longer than a line of a few bytes or
// names no offered language.
QString readRecord(const QString& path);

QString getlang(const QString& text);
QString getlang(const QString& text, const QString& a);
QString getlang(const QString& text, const QString& a, const QString& b);

void setpdfencoding();

// Interface language. The texts in force come from the active localisation folder,
// Resources/<preferred code>.lproj; the offered languages are stored in
// Resources/Languages/<code>.lproj. A switch replaces the active folder's content and
// shows at the next start.

// The interface languages the language menus offer, in menu order, each with its caption
// written in the language it names (never translated).
struct InterfaceLanguage {
    QString code;
    QString caption;
};
const std::vector<InterfaceLanguage>& interfaceLanguages();
// The offered code equal to code (letter case ignored), or the empty text when code is
// none of them. Only these codes ever name a stored language folder.
QString offeredCode(const QString& code);
// The user's most preferred language code: "nn" and "nb" become "no", "en_GB" becomes
// "en", any other code stays as it is; empty when the system gives none.
QString getdefaultlangcode();
// The active localisation folder's path, existing or not; empty when the preferred code
// cannot name a folder (it holds characters other than letters, digits, "_" and "-").
QString activeFolderPath();
// Makes the stored folder of code the active localisation folder. The new folder is
// copied under a temporary name first, with the record of code written beside its texts,
// and then swapped in by renaming, so a failure leaves the previous language in force.
// True when switched (code is then also the language in force) or when there is nothing to
// switch (no stored folder for code), and langcode becomes code; False after a failure,
// already reported in a message box, or for a code that is not offered (nothing touched,
// no message); langcode then stays as it was.
bool setlang(const QString& code);
// The language menus' switch: when code is not empty and differs from the language in
// force (languageinforce, letter case ignored), asks with lang_msgbox_changelanguage (OK/Cancel, stop icon) and on OK
// switches with setlang. True when the switch succeeded: the caller then ends the program,
// whose normal shutdown writes the preferences with the new code.
bool askToSwitch(const QString& code);
// Deletes everything inside folder, deepest level first, items from the last to the
// first, yielding to the event loop after each. A symbolic link is removed as a link and
// never followed; a folder that is itself a link is left alone. The folder stays. True
// when everything was deleted.
bool DeleteFilesFromFolder(const QString& folder);
// The start-up language check, for the preferences reader, with the stored language
// code. When the stored code is an offered language other than English and the active
// localisation folder is missing, asks with lang_msgbox_changelanguage (OK/Cancel, stop
// icon) and on OK switches with setlang. Returns true when the switch succeeded: the
// caller quits at once. Otherwise sets langcode to the stored code (an unknown or empty
// code is ignored and langcode stays as it was), runs setpdfencoding and returns false.
// When the active folder left the language in force to the stored code (see
// languageinforce), langcode now decides it and Qt's own texts are installed for it.
bool startupLanguageCheck(const QString& storedCode);

// The Qt catalogue (qtbase_<name>.qm) that gives Qt's own texts (the buttons and labels of
// its message boxes and file dialogs) in an offered language: the language's own, or the
// closest one Qt ships (Norwegian Bokmål: Nynorsk "nn"; Portuguese: Brazilian "pt_BR");
// empty for English and for a code that is not offered.
QString qtTranslationName(const QString& code);
// Installs Qt's own texts for the language in force, in place of those installed before.
// True when a catalogue is in force; False for English, without an application object or
// when the catalogue is missing: Qt's texts are then English.
bool installQtTranslations();

struct CatalogueEntry {
    const char* key;
    const char* englishDefault;
};
// Every accessor of the catalogue, in catalogue order.
const std::vector<CatalogueEntry>& catalogue();

// One accessor per text: QV_TEXT(C++ name, lookup key, English default).
#define QV_TEXT(name, key, text) QString name();
#include "localisation/catalogue.def"
#undef QV_TEXT

} // namespace Languages

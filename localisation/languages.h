// Every user-visible text by key with its English default, placeholder filling, the
// interface language code and the report-font settings.
#pragma once

#include <QHash>
#include <QString>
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
// Name of the texts file inside a .lproj folder.
inline constexpr const char* textsFileName = "texts.json";

QString getlang(const QString& text);
QString getlang(const QString& text, const QString& a);
QString getlang(const QString& text, const QString& a, const QString& b);

void setpdfencoding();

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
